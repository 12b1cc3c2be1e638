// What a hashing run reads, one item at a time: the files named on the command line and in lists
// of names, the files of the folders walked, and, in their places, what could not be read.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "cli/folder_walk.h"
#include "cli/name_lists.h"
#include "cli/run_inputs.h"

namespace qln {

// One thing a run reads: a file named on the command line or in a list, a file a walk through a
// folder found, standard input; or, reported in its place, a folder of the walk that could not be
// listed, a wildcard that matched nothing, or what went wrong with a list of names.
struct RunItem {
    enum class Kind : uint8_t { file, walked_file, standard_input, unreadable_folder, unmatched, list_problem };
    std::u16string path;  // as typed, listed or built by the walk; "-" for standard input
    Kind kind = Kind::file;
    uint32_t error = 0;   // why a folder could not be listed, or a wildcard's folder searched
    std::string message;  // list_problem: the line that says it, on standard error
    bool is_file() const { return kind == Kind::file || kind == Kind::walked_file || kind == Kind::standard_input; }

    static RunItem of(std::u16string path, Kind kind, uint32_t error = 0) {
        RunItem item;
        item.path = std::move(path);
        item.kind = kind;
        item.error = error;
        return item;
    }
};

// The items of a run in its order: options.files and the names of options.name_lists where those
// stand among them, each folder (with -r) replaced by its walk, then what --exclude leaves and
// --shard takes. Lists are read, and folders walked, as items are asked for.
class RunItemSource {
public:
    // A list read from standard input claims it from `inputs` here, on the calling thread.
    RunItemSource(const CliOptions& options, RunInputs& inputs);
    RunItemSource(const RunItemSource&) = delete;
    RunItemSource& operator=(const RunItemSource&) = delete;

    // The next item; false at the end.
    bool next(RunItem& item);
    // Whether a folder was walked so far.
    bool walked() const { return walked_; }
    // Whether the run reads lists of names, whose length is not known ahead.
    bool reads_lists() const { return !options_.name_lists.empty(); }

private:
    // The next name of the command line or a list, as `item` (file or standard input), or a problem
    // with a list; false at the end.
    bool next_name(RunItem& item);
    bool next_listed(RunItem& item);
    std::string list_line(const std::string& what, uint64_t record = 0) const;

    const CliOptions& options_;
    RunInputs& inputs_;
    WalkExclusions exclusions_;
    size_t file_at_ = 0;                    // the next of options.files
    size_t list_at_ = 0;                    // the next of options.name_lists
    std::unique_ptr<NameListReader> list_;  // the list being read
    std::string list_name_;                 // its name as messages say it
    std::optional<FolderWalk> walk_;        // the folder being walked
    bool walked_ = false;
    bool input_claimed_ = true;  // standard input could be claimed for a list that reads it
};

// A run's items read ahead on a thread of their own, a bounded number at a time, so that walking
// folders and reading lists goes on while files are hashed; when no thread can start, they are read
// as they are asked for.
class RunItemFeed {
public:
    static constexpr size_t kReadAhead = 4096;  // items held at most

    explicit RunItemFeed(RunItemSource& source);
    ~RunItemFeed();
    RunItemFeed(const RunItemFeed&) = delete;
    RunItemFeed& operator=(const RunItemFeed&) = delete;

    // Waits until `count` items are at hand or the items are over; tells how many are, and whether
    // a folder was walked before the last of them.
    size_t wait_for(size_t count, bool& walked);
    // Moves up to `most` items into `items` (emptied first): those at hand, or, when none is, waits
    // for the next one, calling `before_waiting` first (a run lets out the output it holds, so that
    // what a slow list has named so far is seen). Empty at the end of the items.
    void take(std::vector<RunItem>& items, size_t most, const std::function<void()>& before_waiting = {});

private:
    void read_ahead();

    RunItemSource& source_;
    std::mutex mutex_;
    std::condition_variable changed_;  // an item came, one was taken, or the reading ended
    std::deque<RunItem> ready_;
    bool walked_ = false;  // the source had walked a folder when the last of `ready_` came
    bool over_ = false;    // the source has no more items
    bool stop_ = false;    // the feed is going away
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace qln
