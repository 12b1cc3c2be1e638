#include "cli/run_items.h"

#include <system_error>

#include "cli/shown_names.h"
#include "cli/shards.h"
#include "platform/platform.h"

namespace qln {

RunItemSource::RunItemSource(const CliOptions& options, RunInputs& inputs)
    : options_(options), inputs_(inputs), exclusions_(options.exclude) {
    for (const CliOptions::NameList& list : options_.name_lists)
        if (list.path == u"-") input_claimed_ = inputs_.claim_standard_input();
}

bool RunItemSource::next(RunItem& item) {
    for (;;) {
        if (walk_) {
            std::u16string path;
            uint32_t error = 0;
            switch (walk_->next(path, error)) {
                case FolderWalk::Step::file:
                    if (!in_shard(path, options_.shard)) continue;
                    item = RunItem::of(std::move(path), RunItem::Kind::walked_file);
                    return true;
                case FolderWalk::Step::unreadable:
                    item = RunItem::of(std::move(path), RunItem::Kind::unreadable_folder, error);
                    return true;
                case FolderWalk::Step::end: walk_.reset(); continue;
            }
        }
        if (!next_name(item)) return false;
        if (item.kind == RunItem::Kind::file && options_.recursive && folder_exists(item.path)) {
            walk_.emplace(item.path, exclusions_);
            walked_ = true;
            continue;
        }
        if (item.is_file() && !in_shard(item.path, options_.shard)) continue;
        return true;
    }
}

bool RunItemSource::next_name(RunItem& item) {
    for (;;) {
        if (list_) {
            if (next_listed(item)) return true;
            list_.reset();
            continue;
        }
        const std::vector<CliOptions::NameList>& lists = options_.name_lists;
        if (list_at_ < lists.size() && lists[list_at_].before <= file_at_) {
            const CliOptions::NameList& list = lists[list_at_++];
            list_name_ = list.path == u"-" ? "-" : shown_name(list.path);
            uint32_t error = 0;
            std::unique_ptr<InputFile> file;
            if (list.path != u"-" || input_claimed_) file = inputs_.open(list.path, error);
            if (file == nullptr) {
                item = RunItem::of(list.path, RunItem::Kind::list_problem);
                item.message = list_line(file == nullptr && list.path == u"-" && !input_claimed_
                                             ? std::string(RunInputs::kReadAlready)
                                             : display_utf8(system_error_text(error)));
                return true;
            }
            list_ = std::make_unique<NameListReader>(std::move(file),
                                                     list.nul_separated ? NameSeparator::nul : NameSeparator::line);
            continue;
        }
        if (file_at_ == options_.files.size()) return false;
        const size_t index = file_at_++;
        const std::u16string& name = options_.files[index];
        if (auto unmatched = options_.unmatched.find(index); unmatched != options_.unmatched.end())
            item = RunItem::of(name, RunItem::Kind::unmatched, unmatched->second);
        else
            item = RunItem::of(name, name == u"-" ? RunItem::Kind::standard_input : RunItem::Kind::file);
        return true;
    }
}

bool RunItemSource::next_listed(RunItem& item) {
    std::u16string name;
    const ListRecord record = list_->next(name);
    const uint64_t number = list_->record_number();
    item = {};
    item.kind = RunItem::Kind::list_problem;
    switch (record) {
        case ListRecord::name:
            item.kind = name == u"-" ? RunItem::Kind::standard_input : RunItem::Kind::file;
            item.path = std::move(name);
            return true;
        case ListRecord::empty: item.message = list_line("invalid zero-length file name", number); return true;
        case ListRecord::too_long: item.message = list_line("a name longer than any path", number); return true;
        case ListRecord::holds_nul:
            item.message = list_line("a line holding a NUL (a list for --files0-from?)", number);
            return true;
        case ListRecord::failed:
            item.message = list_line(display_utf8(system_error_text(list_->error())));
            list_.reset();
            return true;
        case ListRecord::end: break;
    }
    return false;
}

// "qln: LIST: what", or of its record 7 "qln: LIST:7: what", as du says it.
std::string RunItemSource::list_line(const std::string& what, uint64_t record) const {
    return "qln: " + list_name_ + ":" + (record != 0 ? std::to_string(record) + ":" : "") + " " + what + "\n";
}

RunItemFeed::RunItemFeed(RunItemSource& source) : source_(source) {
    try {
        thread_ = std::thread([this] { read_ahead(); });
    } catch (const std::system_error&) {
        // No thread: the items are read as they are asked for.
    }
}

RunItemFeed::~RunItemFeed() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void RunItemFeed::read_ahead() {
    try {
        RunItem item;
        for (;;) {
            const bool more = source_.next(item);
            std::unique_lock lock(mutex_);
            if (!more) {
                walked_ = source_.walked();
                over_ = true;
                changed_.notify_all();
                return;
            }
            changed_.wait(lock, [this] { return stop_ || ready_.size() < kReadAhead; });
            if (stop_) return;
            ready_.push_back(std::move(item));
            walked_ = source_.walked();
            changed_.notify_all();
        }
    } catch (...) {
        std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
        over_ = true;
        changed_.notify_all();
    }
}

size_t RunItemFeed::wait_for(size_t count, bool& walked) {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) {
        RunItem item;
        while (ready_.size() < count && !over_) {
            if (source_.next(item))
                ready_.push_back(std::move(item));
            else
                over_ = true;
            walked_ = source_.walked();
        }
    }
    changed_.wait(lock, [&] { return over_ || ready_.size() >= count; });
    if (failure_) std::rethrow_exception(failure_);
    walked = walked_;
    return ready_.size();
}

void RunItemFeed::take(std::vector<RunItem>& items, size_t most, const std::function<void()>& before_waiting) {
    items.clear();
    std::unique_lock lock(mutex_);
    if (ready_.empty() && !over_ && before_waiting) {
        lock.unlock();
        before_waiting();
        lock.lock();
    }
    if (!thread_.joinable()) {
        RunItem item;
        while (ready_.size() < most && !over_) {
            if (source_.next(item))
                ready_.push_back(std::move(item));
            else
                over_ = true;
        }
    }
    changed_.wait(lock, [this] { return over_ || !ready_.empty(); });
    if (failure_) std::rethrow_exception(failure_);
    while (!ready_.empty() && items.size() < most) {
        items.push_back(std::move(ready_.front()));
        ready_.pop_front();
    }
    changed_.notify_all();
}

}  // namespace qln
