// Checking a checksum list read from a file, as a viewer shows it: one row per usable line in list
// order, each judged by the same rules as qln --check, the files hashed by the batch engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/batch_hashing.h"
#include "services/checksum_files.h"
#include "services/checksum_line.h"
#include "services/list_text.h"
#include "services/listed_names.h"
#include "services/file_hashing.h"
#include "services/verdicts.h"

namespace qln {

// What one listed file comes to.
struct ListedVerdict {
    Verdict verdict = Verdict::none;  // none: not checked (yet, or the run was cancelled)
    std::string algorithm;            // catalogue id of the result it was judged by, else the line's first
    std::vector<uint8_t> actual;      // the digest computed, for match and mismatch
    std::u16string reason;            // why the file could not be read (error)
    uint8_t candidate = 0;            // which of the line's candidates `algorithm` is
};

// Judges a listed line against the outcome of hashing the file it names: missing without an
// outcome; an error when the file could not be read; a cancelled run (not ok, no error text)
// leaves it unchecked. A line whose algorithm nothing computed is a mismatch.
ListedVerdict judge_listed_file(const ChecksumLine& line, const HashOutcome* outcome);

// One usable line of a list and where its name leads.
struct ListedRow {
    ChecksumLine line;
    std::u16string path;  // where the name was found, or would be
    bool found = false;   // something of that name is there
    // The name leads out of the list's folder ("../x", an absolute name); `path` says where.
    bool outside = false;
    uint64_t size = 0;  // the file's size when found, for the progress
};

// Where a usable line is in its list file, so that it can be read again, and its verdict once
// judged: a few bytes for each row, whatever the line holds. The rare large facts of a verdict (the
// digest of a mismatch, the reason of an error) are kept beside, for the rows that have them.
struct ListedLine {
    uint64_t offset = 0;                                                         // of the line's first byte
    uint32_t length = 0;                                                         // its bytes, line end excluded
    ChecksumLineParser::Spacing spacing = ChecksumLineParser::Spacing::unknown;  // as the lines before it set it
    uint8_t judged = 0;                                                          // the Verdict, in a byte
    uint8_t candidate = 0;                                                       // ListedVerdict::candidate
    Verdict verdict() const { return static_cast<Verdict>(judged); }
};
static_assert(sizeof(ListedLine) <= 16, "a row of a list costs a few bytes, whatever its line holds");
struct ListedExtra {
    std::vector<uint8_t> actual;  // a mismatch's digest
    std::u16string reason;        // an error's reason
};

// Keeps `verdict` in `line`, and what does not fit there in `extra`; false when nothing had to go there.
bool keep_verdict(ListedVerdict&& verdict, ListedLine& line, ListedExtra& extra);
// The verdict kept for `row`, the line read again (`extra` null when it has none).
ListedVerdict kept_verdict(const ListedRow& row, const ListedLine& line, const ListedExtra* extra);

// A list read, with what was not usable in it.
struct ListReading {
    std::vector<ListedRow> rows;                             // read_checksum_list
    std::vector<ListedLine> lines;                           // index_checksum_list
    TextForm form;                                           // how the list is written
    uint64_t listed_bytes = 0;                               // index_checksum_list: the sizes of the files found
    size_t bad_lines = 0;                                    // malformed, too long, or half a character
    std::vector<std::pair<std::u16string, size_t>> unknown;  // tags qln does not compute, first seen first
    std::u16string error;                                    // the list could not be opened or read
    bool cancelled = false;
    uint64_t total_bytes() const;
};

// Reads the list at `list_path` by the rules its name sets (list_rules), resolving each name in the
// list's folder alone. Lines without a name or with U+0000 in it count as bad, as qln --check
// counts them. Stops early when `cancel` is set.
ListReading read_checksum_list(const std::u16string& list_path, const FileOpener& opener = nullptr,
                               const CancelFlag& cancel = nullptr);

// Reads the list as read_checksum_list does, but keeps only where each row's line is.
ListReading index_checksum_list(const std::u16string& list_path, const FileOpener& opener = nullptr,
                                const CancelFlag& cancel = nullptr);

// Reads the rows of a list again, in list order: `visit(index, row)` returns false to stop, and
// so does `cancel` once set. False when the list could not be opened or read to its end.
bool each_listed_row(const std::u16string& list_path, const std::function<bool(size_t, ListedRow&)>& visit,
                     const FileOpener& opener = nullptr, const CancelFlag& cancel = nullptr);

// Reads single rows of an indexed list again, from where their lines are.
class ListedLineReader {
public:
    ListedLineReader() = default;
    ListedLineReader(std::u16string list_path, ListEncoding encoding, FileOpener opener = nullptr);
    // The row `line` locates, parsed and looked for as when the list was read; false when the
    // file no longer holds a usable line there.
    bool read(const ListedLine& line, ListedRow& row) const;

private:
    std::u16string list_path_;
    ListEncoding encoding_ = ListEncoding::unknown;
    ListRules rules_;
    ListedNames names_;
    FileOpener opener_;
};

// Whether the file at `path` is a checksum list a viewer checks: its name is one a list rule
// names (a per-file extension or a folder-wide list name) and it holds at least one usable line
// within its first kListLookBytes. Reads only as far as the first usable line.
inline constexpr uint64_t kListLookBytes = 4u << 20;
bool is_checksum_list_file(const std::u16string& path, const FileOpener& opener = nullptr);

// How far a check has come.
struct ListCheckProgress {
    size_t files_done = 0, files_total = 0;
    uint64_t bytes_done = 0, bytes_total = 0;
};

struct ListCheckOptions {
    FileOpener opener;
    CancelFlag cancel;
    unsigned threads = 0;
    ThreadStarter starter;
    // Called on the calling thread as files finish and from any thread as a large file is read;
    // the caller throttles what it shows.
    std::function<void(const ListCheckProgress&)> progress;
    // Each row's verdict, on the calling thread, in row order.
    std::function<void(size_t index, ListedVerdict verdict)> judged;
};

// Hashes the files the rows name over the batch engine and judges each. A cancelled run judges
// the rows it had begun as none (missing ones still as missing) and stops before the next window
// of rows; rows it did not reach are not delivered.
void check_listed_rows(const std::vector<ListedRow>& rows, const ListCheckOptions& options);
// The same for an indexed list, its rows read again a window at a time, so that no more than a
// window of them is held: `rows` and `bytes` as index_checksum_list counted them.
void check_listed_lines(const std::u16string& list_path, size_t rows, uint64_t bytes, const ListCheckOptions& options);

// The counts of a check's verdicts.
struct ListTally {
    size_t ok = 0, mismatched = 0, missing = 0, unreadable = 0, unchecked = 0;
    void count(Verdict v);
    size_t failures() const { return mismatched + missing + unreadable; }
};

// The word a row's verdict is shown and written with: verdict_word, or "NOT CHECKED" for a row a
// cancelled or unfinished run did not reach.
std::string listed_verdict_word(Verdict verdict);

// The verdicts of a checked list as a text report (kExportText: "VERDICT: name" lines, an error
// with its reason, a name leading outside with where it points), CSV (kExportCsv) or JSON
// (kExportJson: the array qln --check -f json writes, with the fields file, algorithm, expected,
// actual and verdict; hashes in lower-case hexadecimal, actual null where nothing was read).
// `base64` and `upper` choose the hash text of the text report and CSV. `verdicts` has one per row.
std::string render_list_verdicts(int kind, const std::u16string& list_path, const std::vector<ListedRow>& rows,
                                 const std::vector<ListedVerdict>& verdicts, bool base64, bool upper);

// The same report written a row at a time: `begin`, then `row` for each in order, then `end`.
class ListVerdictWriter {
public:
    ListVerdictWriter(int kind, bool base64, bool upper) : kind_(kind), base64_(base64), upper_(upper) {}
    void begin(std::string& out, const std::u16string& list_path) const;
    void row(std::string& out, const ListedRow& row, const ListedVerdict& verdict);
    void end(std::string& out) const;

private:
    int kind_;
    bool base64_, upper_;
    size_t rows_ = 0;
};

}  // namespace qln
