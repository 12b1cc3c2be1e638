// The progress line qln shows on a terminal while it reads files: for one file, or for a whole run.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "cli/cli.h"

namespace qln {

// What a progress line tells, as it stands.
struct ProgressState {
    // A run of several files (-r, --check, more than one name): the counts of the run lead and the
    // file being read is named only while a large one is. Otherwise the line is about one file.
    bool run = false;
    uint64_t files_done = 0;
    uint64_t files_total = 0;  // 0: not known
    uint64_t bytes_done = 0;
    uint64_t bytes_total = 0;  // 0: not known
    double rate = 0;           // bytes a second
    std::string name;          // the file being read, when it is worth naming; empty: none
    uint64_t file_done = 0;
    uint64_t file_size = 0;  // 0: not known
};

// The text of a progress line, without "\r" or padding, never more than `width` - 1 columns, so
// that a terminal of `width` columns does not wrap it and "\r" returns to its start. One file:
// its name (shortened in the middle, to 40 characters at most), percent, MB/s and time left, or
// bytes read and MB/s when its size is not known. A run: files done (of the total), bytes read,
// MB/s, time left when the total bytes are known, then the large file being read with its own
// percent. When the width is short the name is shortened further, then fields are left out, the
// counts of the run last.
std::string progress_text(const ProgressState& state, size_t width);

// Columns a progress line may take: the terminal's width, else the COLUMNS environment variable
// (as tests and terminals that do not answer set it), else 80.
size_t progress_width();

class ProgressLine;
// The progress line of a run that writes to `console`, or none: never with -q; --progress and
// --no-progress decide over the terminal test, which only the process's own console takes. Asked
// for in so many words, it shows from the start; on its own, once the file or the run takes a while.
std::unique_ptr<ProgressLine> make_progress_line(CliOptions::Progress asked, bool quiet, ConsoleOutput& console,
                                                 std::function<std::string(size_t index)> name);

// One line on standard error, rewritten in place ("\r" + text, blanks over what the last text
// left). It stands in front of the run's console: whatever the run writes clears the line first,
// so results never mix with it, and it is drawn again at the next report. It shows once the file
// (for one file) or the run has been going for `show_after`, changes at most ten times a second and
// fits the width `width()` gives at each drawing.
class ProgressLine : public ConsoleOutput {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kShowAfter = std::chrono::seconds(1);
    // Files at least this large are named with their own percent in a run's line.
    static constexpr uint64_t kLargeFile = 16u << 20;

    // `console` takes what the run writes, and the line on its standard error; `name(index)` is an
    // item's name as people read it.
    ProgressLine(ConsoleOutput& console, std::function<std::string(size_t index)> name,
                 Clock::duration show_after = kShowAfter, std::function<size_t()> width = progress_width);

    // The line is for a run of several files, with these totals (0: not known); without this call
    // it is for one file.
    void count_run(uint64_t files, uint64_t bytes);
    // Progress of item `index`; any thread may call it. An update that would wait for another
    // thread is dropped: the next one will do.
    void update(size_t index, uint64_t done, uint64_t size);
    // Item `index` is over, read or not; `file` is false for an item that is not a file of the run.
    void finish(size_t index, bool file = true);
    // The run is over: the line is cleared and not drawn again.
    void end();
    // Standard output shows on the same screen: the line then waits while a line of output is
    // unfinished (a JSON element waiting for the "," after it), which "\r" would write over.
    void share_screen_with_output() { shares_screen_ = true; }

    void out(std::string_view bytes) override;
    void err(std::string_view bytes) override;

private:
    struct Reading {
        Clock::time_point at;
        uint64_t first_done;  // bytes already read at the first report
        uint64_t done;
        uint64_t size;
    };
    ProgressState state_locked(Clock::time_point now) const;
    void clear_locked();

    ConsoleOutput& console_;
    std::function<std::string(size_t)> name_;
    std::function<size_t()> width_;
    bool run_ = false;
    Clock::duration show_after_;
    std::mutex mutex_;
    std::map<size_t, Reading> reading_;
    std::optional<Clock::time_point> started_;  // the first report of the run
    uint64_t files_total_ = 0, bytes_total_ = 0;
    uint64_t files_done_ = 0, bytes_finished_ = 0;
    Clock::time_point last_draw_{};
    size_t shown_width_ = 0;  // columns the line on screen takes; 0: nothing shown
    bool ended_ = false;
    bool shares_screen_ = false;
    bool output_mid_line_ = false;  // the last byte written to standard output was not a line feed
};

}  // namespace qln
