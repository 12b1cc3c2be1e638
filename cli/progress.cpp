#include "cli/progress.h"

#include <cstdio>
#include <vector>

namespace qln {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// Characters (code points) in UTF-8 text, counting each lead byte.
size_t width_of(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Where each character of UTF-8 text starts, and the end.
std::vector<size_t> character_starts(const std::string& text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

std::string shortened(const std::string& name, size_t width) {
    const std::vector<size_t> starts = character_starts(name);
    const size_t count = starts.size() - 1;
    if (count <= width || width < 5) return name;
    const size_t tail = (width - 3) / 2;
    const size_t head = width - 3 - tail;
    return name.substr(0, starts[head]) + "..." + name.substr(starts[count - tail]);
}

std::string format(const char* pattern, double a, double b = 0) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

std::string clock_text(double seconds) {
    const auto s = static_cast<uint64_t>(seconds + 0.5);
    char buffer[32];
    if (s >= 3600)
        std::snprintf(buffer, sizeof buffer, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
                      static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
    else
        std::snprintf(buffer, sizeof buffer, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                      static_cast<unsigned long long>(s % 60));
    return buffer;
}

}  // namespace

std::string progress_text(const std::string& name, uint64_t done, uint64_t size, double rate, size_t name_width) {
    const double mb = 1000.0 * 1000.0;
    std::string text = shortened(name, name_width);
    if (size > 0) {
        const uint64_t shown_done = done < size ? done : size;
        text += format("  %3.0f%%", 100.0 * static_cast<double>(shown_done) / static_cast<double>(size));
        text += format("  %.1f MB/s", rate / mb);
        if (rate > 0) text += "  " + clock_text(static_cast<double>(size - shown_done) / rate) + " left";
    } else {
        text += format("  %.1f MB", static_cast<double>(done) / mb);
        text += format("  %.1f MB/s", rate / mb);
    }
    return text;
}

ProgressLine::ProgressLine(std::function<void(std::string_view)> write, std::function<std::string(size_t index)> name,
                           Clock::duration show_after)
    : write_(std::move(write)), name_(std::move(name)), show_after_(show_after) {}

void ProgressLine::update(size_t index, uint64_t done, uint64_t size) {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    const Clock::time_point now = Clock::now();
    auto found = started_.find(index);
    if (found == started_.end()) {
        started_.emplace(index, Started{now, done});
        return;
    }
    if (done < found->second.done) return;
    if (held_ || now - found->second.at < show_after_ || now - last_draw_ < kRedrawEvery) return;
    last_draw_ = now;
    const double seconds = std::chrono::duration<double>(now - found->second.at).count();
    const double rate = static_cast<double>(done - found->second.done) / seconds;
    const std::string text = progress_text(name_(index), done, size, rate);
    const size_t width = width_of(text);
    std::string line = "\r";
    line += text;
    if (width < shown_width_) line.append(shown_width_ - width, ' ');
    write_(line);
    shown_width_ = width;
}

void ProgressLine::finish(size_t index) {
    std::lock_guard lock(mutex_);
    started_.erase(index);
    held_ = true;
    clear_locked();
}

void ProgressLine::release() {
    std::lock_guard lock(mutex_);
    held_ = false;
}

void ProgressLine::clear_locked() {
    if (shown_width_ == 0) return;
    std::string blank = "\r";
    blank.append(shown_width_, ' ');
    blank += '\r';
    write_(blank);
    shown_width_ = 0;
}

}  // namespace qln
