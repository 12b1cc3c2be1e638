// The progress line qln shows on a terminal while a long file is being hashed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace qln {

// One line on standard error, rewritten in place ("\r" + text, blanks over what the last text
// left): the file's name shortened in the middle, percent done, speed and time left (bytes read
// and speed when the size is unknown, as for standard input). A file shows up once it has been
// running for `show_after` (a second unless asked otherwise); the line changes at most ten times a
// second.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;
    // `write` puts bytes on standard error; `name(index)` is the item's name as people read it.
    static constexpr Clock::duration kShowAfter = std::chrono::seconds(1);
    ProgressLine(std::function<void(std::string_view)> write, std::function<std::string(size_t index)> name,
                 Clock::duration show_after = kShowAfter);

    // Progress of item `index`; any thread may call it. An update that would wait for another
    // thread is dropped: the next one will do.
    void update(size_t index, uint64_t done, uint64_t size);

    // Item `index` is done: its line is cleared (and any line drawn for it is forgotten) before its
    // results are written. Keeps the line away until `release` is called, so that nothing is
    // drawn in the middle of those results.
    void finish(size_t index);
    void release();

private:
    struct Started {
        Clock::time_point at;
        uint64_t done;  // bytes already read at the first report
    };
    void clear_locked();

    std::function<void(std::string_view)> write_;
    std::function<std::string(size_t)> name_;
    std::mutex mutex_;
    std::map<size_t, Started> started_;
    Clock::time_point last_draw_{};
    size_t shown_width_ = 0;  // columns the line on screen takes; 0: nothing shown
    Clock::duration show_after_;
    bool held_ = false;
};

// The text of a progress line, without "\r" or padding: `name` shortened in the middle to
// `name_width` characters at most, then percent, MB/s and time left when `size` is known (bytes
// read and MB/s when it is 0). `rate` is in bytes a second.
std::string progress_text(const std::string& name, uint64_t done, uint64_t size, double rate, size_t name_width = 40);

}  // namespace qln
