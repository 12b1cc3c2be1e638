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

ChecksumEntry entry_of(const ChecksumLine& line) {
    ChecksumEntry entry;
    entry.expected = line.hex();
    entry.guessed = line.guessed();
    for (const AlgorithmInfo* info : line.candidates()) {
        if (entry.algorithm.empty())
            entry.algorithm = info->id;
        else
            entry.other_algorithms.push_back(info->id);
    }
    return entry;
}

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
    const EntryVerdict judged = check_entries({entry_of(line)}, outcome->entries).front();
    if (judged.result == kNoResult) {
        v.verdict = Verdict::mismatch;
        return v;
    }
    v.verdict = judged.verdict;
    v.algorithm = outcome->entries[judged.result].id;
    v.actual = outcome->entries[judged.result].digest;
    return v;
}

uint64_t ListReading::total_bytes() const {
    uint64_t total = 0;
    for (const ListedRow& r : rows) total += r.size;
    return total;
}

bool leads_outside(std::u16string_view name, bool escaped) {
    if (name.empty()) return false;
    if (is_listed_separator(name[0], escaped) || is_path_separator(name[0])) return true;
    if (backslash_separates() && name.size() >= 2 && name[1] == u':') return true;
    long depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !is_listed_separator(name[i], escaped)) continue;
        const std::u16string_view part = name.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == u".") continue;
        if (part == u"..") {
            if (--depth < 0) return true;
        } else {
            ++depth;
        }
    }
    return false;
}

namespace {

// Reads a list's usable lines one at a time; `usable(row)` returns false to stop.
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
    ListedNames names;
    names.list_folder = std::u16string(folder_with_separator(list_path));
    names.list_folder_only = true;
    std::u16string line;
    ListedRow next;
    size_t lines = 0;
    while (text.next(line)) {
        if (cancel && (++lines & 1023) == 0 && cancel->load()) {
            reading.cancelled = true;
            return;
        }
        if (text.too_long()) {
            ++reading.bad_lines;
            continue;
        }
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
        // A line must name a file, and a name holding U+0000 would name another file than it says.
        if (next.line.name.empty() || next.line.name.find(u'\0') != std::u16string::npos) {
            ++reading.bad_lines;
            continue;
        }
        next.path = names.resolve(next.line.name, next.line.escaped, next.found);
        next.outside = leads_outside(next.line.name, next.line.escaped);
        next.size = next.found ? file_size_by_name(next.path) : 0;
        if (!usable(std::move(next))) return;
        next = ListedRow{};
    }
    if (text.failed()) reading.error = system_error_text(text.error());
    if (text.odd_tail()) ++reading.bad_lines;
}

}  // namespace

ListReading read_checksum_list(const std::u16string& list_path, const FileOpener& opener, const CancelFlag& cancel) {
    ListReading reading;
    read_list(list_path, opener, cancel, reading, [&](ListedRow&& row) {
        reading.rows.push_back(std::move(row));
        return true;
    });
    return reading;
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
    read_list(path, limited, nullptr, reading, [&](ListedRow&&) {
        any = true;
        return false;
    });
    return any;
}

void check_listed_rows(const std::vector<ListedRow>& rows, const ListCheckOptions& options) {
    ListCheckProgress progress;
    progress.files_total = rows.size();
    for (const ListedRow& r : rows) progress.bytes_total += r.size;

    // Bytes read of the files under way, by row; guarded, as workers report them.
    std::mutex mutex;
    std::unordered_map<size_t, uint64_t> under_way;
    uint64_t finished_bytes = 0;
    auto report = [&](std::unique_lock<std::mutex>& lock) {
        ListCheckProgress p = progress;
        p.bytes_done = finished_bytes;
        for (const auto& [index, done] : under_way) p.bytes_done += done;
        p.bytes_done = std::min(p.bytes_done, p.bytes_total);
        lock.unlock();
        if (options.progress) options.progress(p);
    };

    BatchOptions batch;
    batch.opener = options.opener;
    batch.cancel = options.cancel;
    batch.threads = options.threads;
    batch.starter = options.starter;
    // Rows go to the engine a window at a time; a cancelled run stops at the next window.
    for (size_t from = 0; from < rows.size(); from += kRowsAtOnce) {
        if (from != 0 && options.cancel && options.cancel->load()) return;
        const size_t count = std::min(kRowsAtOnce, rows.size() - from);
        batch.progress = [&](size_t index, uint64_t done, uint64_t) {
            std::unique_lock<std::mutex> lock(mutex);
            under_way[from + index] = done;
            report(lock);
        };
        hash_batch(
            count,
            [&](size_t i) -> std::optional<HashRequest> {
                const ListedRow& r = rows[from + i];
                if (!r.found) return std::nullopt;
                HashRequest request;
                request.path = r.path;
                for (const AlgorithmInfo* info : r.line.candidates()) request.algorithms.push_back(info);
                return request;
            },
            [&](size_t i, HashOutcome* outcome) {
                const size_t row = from + i;
                ListedVerdict verdict = judge_listed_file(rows[row].line, outcome);
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    under_way.erase(row);
                    finished_bytes += rows[row].size;
                    ++progress.files_done;
                    report(lock);
                }
                if (options.judged) options.judged(row, std::move(verdict));
            },
            batch);
    }
}

std::string listed_verdict_word(Verdict verdict) {
    return verdict == Verdict::none ? std::string("NOT CHECKED") : verdict_word(verdict);
}

std::string render_list_verdicts(int kind, const std::u16string& list_path, const std::vector<ListedRow>& rows,
                                 const std::vector<ListedVerdict>& verdicts, bool base64, bool upper) {
    std::string out;
    auto expected = [](const ListedRow& r) { return std::vector<uint8_t>(r.line.digest.begin(), r.line.digest.end()); };
    switch (kind) {
        case kExportText:
            out = "List: " + display_utf8(list_path) + "\r\n\r\n";
            for (size_t i = 0; i < rows.size() && i < verdicts.size(); ++i) {
                const ListedVerdict& v = verdicts[i];
                out += listed_verdict_word(v.verdict) + ": " + display_utf8(rows[i].line.name);
                if (v.verdict == Verdict::error) out += ": " + display_utf8(v.reason);
                if (v.verdict == Verdict::mismatch) {
                    out += " (expected " + hash_text(expected(rows[i]), base64, upper);
                    if (!v.actual.empty()) out += ", actual " + hash_text(v.actual, base64, upper);
                    out += ")";
                }
                if (rows[i].outside) out += " [points to " + display_utf8(rows[i].path) + "]";
                out += "\r\n";
            }
            return out;
        case kExportCsv:
            out = "file,algorithm,expected,actual,verdict\r\n";
            for (size_t i = 0; i < rows.size() && i < verdicts.size(); ++i) {
                const ListedVerdict& v = verdicts[i];
                out += csv_field(display_utf8(rows[i].line.name)) + "," + v.algorithm + "," +
                       hash_text(expected(rows[i]), base64, upper) + "," +
                       (v.actual.empty() ? std::string() : hash_text(v.actual, base64, upper)) + "," +
                       listed_verdict_word(v.verdict) + "\r\n";
            }
            return out;
        case kExportJson:
            out = "[\n";
            for (size_t i = 0; i < rows.size() && i < verdicts.size(); ++i) {
                const ListedVerdict& v = verdicts[i];
                if (i != 0) out += ",\n";
                out += "  {\"file\": \"" + json_escape(display_utf8(rows[i].line.name)) + "\", \"algorithm\": \"" +
                       v.algorithm + "\", \"expected\": \"" + rows[i].line.hex() + "\", \"actual\": " +
                       (v.actual.empty() ? std::string("null") : "\"" + to_hex(v.actual, false) + "\"") +
                       ", \"verdict\": \"" + listed_verdict_word(v.verdict) + "\"}";
            }
            out += "\n]\n";
            return out;
        default: return out;
    }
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
