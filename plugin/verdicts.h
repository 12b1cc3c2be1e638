// How the viewer words its two verdicts: the value pasted into the compare box against the
// results, and the checksum entries found beside the file against them. The decisions themselves
// are the shared verdict service's; no window is touched here, the caller shows the texts and
// draws the rows.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "services/checksum_files.h"
#include "services/file_hashing.h"
#include "services/list_check.h"
#include "services/verdicts.h"

namespace qln_ui {

// Which results a check decided, by result id: match or mismatch.
using RowMarks = std::map<std::string, qln::Verdict>;

// A line of verdict text, drawn in its verdict's colour.
struct VerdictLine {
    qln::Verdict verdict = qln::Verdict::none;
    std::wstring text;
};

struct CompareLine {
    qln::Verdict verdict = qln::Verdict::none;
    std::wstring text;
    RowMarks marks;
};

// The compare box's verdict for `typed` (already trimmed): a result matches when its lower-case
// hexadecimal text equals the value read as hexadecimal, or its Base64 text equals `typed` exactly.
// Before results exist it says it waits while a computation runs, and otherwise shows the idle
// invitation, as for an empty box.
CompareLine judge_compare_value(std::wstring_view typed, bool has_results, bool running,
                                const std::vector<qln::HashEntry>& results);

struct ChecksumVerdicts {
    qln::Verdict verdict = qln::Verdict::none;  // all entries together
    std::vector<VerdictLine> lines;             // empty without entries or results
    RowMarks marks;                             // an algorithm with any mismatching entry is a mismatch
};

// The checksum verdicts, one line per entry ("Checksum file: OK - a.sha256 (SHA2 256) matches"). With
// more entries than `max_lines`, the mismatches come first and the last line counts the entries
// left out by verdict ("and 3 more: 1 MISMATCH, 2 OK"), so that no mismatch goes unmentioned.
ChecksumVerdicts judge_checksum_entries(const std::vector<qln::ChecksumEntry>& entries, bool has_results,
                                        const std::vector<qln::HashEntry>& results, size_t max_lines);

// Where a list check stands, for its words.
struct ListCheckState {
    bool running = false;
    bool read = false;      // the list's rows are known
    bool finished = false;  // the run came to its end
    bool cancelled = false;
    size_t files = 0;         // rows of the list
    qln::VerdictTally tally;  // of the rows judged
    std::u16string error;     // why the list could not be read
    size_t bad_lines = 0;     // lines not usable
    uint64_t elapsed_ms = 0;
};

// The failures of a tally, mismatches before missing: "1 mismatched, 2 missing, 1 unreadable".
std::wstring failure_counts(const qln::VerdictTally& tally);
// The list check's verdict line, where the compare box stands: all OK in the match colour, the
// failures counted in the failure colour, else (reading, checking, a cancel without failures) plain.
VerdictLine list_verdict_line(const ListCheckState& state);
// The status line once a list check has ended: "5,000 files: 4,997 OK, 1 mismatched, 2 missing,
// in 0:41", or what a cancel or an unreadable list leaves.
std::wstring list_done_status(const ListCheckState& state);

}  // namespace qln_ui
