#include "services/list_checker.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "services/batch_hashing.h"

namespace qln {

void RowLocator::locate(ListedRow& row) const {
    const ChecksumLine& line = row.line;
    if (standard_input && line.name == u"-") {
        row.path = u"-";
        row.found = true;
        return;
    }
    row.path = names.resolve(line.name, line.escaped, row.found);
    row.outside = leads_outside(line.name, line.escaped);
    if (sizes && row.found) row.size = file_size_by_name(row.path);
}

namespace {

ListedVerdict judge_row(const ListedRow& row, const HashOutcome* outcome) {
    ListedVerdict v;
    const auto candidates = row.line.candidates();
    if (!candidates.empty()) v.algorithm = candidates.front();
    if (outcome == nullptr) {
        v.verdict = row.refused.empty() ? Verdict::missing : Verdict::error;
        v.reason = row.refused;
        return v;
    }
    if (!outcome->ok) {
        if (outcome->error_text.empty()) return v;  // cancelled: not checked
        v.verdict = Verdict::error;
        v.reason = outcome->error_text;
        return v;
    }
    const EntryVerdict judged = judge_expected(row.line, outcome->entries, Uncomputed::mismatch);
    v.verdict = judged.verdict;
    if (judged.result == kNoResult) return v;
    const HashEntry& result = outcome->entries[judged.result];
    v.actual = result.digest;
    for (size_t i = 0; i < candidates.size() && i <= UINT8_MAX; ++i) {
        if (candidates[i]->id != result.id) continue;
        v.algorithm = candidates[i];
        v.candidate = static_cast<uint8_t>(i);
    }
    return v;
}

// The rows of one window on their way through the batch engine.
class Checker {
public:
    Checker(const ListCheckOptions& options, ListSink& sink, VerdictTally& tally)
        : options_(options), sink_(sink), tally_(tally) {
        batch_.opener = options.opener;
        batch_.cancel = options.cancel;
        batch_.threads = options.threads;
        batch_.starter = options.starter;
        batch_.before_long_file = [this] { sink_.before_long_file(); };
        batch_.progress = [this](size_t i, uint64_t done, uint64_t size) { sink_.reading(first_ + i, done, size); };
    }

    // False once the check is to stop: a cancel heard before a window.
    bool add(ListedRow&& row) {
        rows_.push_back(std::move(row));
        return rows_.size() < kRowsAtOnce || run();
    }
    bool finish() { return rows_.empty() || run(); }

private:
    bool run() {
        if (first_ != 0 && options_.cancel && options_.cancel->load()) return false;
        sink_.window(rows_, first_);
        if (std::none_of(rows_.begin(), rows_.end(), [](const ListedRow& r) { return r.found; })) {
            for (size_t i = 0; i < rows_.size(); ++i) deliver(i, nullptr);
        } else {
            hash_batch(
                rows_.size(), [this](size_t i) { return request(rows_[i]); },
                [this](size_t i, HashOutcome* outcome) { deliver(i, outcome); }, batch_);
        }
        first_ += rows_.size();
        rows_.clear();
        return true;
    }

    static std::optional<HashRequest> request(const ListedRow& row) {
        if (!row.found || !row.refused.empty()) return std::nullopt;
        HashRequest request;
        request.path = row.path;
        const auto candidates = row.line.candidates();
        request.algorithms.assign(candidates.begin(), candidates.end());
        return request;
    }

    void deliver(size_t i, HashOutcome* outcome) {
        ListedVerdict verdict = judge_row(rows_[i], outcome);
        tally_.count(verdict.verdict);
        sink_.judged(first_ + i, rows_[i], std::move(verdict));
    }

    const ListCheckOptions& options_;
    ListSink& sink_;
    VerdictTally& tally_;
    BatchOptions batch_;
    std::vector<ListedRow> rows_;
    size_t first_ = 0;  // the number of the window's first row
};

}  // namespace

ListSummary check_list(InputFile& list, const ListCheckOptions& options, ListSink& sink) {
    ListSummary summary;
    ListReaderOptions reading;
    reading.cancel = options.cancel;
    ListReader reader(list, options.rules, reading);
    Checker checker(options, sink, summary.tally);
    ListEvent event;
    bool going = true;
    while (going && reader.next(event)) {
        if (event.kind != ListEventKind::row) {
            summary.counts.count(event);
            sink.passed_over(event);
            continue;
        }
        ++summary.rows;
        ListedRow row;
        row.line = std::move(event.line);
        options.locator.locate(row);
        const TakeRow take = sink.take(row, event.place);
        if (take == TakeRow::stop) break;
        if (take == TakeRow::check && options.check_files && !checker.add(std::move(row))) {
            summary.cancelled = true;
            going = false;
        }
    }
    if (going && options.check_files && !checker.finish()) summary.cancelled = true;
    summary.cancelled = summary.cancelled || reader.cancelled();
    summary.form = reader.form();
    summary.failed = reader.failed();
    summary.error = reader.error();
    return summary;
}

}  // namespace qln
