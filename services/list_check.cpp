#include "services/list_check.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/system_text.h"

namespace qln {

ListCheckOptions viewed_list_options(const std::u16string& list_path, const FileOpener& opener,
                                     const CancelFlag& cancel) {
    ListCheckOptions options;
    options.rules = list_rules(base_name(list_path));
    options.locator.names = ListedNames::in_list_folder(list_path);
    options.locator.sizes = true;
    options.opener = opener;
    options.cancel = cancel;
    return options;
}

bool pack_verdict(ListedVerdict&& verdict, PackedRow& row, PackedRowExtra& extra) {
    row.judged = static_cast<uint8_t>(verdict.verdict);
    row.candidate = verdict.candidate;
    if (verdict.verdict == Verdict::mismatch && !verdict.actual.empty()) {
        extra.actual = std::move(verdict.actual);
        return true;
    }
    if (verdict.verdict == Verdict::error) {
        extra.reason = std::move(verdict.reason);
        return true;
    }
    return false;
}

ListedVerdict unpack_verdict(const ListedRow& row, const PackedRow& packed, const PackedRowExtra* extra) {
    ListedVerdict v;
    v.verdict = packed.verdict();
    v.candidate = packed.candidate;
    const auto candidates = row.line.candidates();
    if (!candidates.empty()) v.algorithm = candidates[std::min<size_t>(packed.candidate, candidates.size() - 1)];
    // A match's digest is the one listed.
    if (v.verdict == Verdict::match) v.actual = row.line.expected;
    if (extra != nullptr) {
        if (v.verdict == Verdict::mismatch) v.actual = extra->actual;
        if (v.verdict == Verdict::error) v.reason = extra->reason;
    }
    return v;
}

namespace {

// Opens the list and runs `options` over it with `sink`; the reason when it cannot be opened.
ListSummary run_over_list(const std::u16string& list_path, const ListCheckOptions& options, ListSink& sink,
                          std::u16string& error) {
    uint32_t code = 0;
    std::unique_ptr<InputFile> file = open_with(options.opener, list_path, code);
    if (file == nullptr) {
        error = system_error_text(code);
        return {};
    }
    ListSummary summary = check_list(*file, options, sink);
    if (summary.failed) error = system_error_text(summary.error);
    return summary;
}

}  // namespace

ListIndex index_checksum_list(const std::u16string& list_path, const FileOpener& opener, const CancelFlag& cancel) {
    struct Indexing : ListSink {
        ListIndex& index;
        explicit Indexing(ListIndex& i) : index(i) {}
        TakeRow take(ListedRow& row, const LinePlace& place) override {
            PackedRow packed;
            packed.offset = place.offset;
            packed.length = place.length;
            packed.spacing = place.spacing;
            index.rows.push_back(packed);
            index.listed_bytes += row.size;
            return TakeRow::pass_over;
        }
    };
    ListIndex index;
    ListCheckOptions options = viewed_list_options(list_path, opener, cancel);
    options.check_files = false;
    Indexing sink(index);
    const ListSummary summary = run_over_list(list_path, options, sink, index.error);
    index.counts = summary.counts;
    index.form = summary.form;
    index.cancelled = summary.cancelled;
    index.rows.shrink_to_fit();
    return index;
}

bool each_listed_row(const std::u16string& list_path, const std::function<bool(size_t, ListedRow&)>& visit,
                     const FileOpener& opener, const CancelFlag& cancel) {
    struct Visiting : ListSink {
        const std::function<bool(size_t, ListedRow&)>& visit;
        size_t index = 0;
        bool stopped = false;
        explicit Visiting(const std::function<bool(size_t, ListedRow&)>& v) : visit(v) {}
        TakeRow take(ListedRow& row, const LinePlace&) override {
            stopped = !visit(index++, row);
            return stopped ? TakeRow::stop : TakeRow::pass_over;
        }
    };
    ListCheckOptions options = viewed_list_options(list_path, opener, cancel);
    options.check_files = false;
    Visiting sink(visit);
    std::u16string error;
    run_over_list(list_path, options, sink, error);
    return sink.stopped || error.empty();
}

PackedRowReader::PackedRowReader(const std::u16string& list_path, ListEncoding encoding, const FileOpener& opener)
    : list_path_(list_path), encoding_(encoding), options_(viewed_list_options(list_path, opener)) {}

bool PackedRowReader::read(const PackedRow& packed, ListedRow& row) const {
    uint32_t error = 0;
    std::unique_ptr<InputFile> file = open_with(options_.opener, list_path_, error);
    row = ListedRow{};
    if (file == nullptr || !read_row_again(*file, encoding_, options_.rules, packed.place(), row.line)) return false;
    options_.locator.locate(row);
    return true;
}

namespace {

// A file that ends, for its reader, after `limit` bytes: what a list shows of itself is judged
// from its beginning, and a large file that is no list is not read to its end.
class LimitedInput : public InputFile {
public:
    LimitedInput(InputFile& file, uint64_t limit) : file_(file), left_(limit) {}
    bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        got = 0;
        if (left_ == 0) return true;
        if (!file_.read(buffer, static_cast<size_t>(std::min<uint64_t>(length, left_)), got, error)) return false;
        left_ -= got;
        return true;
    }
    uint64_t size() override { return file_.size(); }

private:
    InputFile& file_;
    uint64_t left_;
};

}  // namespace

bool is_checksum_list_file(const std::u16string& path, const FileOpener& opener) {
    const std::u16string_view name = base_name(path);
    const size_t dot = name.rfind(u'.');
    const ListRules rules = list_rules(name);
    const bool named =
        is_checksum_list_name(name) ||
        (dot != std::u16string_view::npos && (algorithm_for_extension(name.substr(dot)) != nullptr || rules.sfv));
    if (!named) return false;
    uint32_t error = 0;
    std::unique_ptr<InputFile> file = open_with(opener, path, error);
    if (file == nullptr) return false;
    LimitedInput beginning(*file, kListLookBytes);
    ListReader reader(beginning, rules);
    ListEvent event;
    while (reader.next(event))
        if (event.kind == ListEventKind::row) return true;
    return false;
}

namespace {

// The viewer's check of an indexed list: its rows as far as the index counted them, and the
// progress of the whole check from the files finished and those under way.
class IndexedCheckSink : public ListSink {
public:
    IndexedCheckSink(const IndexedCheck& check, size_t rows, uint64_t bytes) : check_(check) {
        progress_.files_total = rows;
        progress_.bytes_total = bytes;
    }

    TakeRow take(ListedRow&, const LinePlace&) override {
        return taken_++ < progress_.files_total ? TakeRow::check : TakeRow::stop;
    }
    void reading(size_t index, uint64_t done, uint64_t) override {
        std::unique_lock<std::mutex> lock(mutex_);
        under_way_[index] = done;
        report(lock);
    }
    void judged(size_t index, const ListedRow& row, ListedVerdict&& verdict) override {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            under_way_.erase(index);
            finished_bytes_ += row.size;
            ++progress_.files_done;
            report(lock);
        }
        if (check_.judged) check_.judged(index, std::move(verdict));
    }

private:
    // Called with the lock held; gives it up before the caller hears.
    void report(std::unique_lock<std::mutex>& lock) {
        ListCheckProgress p = progress_;
        p.bytes_done = finished_bytes_;
        for (const auto& [index, done] : under_way_) p.bytes_done += done;
        p.bytes_done = std::min(p.bytes_done, p.bytes_total);
        lock.unlock();
        if (check_.progress) check_.progress(p);
    }

    const IndexedCheck& check_;
    size_t taken_ = 0;
    ListCheckProgress progress_;
    // Bytes read of the files under way, by row; guarded, as workers report them.
    std::mutex mutex_;
    std::unordered_map<size_t, uint64_t> under_way_;
    uint64_t finished_bytes_ = 0;
};

}  // namespace

void check_indexed_list(const std::u16string& list_path, size_t rows, uint64_t bytes, const IndexedCheck& check) {
    ListCheckOptions options = viewed_list_options(list_path, check.opener, check.cancel);
    options.threads = check.threads;
    options.starter = check.starter;
    IndexedCheckSink sink(check, rows, bytes);
    std::u16string error;
    run_over_list(list_path, options, sink, error);
}

}  // namespace qln
