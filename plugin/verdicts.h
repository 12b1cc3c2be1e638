// The viewer's two verdicts, decided and worded in one place: the value pasted into the compare box
// against the results, and the checksum entries found beside the file against the results. No
// window is touched here; the caller shows the texts and draws the rows.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "services/checksum_files.h"
#include "services/file_hashing.h"

namespace qln_ui {

// The state of a verdict line; the numbers are the stored values.
enum class Verdict : int32_t {
    kNone = 0,      // nothing to judge yet
    kMatch = 1,     // confirmed: a result matches / every entry that was calculated matches
    kMismatch = 2,  // not confirmed: nothing matches / some entry differs
};

struct VerdictLine {
    Verdict verdict = Verdict::kNone;
    std::wstring text;                    // what the verdict line says
    std::set<std::string> match_ids;      // result ids to draw as matching
    std::set<std::string> mismatch_ids;   // result ids to draw as not matching
};

// The compare box's verdict for `typed` (already trimmed): a result matches when its lower-case
// hexadecimal text equals the value read as hexadecimal, or its Base64 text equals `typed` exactly.
// Without results it only says it waits.
VerdictLine judge_compare_value(std::wstring_view typed, bool has_results, const std::vector<qln::HashEntry>& results);

// The checksum line: one part per entry, "   |   " between parts. Empty text and kNone when there
// are no entries or no results.
VerdictLine judge_checksum_entries(const std::vector<qln::ChecksumEntry>& entries, bool has_results,
                                   const std::vector<qln::HashEntry>& results);

}  // namespace qln_ui
