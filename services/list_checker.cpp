#include "services/list_checker.h"

#include <algorithm>
#include <map>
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
    row.path = names.resolve(line.name, line.escaped, row.found, &row.base);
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
//
// A row whose algorithm only its digest's length suggests is judged by the first of its candidates,
// in their order, whose digest is the listed one. Lists hold one algorithm, or a few: once rows of a
// digest size have matched, later rows of that size are hashed first with the candidates up to the
// furthest one that matched (those before it must be computed too, or a file whose digest two of
// them share could be named by another than the first), and with the rest only when none of those
// matches, reading the file again. Each verdict and each list of candidates tried is the one
// hashing every candidate at once would give.
class Checker {
public:
    Checker(const ListCheckOptions& options, ListSink& sink, VerdictTally& tally)
        : options_(options), sink_(sink), tally_(tally) {
        batch_.opener = options.opener;
        batch_.cancel = options.cancel;
        batch_.threads = options.threads;
        batch_.starter = options.starter;
        batch_.before_long_file = [this] { sink_.before_long_file(); };
        batch_.before_wait = [this] { sink_.before_long_file(); };
        batch_.progress = [this](size_t i, uint64_t done, uint64_t size) { sink_.reading(first_ + i, done, size); };
    }

    // False once the check is to stop: a cancel heard before a window.
    bool add(ListedRow&& row) {
        rows_.push_back(std::move(row));
        tried_.push_back(0);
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
                rows_.size(), [this](size_t i) { return request(i); },
                [this](size_t i, HashOutcome* outcome) { deliver(i, outcome); }, batch_);
        }
        first_ += rows_.size();
        rows_.clear();
        tried_.clear();
        return true;
    }

    // The request for row `i`: every candidate, or for a guessed row of a size that has matched,
    // those up to the furthest that matched.
    std::optional<HashRequest> request(size_t i) {
        const ListedRow& row = rows_[i];
        if (!row.found || !row.refused.empty()) return std::nullopt;
        const auto candidates = row.line.candidates();
        size_t count = candidates.size();
        if (row.line.guessed())
            if (auto matched = matched_.find(row.line.expected.size()); matched != matched_.end())
                count = std::min(count, matched->second + 1);
        tried_[i] = count;
        HashRequest request;
        request.path = row.path;
        request.algorithms.assign(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(count));
        return request;
    }

    // Hashes the file of row `i` again with the candidates its first request left out, when none
    // of those it had matched; the results join the first ones.
    void complete(size_t i, HashOutcome& outcome) {
        const ListedRow& row = rows_[i];
        const auto candidates = row.line.candidates();
        if (!outcome.ok || tried_[i] >= candidates.size()) return;
        if (judge_expected(row.line, outcome.entries, Uncomputed::not_calculated).verdict == Verdict::match) return;
        HashRequest rest;
        rest.path = row.path;
        rest.algorithms.assign(candidates.begin() + static_cast<std::ptrdiff_t>(tried_[i]), candidates.end());
        const size_t index = first_ + i;
        sink_.before_long_file();  // what is known is said before the file is read again
        HashOutcome again = compute_file_hashes(
            rest, [this, index](uint64_t done, uint64_t size) { sink_.reading(index, done, size); }, options_.cancel,
            options_.opener, options_.starter);
        if (!again.ok) {
            outcome = std::move(again);
            return;
        }
        for (HashEntry& entry : again.entries) outcome.entries.push_back(std::move(entry));
    }

    void deliver(size_t i, HashOutcome* outcome) {
        if (outcome != nullptr) complete(i, *outcome);
        ListedVerdict verdict = judge_row(rows_[i], outcome);
        if (verdict.verdict == Verdict::match && rows_[i].line.guessed()) {
            size_t& matched = matched_.try_emplace(rows_[i].line.expected.size(), 0).first->second;
            matched = std::max<size_t>(matched, verdict.candidate);
        }
        tally_.count(verdict.verdict);
        sink_.judged(first_ + i, rows_[i], std::move(verdict));
    }

    const ListCheckOptions& options_;
    ListSink& sink_;
    VerdictTally& tally_;
    BatchOptions batch_;
    std::vector<ListedRow> rows_;
    std::vector<size_t> tried_;  // for each row, how many of its candidates its request holds
    size_t first_ = 0;           // the number of the window's first row
    // For each digest size of guessed rows, the furthest place among their candidates that matched.
    std::map<size_t, size_t> matched_;
};

}  // namespace

ListSummary check_list(InputFile& list, const ListCheckOptions& options, ListSink& sink) {
    ListSummary summary;
    ListReaderOptions reading;
    reading.cancel = options.cancel;
    ListReader reader(list, options.rules, reading);
    Checker checker(options, sink, summary.tally);
    ListEvent event;
    ListedRow row;  // its buffers go back to the reader for the next line, unless the row is checked
    bool going = true;
    while (going && reader.next(event)) {
        if (event.kind != ListEventKind::row) {
            summary.counts.count(event);
            sink.passed_over(event);
            continue;
        }
        ++summary.rows;
        std::swap(row.line, event.line);
        row.found = row.outside = false;
        row.size = 0;
        row.refused.clear();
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
