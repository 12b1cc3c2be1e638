#include "services/list_check.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/system_text.h"
#include "services/reports.h"

namespace qln {

namespace {
// Rows handed to the batch engine at once: a cancel is seen between two windows.
constexpr size_t kRowsAtOnce = 4096;
}  // namespace

ListedVerdict judge_listed_file(const ChecksumLine& line, const HashOutcome* outcome) {
    ListedVerdict v;
    v.algorithm = line.candidates().empty() ? std::string() : std::string(line.candidates().front()->id);
    if (outcome == nullptr) {
        v.verdict = Verdict::missing;
        return v;
    }
    if (!outcome->ok) {
        if (outcome->error_text.empty()) return v;  // cancelled: not checked
        v.verdict = Verdict::error;
        v.reason = outcome->error_text;
        return v;
    }
    // A guessed line is judged by the first of its algorithms whose digest is the listed one, else by
    // the first; a fixed algorithm is the only one. Nothing computed for it cannot confirm the file.
    const EntryVerdict judged = judge_expected(line, outcome->entries, Uncomputed::mismatch);
    v.verdict = judged.verdict;
    if (judged.result == kNoResult) return v;
    v.algorithm = outcome->entries[judged.result].id;
    v.actual = outcome->entries[judged.result].digest;
    const auto candidates = line.candidates();
    for (size_t i = 0; i < candidates.size() && i <= UINT8_MAX; ++i)
        if (candidates[i]->id == v.algorithm) v.candidate = static_cast<uint8_t>(i);
    return v;
}

bool keep_verdict(ListedVerdict&& verdict, ListedLine& line, ListedExtra& extra) {
    line.judged = static_cast<uint8_t>(verdict.verdict);
    line.candidate = verdict.candidate;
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

ListedVerdict kept_verdict(const ListedRow& row, const ListedLine& line, const ListedExtra* extra) {
    ListedVerdict v;
    v.verdict = line.verdict();
    v.candidate = line.candidate;
    const auto candidates = row.line.candidates();
    if (!candidates.empty()) v.algorithm = candidates[std::min<size_t>(line.candidate, candidates.size() - 1)]->id;
    // A match's digest is the one listed.
    if (v.verdict == Verdict::match) v.actual = row.line.expected;
    if (extra != nullptr) {
        if (v.verdict == Verdict::mismatch) v.actual = extra->actual;
        if (v.verdict == Verdict::error) v.reason = extra->reason;
    }
    return v;
}

uint64_t ListReading::total_bytes() const {
    uint64_t total = 0;
    for (const ListedRow& r : rows) total += r.size;
    return total;
}

namespace {

// Whether a parsed line is a row: a line must name a file, and a name holding U+0000 would name
// another file than it says.
bool names_a_file(const ChecksumLine& line) {
    return !line.name.empty() && line.name.find(u'\0') == std::u16string::npos;
}

void find_listed(const ListedNames& names, ListedRow& row) {
    row.path = names.resolve(row.line.name, row.line.escaped, row.found);
    row.outside = leads_outside(row.line.name, row.line.escaped);
    row.size = row.found ? file_size_by_name(row.path) : 0;
}

// Reads a list's usable lines one at a time; `usable(row, where)` returns false to stop.
template <typename Usable>
void read_list(const std::u16string& list_path, const FileOpener& opener, const CancelFlag& cancel,
               ListReading& reading, Usable usable) {
    uint32_t error = 0;
    std::unique_ptr<InputFile> file = open_with(opener, list_path, error);
    if (file == nullptr) {
        reading.error = system_error_text(error);
        return;
    }
    ListText text(*file);
    ChecksumLineParser parser(list_rules(base_name(list_path)));
    const ListedNames names = ListedNames::in_list_folder(list_path);
    std::u16string line;
    ListedRow next;
    ListedLine where;
    size_t lines = 0;
    while (text.next(line)) {
        if (cancel && (++lines & 1023) == 0 && cancel->load()) {
            reading.cancelled = true;
            reading.form = text.form();
            return;
        }
        if (text.too_long()) {
            ++reading.bad_lines;
            continue;
        }
        where.spacing = parser.spacing();
        switch (parser.parse(line, next.line)) {
            case LineKind::blank: continue;
            case LineKind::malformed: ++reading.bad_lines; continue;
            case LineKind::unknown_algorithm: {
                auto seen = std::find_if(reading.unknown.begin(), reading.unknown.end(),
                                         [&](const auto& u) { return u.first == next.line.tag; });
                if (seen == reading.unknown.end())
                    reading.unknown.emplace_back(next.line.tag, 1);
                else
                    ++seen->second;
                continue;
            }
            case LineKind::usable: break;
        }
        if (!names_a_file(next.line)) {
            ++reading.bad_lines;
            continue;
        }
        find_listed(names, next);
        where.offset = text.line_offset();
        where.length = static_cast<uint32_t>(text.line_bytes());
        if (!usable(std::move(next), where)) {
            reading.form = text.form();
            return;
        }
        next = ListedRow{};
    }
    reading.form = text.form();
    if (text.failed()) reading.error = system_error_text(text.error());
    if (text.odd_tail()) ++reading.bad_lines;
}

}  // namespace

ListReading read_checksum_list(const std::u16string& list_path, const FileOpener& opener, const CancelFlag& cancel) {
    ListReading reading;
    read_list(list_path, opener, cancel, reading, [&](ListedRow&& row, const ListedLine&) {
        reading.rows.push_back(std::move(row));
        return true;
    });
    return reading;
}

ListReading index_checksum_list(const std::u16string& list_path, const FileOpener& opener, const CancelFlag& cancel) {
    ListReading reading;
    read_list(list_path, opener, cancel, reading, [&](ListedRow&& row, const ListedLine& where) {
        reading.lines.push_back(where);
        reading.listed_bytes += row.size;
        return true;
    });
    reading.lines.shrink_to_fit();
    return reading;
}

bool each_listed_row(const std::u16string& list_path, const std::function<bool(size_t, ListedRow&)>& visit,
                     const FileOpener& opener, const CancelFlag& cancel) {
    ListReading reading;
    size_t index = 0;
    bool stopped = false;
    read_list(list_path, opener, cancel, reading, [&](ListedRow&& row, const ListedLine&) {
        stopped = !visit(index++, row);
        return !stopped;
    });
    return stopped || reading.error.empty();
}

ListedLineReader::ListedLineReader(std::u16string list_path, ListEncoding encoding, FileOpener opener)
    : list_path_(std::move(list_path)), encoding_(encoding), rules_(list_rules(base_name(list_path_))),
      names_(ListedNames::in_list_folder(list_path_)), opener_(std::move(opener)) {}

bool ListedLineReader::read(const ListedLine& line, ListedRow& row) const {
    uint32_t error = 0;
    std::unique_ptr<InputFile> file = open_with(opener_, list_path_, error);
    std::u16string text;
    if (file == nullptr || !read_list_line(*file, encoding_, line.offset, line.length, text)) return false;
    ChecksumLineParser parser(rules_, line.spacing);
    row = ListedRow{};
    if (parser.parse(text, row.line) != LineKind::usable || !names_a_file(row.line)) return false;
    find_listed(names_, row);
    return true;
}

namespace {

// A file that ends, for its reader, after `limit` bytes: what a list shows of itself is judged
// from its beginning, and a large file that is no list is not read to its end.
class LimitedInput : public InputFile {
public:
    LimitedInput(std::unique_ptr<InputFile> file, uint64_t limit) : file_(std::move(file)), left_(limit) {}
    bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        got = 0;
        if (left_ == 0) return true;
        if (!file_->read(buffer, static_cast<size_t>(std::min<uint64_t>(length, left_)), got, error)) return false;
        left_ -= got;
        return true;
    }
    uint64_t size() override { return file_->size(); }

private:
    std::unique_ptr<InputFile> file_;
    uint64_t left_;
};

}  // namespace

bool is_checksum_list_file(const std::u16string& path, const FileOpener& opener) {
    const std::u16string_view name = base_name(path);
    const size_t dot = name.rfind(u'.');
    const bool named =
        is_checksum_list_name(name) || (dot != std::u16string_view::npos &&
                                        (algorithm_for_extension(name.substr(dot)) != nullptr || list_rules(name).sfv));
    if (!named) return false;
    const FileOpener limited = [&opener](const std::u16string& p, uint32_t& error) -> std::unique_ptr<InputFile> {
        std::unique_ptr<InputFile> file = open_with(opener, p, error);
        if (file == nullptr) return nullptr;
        return std::make_unique<LimitedInput>(std::move(file), kListLookBytes);
    };
    ListReading reading;
    bool any = false;
    read_list(path, limited, nullptr, reading, [&](ListedRow&&, const ListedLine&) {
        any = true;
        return false;
    });
    return any;
}

namespace {

// Hashes rows a window at a time over the batch engine and judges each, keeping the progress of
// the whole check.
class RowChecker {
public:
    RowChecker(const ListCheckOptions& options, size_t files, uint64_t bytes) : options_(options) {
        progress_.files_total = files;
        progress_.bytes_total = bytes;
        batch_.opener = options.opener;
        batch_.cancel = options.cancel;
        batch_.threads = options.threads;
        batch_.starter = options.starter;
    }

    // Checks `count` rows from row number `from`; false when the run is cancelled and should stop.
    bool check(const ListedRow* rows, size_t from, size_t count) {
        if (from != 0 && options_.cancel && options_.cancel->load()) return false;
        batch_.progress = [&](size_t index, uint64_t done, uint64_t) {
            std::unique_lock<std::mutex> lock(mutex_);
            under_way_[from + index] = done;
            report(lock);
        };
        hash_batch(
            count,
            [&](size_t i) -> std::optional<HashRequest> {
                const ListedRow& r = rows[i];
                if (!r.found) return std::nullopt;
                HashRequest request;
                request.path = r.path;
                for (const AlgorithmInfo* info : r.line.candidates()) request.algorithms.push_back(info);
                return request;
            },
            [&](size_t i, HashOutcome* outcome) {
                ListedVerdict verdict = judge_listed_file(rows[i].line, outcome);
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    under_way_.erase(from + i);
                    finished_bytes_ += rows[i].size;
                    ++progress_.files_done;
                    report(lock);
                }
                if (options_.judged) options_.judged(from + i, std::move(verdict));
            },
            batch_);
        return true;
    }

private:
    // Called with the lock held; gives it up before the caller hears.
    void report(std::unique_lock<std::mutex>& lock) {
        ListCheckProgress p = progress_;
        p.bytes_done = finished_bytes_;
        for (const auto& [index, done] : under_way_) p.bytes_done += done;
        p.bytes_done = std::min(p.bytes_done, p.bytes_total);
        lock.unlock();
        if (options_.progress) options_.progress(p);
    }

    const ListCheckOptions& options_;
    BatchOptions batch_;
    ListCheckProgress progress_;
    // Bytes read of the files under way, by row; guarded, as workers report them.
    std::mutex mutex_;
    std::unordered_map<size_t, uint64_t> under_way_;
    uint64_t finished_bytes_ = 0;
};

}  // namespace

void check_listed_rows(const std::vector<ListedRow>& rows, const ListCheckOptions& options) {
    uint64_t bytes = 0;
    for (const ListedRow& r : rows) bytes += r.size;
    RowChecker checker(options, rows.size(), bytes);
    // Rows go to the engine a window at a time; a cancelled run stops at the next window.
    for (size_t from = 0; from < rows.size(); from += kRowsAtOnce)
        if (!checker.check(rows.data() + from, from, std::min(kRowsAtOnce, rows.size() - from))) return;
}

void check_listed_lines(const std::u16string& list_path, size_t total, uint64_t bytes,
                        const ListCheckOptions& options) {
    RowChecker checker(options, total, bytes);
    std::vector<ListedRow> window;
    window.reserve(std::min(kRowsAtOnce, total));
    size_t from = 0;
    // The list is read again as it is checked, a cancel heard as it is read; a list changed
    // meanwhile is checked no further than the rows first read.
    each_listed_row(
        list_path,
        [&](size_t index, ListedRow& row) {
            if (index >= total) return false;
            window.push_back(std::move(row));
            if (window.size() < kRowsAtOnce) return true;
            const bool more = checker.check(window.data(), from, window.size());
            from += window.size();
            window.clear();
            return more;
        },
        options.opener, options.cancel);
    if (!window.empty() && !(options.cancel && options.cancel->load()))
        checker.check(window.data(), from, window.size());
}

std::string listed_verdict_word(Verdict verdict) {
    return verdict == Verdict::none ? std::string("NOT CHECKED") : verdict_word(verdict);
}

void ListVerdictWriter::begin(std::string& out, const std::u16string& list_path) const {
    switch (kind_) {
        case kExportText: out += "List: " + display_utf8(list_path) + "\r\n\r\n"; break;
        case kExportCsv: out += "file,algorithm,expected,actual,verdict\r\n"; break;
        case kExportJson: out += "[\n"; break;
        default: break;
    }
}

void ListVerdictWriter::row(std::string& out, const ListedRow& row, const ListedVerdict& v) {
    const std::vector<uint8_t>& expected = row.line.expected;
    switch (kind_) {
        case kExportText:
            out += listed_verdict_word(v.verdict) + ": " + display_utf8(row.line.name);
            if (v.verdict == Verdict::error) out += ": " + display_utf8(v.reason);
            if (v.verdict == Verdict::mismatch) {
                out += " (expected " + hash_text(expected, base64_, upper_);
                if (!v.actual.empty()) out += ", actual " + hash_text(v.actual, base64_, upper_);
                out += ")";
            }
            if (row.outside) out += " [points to " + display_utf8(row.path) + "]";
            out += "\r\n";
            break;
        case kExportCsv:
            out += csv_field(display_utf8(row.line.name)) + "," + v.algorithm + "," +
                   hash_text(expected, base64_, upper_) + "," +
                   (v.actual.empty() ? std::string() : hash_text(v.actual, base64_, upper_)) + "," +
                   listed_verdict_word(v.verdict) + "\r\n";
            break;
        case kExportJson:
            if (rows_ != 0) out += ",\n";
            out += "  {\"file\": \"" + json_escape(display_utf8(row.line.name)) + "\", \"algorithm\": \"" +
                   v.algorithm + "\", \"expected\": \"" + row.line.hex() + "\", \"actual\": " +
                   (v.actual.empty() ? std::string("null") : "\"" + to_hex(v.actual, false) + "\"") +
                   ", \"verdict\": \"" + listed_verdict_word(v.verdict) + "\"}";
            break;
        default: break;
    }
    ++rows_;
}

void ListVerdictWriter::end(std::string& out) const {
    if (kind_ == kExportJson) out += "\n]\n";
}

std::string render_list_verdicts(int kind, const std::u16string& list_path, const std::vector<ListedRow>& rows,
                                 const std::vector<ListedVerdict>& verdicts, bool base64, bool upper) {
    std::string out;
    if (kind != kExportText && kind != kExportCsv && kind != kExportJson) return out;
    ListVerdictWriter writer(kind, base64, upper);
    writer.begin(out, list_path);
    for (size_t i = 0; i < rows.size() && i < verdicts.size(); ++i) writer.row(out, rows[i], verdicts[i]);
    writer.end(out);
    return out;
}

void ListTally::count(Verdict v) {
    switch (v) {
        case Verdict::match: ++ok; break;
        case Verdict::mismatch: ++mismatched; break;
        case Verdict::missing: ++missing; break;
        case Verdict::error: ++unreadable; break;
        case Verdict::none: ++unchecked; break;
    }
}

}  // namespace qln
