// The one checker of checksum lists, for qln --check and the viewer alike: it reads a list with the
// list reader, finds the file each row names, hashes the files a window of rows at a time over the
// batch engine, judges each row against its file's hashes and counts the verdicts. What is made of
// each step (lines printed, rows kept, names remembered) is the front end's, through its sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "services/checksum_line.h"
#include "services/file_hashing.h"
#include "services/list_reader.h"
#include "services/listed_names.h"
#include "services/verdicts.h"

namespace qln {

// One row of a list and where its name leads.
struct ListedRow {
    ChecksumLine line;
    std::u16string path;  // where the name was found, or would be; "-" for standard input
    bool found = false;   // something of that name is there
    // The name leads out of the list's folder ("../x", an absolute name); `path` says where.
    bool outside = false;
    NameBase base = NameBase::list_folder;  // where `path` starts from
    uint64_t size = 0;                      // the file's size, when found and asked for
    std::u16string refused;                 // why a file that is there is not read (standard input, read already)
};

// Where the rows of a list lead.
struct RowLocator {
    ListedNames names;
    bool standard_input = false;  // a listed "-" is standard input, as sha256sum reads it
    bool sizes = false;           // rows carry the sizes of the files found
    // Fills in where row.line's name leads.
    void locate(ListedRow& row) const;
};

// What one listed file comes to.
struct ListedVerdict {
    Verdict verdict = Verdict::none;           // none: not checked (a cancelled check had begun it)
    const AlgorithmInfo* algorithm = nullptr;  // the candidate it was judged by, else the line's first
    uint8_t candidate = 0;                     // which of the line's candidates `algorithm` is
    std::vector<uint8_t> actual;               // the digest computed, for match and mismatch
    std::u16string reason;                     // why the file could not be read (error)
};

// What becomes of a row once it is found: checked, passed over without a verdict, or the end of
// the check (the rows taken before it are still checked).
enum class TakeRow { check, pass_over, stop };

// What a front end does with a list as it is read and checked. Every call but reading() comes on
// the thread that runs the check.
class ListSink {
public:
    virtual ~ListSink() = default;
    // A line that is no row (improperly formatted, or of an algorithm qln does not compute, then
    // with its line); the check's ListCounts has counted it already.
    virtual void passed_over(const ListEvent&) {}
    // A row with where its name leads, at `place` in the list; the sink may mark it refused.
    virtual TakeRow take(ListedRow&, const LinePlace&) { return TakeRow::check; }
    // The rows about to be hashed, numbered from `first` as reading() and judged() name them.
    virtual void window(std::span<const ListedRow> /*rows*/, size_t /*first*/) {}
    // Progress of the file of row `index`, from any thread.
    virtual void reading(size_t /*index*/, uint64_t /*done*/, uint64_t /*size*/) {}
    // Just before the checking thread may wait long: it hashes a large file itself, or a file that
    // may never end (a pipe, a device), or waits for one. What is known is said then.
    virtual void before_long_file() {}
    // Row `index`'s verdict, in row order: missing without a file, an error with the reason it
    // could not be read, otherwise judged against the file's hashes (nothing computed for it is a
    // mismatch).
    virtual void judged(size_t /*index*/, const ListedRow&, ListedVerdict&&) {}
};

struct ListCheckOptions {
    ListRules rules;
    RowLocator locator;
    bool check_files = true;  // off: the rows are read and found, never hashed (a count ahead, an export)
    FileOpener opener;        // stands in for the file system in tests; null: the real one
    CancelFlag cancel;
    unsigned threads = 0;  // hashing threads; 0: as many as the processors
    ThreadStarter starter;
};

// What a check of one list came to.
struct ListSummary {
    size_t rows = 0;      // rows read, taken or not
    ListCounts counts;    // the lines that are no rows
    VerdictTally tally;   // of the verdicts given
    TextForm form;        // how the list is written
    bool failed = false;  // the list could not be read to its end
    uint32_t error = 0;   // why, when it failed
    bool cancelled = false;
};

// Rows are hashed a window at a time, so a list of any length costs the same memory; a cancel is
// heard between two windows.
inline constexpr size_t kRowsAtOnce = 4096;

// Reads the list from `list` and checks it, telling `sink` each step. A cancel stops the check
// before its next window: the rows of the window it came in are judged (those begun as none), and
// rows not reached are not delivered. The first window is always judged.
ListSummary check_list(InputFile& list, const ListCheckOptions& options, ListSink& sink);

}  // namespace qln
