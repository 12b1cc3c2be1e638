// A checksum list checked as a viewer shows it: names looked for in the list's folder alone, the
// files checked by the list checker, and each row kept in a few bytes (where its line is and its
// verdict), its line read again from the list as the row is shown, copied or exported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "services/file_hashing.h"
#include "services/list_checker.h"
#include "services/list_reader.h"
#include "services/verdicts.h"

namespace qln {

// How a viewer reads and checks the list at `list_path`: by the rules its name sets, its names
// looked for in its folder alone (a viewer's current folder means nothing), its rows with the
// sizes of their files.
ListCheckOptions viewed_list_options(const std::u16string& list_path, const FileOpener& opener = nullptr,
                                     const CancelFlag& cancel = nullptr);

// A row as the viewer keeps it: where its line is and its verdict, a few bytes whatever the line
// holds. The rare large facts of a verdict (the digest of a mismatch, the reason of an error) are
// kept beside, for the rows that have them.
struct PackedRow {
    uint64_t offset = 0;                                                         // of the line's first byte
    uint32_t length = 0;                                                         // its bytes, line end excluded
    ChecksumLineParser::Spacing spacing = ChecksumLineParser::Spacing::unknown;  // as the lines before it set it
    uint8_t judged = 0;                                                          // the Verdict, in a byte
    uint8_t candidate = 0;                                                       // ListedVerdict::candidate
    Verdict verdict() const { return static_cast<Verdict>(judged); }
    LinePlace place() const { return {offset, length, spacing}; }
};
static_assert(sizeof(PackedRow) <= 16, "a row of a list costs a few bytes, whatever its line holds");
struct PackedRowExtra {
    std::vector<uint8_t> actual;  // a mismatch's digest
    std::u16string reason;        // an error's reason
};

// Packs `verdict` into `row`, and what does not fit there into `extra`; false when nothing had to go there.
bool pack_verdict(ListedVerdict&& verdict, PackedRow& row, PackedRowExtra& extra);
// The verdict packed into `packed`, for its row read again as `row` (`extra` null when it has none).
ListedVerdict unpack_verdict(const ListedRow& row, const PackedRow& packed, const PackedRowExtra* extra);

// A list indexed: where each row's line is, in list order, and what else reading it found.
struct ListIndex {
    std::vector<PackedRow> rows;
    uint64_t listed_bytes = 0;  // the sizes of the files found
    ListCounts counts;          // the lines that are no rows
    TextForm form;              // how the list is written
    std::u16string error;       // the list could not be opened or read
    bool cancelled = false;
};

// Indexes the list at `list_path` (viewed_list_options); stops early when `cancel` is set.
ListIndex index_checksum_list(const std::u16string& list_path, const FileOpener& opener = nullptr,
                              const CancelFlag& cancel = nullptr);

// Reads the rows of a list again, in list order: `visit(index, row)` returns false to stop, and
// so does `cancel` once set. False when the list could not be opened or read to its end.
bool each_listed_row(const std::u16string& list_path, const std::function<bool(size_t, ListedRow&)>& visit,
                     const FileOpener& opener = nullptr, const CancelFlag& cancel = nullptr);

// Reads single rows of an indexed list again, from where their lines are.
class PackedRowReader {
public:
    PackedRowReader() = default;
    PackedRowReader(const std::u16string& list_path, ListEncoding encoding, const FileOpener& opener = nullptr);
    // The row `packed` locates, read and found as when the list was indexed; false when the file
    // no longer holds a row there.
    bool read(const PackedRow& packed, ListedRow& row) const;

private:
    std::u16string list_path_;
    ListEncoding encoding_ = ListEncoding::unknown;
    ListCheckOptions options_;
};

// Whether the file at `path` is a checksum list a viewer checks: its name is one a list rule
// names (a per-file extension or a folder-wide list name) and it holds at least one row within
// its first kListLookBytes. Reads only as far as the first row.
inline constexpr uint64_t kListLookBytes = 4u << 20;
bool is_checksum_list_file(const std::u16string& path, const FileOpener& opener = nullptr);

// How far a check has come.
struct ListCheckProgress {
    size_t files_done = 0, files_total = 0;
    uint64_t bytes_done = 0, bytes_total = 0;
};

struct IndexedCheck {
    FileOpener opener;
    CancelFlag cancel;
    unsigned threads = 0;
    ThreadStarter starter;
    // Called on the checking thread as files finish and from any thread as a large file is read;
    // the caller throttles what it shows.
    std::function<void(const ListCheckProgress&)> progress;
    // Each row's verdict, on the checking thread, in row order.
    std::function<void(size_t index, ListedVerdict verdict)> judged;
};

// Checks the files an indexed list names, its rows read again as they are checked, so that no
// more than a window of them is held: `rows` and `bytes` as index_checksum_list counted them. A
// list changed meanwhile is checked no further than its first `rows` rows.
void check_indexed_list(const std::u16string& list_path, size_t rows, uint64_t bytes, const IndexedCheck& check);

}  // namespace qln
