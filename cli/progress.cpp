#include "cli/progress.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"

namespace qln {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr size_t kLongestName = 40;   // columns a name takes at most
constexpr size_t kShortestName = 8;   // a name is left out rather than shortened below this
constexpr size_t kDefaultWidth = 80;  // when neither the terminal nor COLUMNS tells

// One character of UTF-8 text: where it starts and the columns a terminal gives it. East Asian
// wide characters and emoji take two; everything else is counted as one, which is never less than
// a terminal gives it.
struct Character {
    size_t start;
    size_t columns;
};

size_t columns_of_code_point(uint32_t c) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
                      (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

std::vector<Character> characters_of(const std::string& text) {
    std::vector<Character> characters;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
        size_t j = i + 1;
        for (; j < i + length && j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80; ++j)
            c = c << 6 | (static_cast<unsigned char>(text[j]) & 0x3F);
        characters.push_back({i, columns_of_code_point(c)});
        i = j;
    }
    return characters;
}

size_t columns_of(const std::string& text) {
    size_t n = 0;
    for (const Character& c : characters_of(text)) n += c.columns;
    return n;
}

// `text` in at most `width` columns: as it is when it fits, else its start and its end around "..."
// (its start alone when even that does not fit).
std::string shortened(const std::string& text, size_t width) {
    const std::vector<Character> chars = characters_of(text);
    size_t total = 0;
    for (const Character& c : chars) total += c.columns;
    if (total <= width) return text;
    const bool ellipsis = width >= 5;
    const size_t room = ellipsis ? width - 3 : width;
    const size_t tail_room = ellipsis ? room / 2 : 0;
    size_t head = 0, head_columns = 0;
    while (head < chars.size() && head_columns + chars[head].columns <= room - tail_room)
        head_columns += chars[head++].columns;
    size_t tail = chars.size(), tail_columns = 0;
    while (tail > head && tail_columns + chars[tail - 1].columns <= room - head_columns)
        tail_columns += chars[--tail].columns;
    std::string result = text.substr(0, head < chars.size() ? chars[head].start : text.size());
    if (ellipsis) result += "...";
    if (ellipsis && tail < chars.size()) result += text.substr(chars[tail].start);
    return result;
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

constexpr double kMB = 1000.0 * 1000.0;
constexpr double kGB = kMB * 1000.0;

// "512.0 MB", "3.25 GB"; with a total, both in the total's unit: "0.50/3.25 GB".
std::string amount(uint64_t bytes, uint64_t total = 0) {
    const double unit = (total != 0 ? total : bytes) >= kGB ? kGB : kMB;
    const char* name = unit == kGB ? " GB" : " MB";
    const char* number = unit == kGB ? "%.2f" : "%.1f";
    std::string text = format(number, static_cast<double>(bytes) / unit);
    if (total != 0) {
        text += '/';
        text += format(number, static_cast<double>(total) / unit);
    }
    return text + name;
}

std::string percent(uint64_t done, uint64_t size) {
    return format("%3.0f%%", 100.0 * static_cast<double>(std::min(done, size)) / static_cast<double>(size));
}

// One field of the line. Fields are kept in order of `rank` (0 first) while they fit, and shown
// in the order given; the name takes what room is left, up to kLongestName columns.
struct Field {
    std::string text;
    int rank;
    bool name = false;
};

std::string laid_out(const std::vector<Field>& fields, size_t limit) {
    constexpr size_t kGap = 2;  // columns between fields
    std::vector<size_t> order(fields.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return fields[a].rank < fields[b].rank; });

    std::vector<bool> kept(fields.size(), false);
    size_t used = 0, count = 0, name_columns = 0;
    for (size_t i : order) {
        const size_t full = columns_of(fields[i].text);
        const size_t columns = fields[i].name ? std::min({full, kShortestName, kLongestName}) : full;
        const size_t needed = columns + (count != 0 ? kGap : 0);
        if (used + needed > limit) continue;
        kept[i] = true;
        used += needed;
        ++count;
        if (fields[i].name) name_columns = columns;
    }
    if (count == 0) return fields.empty() ? std::string() : shortened(fields[order.front()].text, limit);
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!kept[i]) continue;
        if (!text.empty()) text.append(kGap, ' ');
        if (fields[i].name)
            text += shortened(fields[i].text, std::min(kLongestName, name_columns + (limit - used)));
        else
            text += fields[i].text;
    }
    return text;
}

}  // namespace

std::string progress_text(const ProgressState& s, size_t width) {
    const size_t limit = width == 0 ? 0 : width - 1;
    std::vector<Field> fields;
    const bool rate_known = s.rate > 0;
    if (!s.run) {
        fields.push_back({s.name, 4, true});
        if (s.file_size > 0) {
            fields.push_back({percent(s.file_done, s.file_size), 0});
            fields.push_back({format("%.1f MB/s", s.rate / kMB), 2});
            if (rate_known)
                fields.push_back(
                    {clock_text(static_cast<double>(s.file_size - std::min(s.file_done, s.file_size)) / s.rate) +
                         " left",
                     1});
        } else {
            fields.push_back({format("%.1f MB", static_cast<double>(s.file_done) / kMB), 0});
            fields.push_back({format("%.1f MB/s", s.rate / kMB), 1});
        }
        return laid_out(fields, limit);
    }
    std::string files = std::to_string(s.files_done);
    if (s.files_total != 0) {
        files += '/';
        files += std::to_string(s.files_total);
    }
    fields.push_back({files + " files", 0});
    fields.push_back({amount(s.bytes_done, s.bytes_total), 4});
    fields.push_back({format("%.1f MB/s", s.rate / kMB), 3});
    if (s.bytes_total != 0 && rate_known)
        fields.push_back(
            {clock_text(static_cast<double>(s.bytes_total - std::min(s.bytes_done, s.bytes_total)) / s.rate) + " left",
             1});
    if (!s.name.empty()) {
        fields.push_back({s.name, 5, true});
        if (s.file_size > 0) fields.push_back({percent(s.file_done, s.file_size), 2});
    }
    return laid_out(fields, limit);
}

size_t progress_width() {
    if (const size_t columns = stderr_terminal_width(); columns != 0) return columns;
    if (const char* text = std::getenv("COLUMNS"); text != nullptr) {
        char* end = nullptr;
        const unsigned long columns = std::strtoul(text, &end, 10);
        if (end != text && *end == '\0' && columns > 0 && columns < 100000) return columns;
    }
    return kDefaultWidth;
}

std::unique_ptr<ProgressLine> make_progress_line(CliOptions::Progress asked, bool quiet, ConsoleOutput& console,
                                                 std::function<std::string(size_t index)> name) {
    const bool own_console = &console == &process_console();
    if (quiet || asked == CliOptions::Progress::off) return nullptr;
    if (asked == CliOptions::Progress::automatic && !(own_console && stderr_is_terminal())) return nullptr;
    const bool forced = asked == CliOptions::Progress::on;
    auto line = std::make_unique<ProgressLine>(
        console, std::move(name), forced ? ProgressLine::Clock::duration::zero() : ProgressLine::kShowAfter);
    if (own_console && stdout_is_terminal()) line->share_screen_with_output();
    return line;
}

ProgressLine::ProgressLine(ConsoleOutput& console, std::function<std::string(size_t index)> name,
                           Clock::duration show_after, std::function<size_t()> width)
    : console_(console), name_(std::move(name)), width_(std::move(width)), show_after_(show_after) {}

void ProgressLine::count_run(uint64_t files, uint64_t bytes) {
    std::lock_guard lock(mutex_);
    run_ = true;
    files_total_ = files;
    bytes_total_ = bytes;
}

void ProgressLine::update(size_t index, uint64_t done, uint64_t size) {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || ended_) return;
    const Clock::time_point now = Clock::now();
    if (!started_) started_ = now;
    auto [found, added] = reading_.try_emplace(index, Reading{now, done, done, size});
    if (!added) {
        if (done < found->second.done) return;
        found->second.done = done;
        found->second.size = size;
    }
    const Clock::time_point since = run_ ? *started_ : found->second.at;
    if (now - since < show_after_ || now - last_draw_ < kRedrawEvery || (shares_screen_ && output_mid_line_)) return;
    last_draw_ = now;
    const std::string text = progress_text(state_locked(now), width_());
    const size_t columns = columns_of(text);
    if (columns == 0 && shown_width_ == 0) return;  // no room for anything
    std::string line = "\r";
    line += text;
    if (columns < shown_width_) line.append(shown_width_ - columns, ' ');
    console_.err(line);
    shown_width_ = columns;
}

ProgressState ProgressLine::state_locked(Clock::time_point now) const {
    ProgressState s;
    s.run = run_;
    if (!run_) {
        if (reading_.empty()) return s;
        const Reading& r = reading_.begin()->second;
        s.name = name_(reading_.begin()->first);
        s.file_done = s.bytes_done = r.done;
        s.file_size = s.bytes_total = r.size;
        const double seconds = std::chrono::duration<double>(now - r.at).count();
        if (seconds > 0) s.rate = static_cast<double>(r.done - r.first_done) / seconds;
        return s;
    }
    s.files_done = files_done_;
    s.files_total = files_total_;
    s.bytes_total = bytes_total_;
    s.bytes_done = bytes_finished_;
    const std::pair<const size_t, Reading>* largest = nullptr;
    for (const auto& entry : reading_) {
        s.bytes_done += entry.second.done;
        if (entry.second.size >= kLargeFile && (largest == nullptr || entry.second.size > largest->second.size))
            largest = &entry;
    }
    const double seconds = std::chrono::duration<double>(now - *started_).count();
    if (seconds > 0) s.rate = static_cast<double>(s.bytes_done) / seconds;
    if (largest != nullptr) {
        s.name = name_(largest->first);
        s.file_done = largest->second.done;
        s.file_size = largest->second.size;
    }
    return s;
}

void ProgressLine::finish(size_t index, bool file) {
    std::lock_guard lock(mutex_);
    if (auto found = reading_.find(index); found != reading_.end()) {
        bytes_finished_ += found->second.done;
        reading_.erase(found);
    }
    if (file) ++files_done_;
}

void ProgressLine::end() {
    std::lock_guard lock(mutex_);
    clear_locked();
    ended_ = true;
}

void ProgressLine::out(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    clear_locked();
    console_.out(bytes);
    if (!bytes.empty()) output_mid_line_ = bytes.back() != '\n';
}

void ProgressLine::err(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    clear_locked();
    console_.err(bytes);
}

void ProgressLine::clear_locked() {
    if (shown_width_ == 0) return;
    std::string blank = "\r";
    blank.append(shown_width_, ' ');
    blank += '\r';
    console_.err(blank);
    shown_width_ = 0;
}

}  // namespace qln
