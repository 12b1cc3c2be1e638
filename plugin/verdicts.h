// How the viewer words its two verdicts: the value pasted into the compare box against the
// results, and the checksum entries found beside the file against them. The decisions themselves
// are the shared verdict service's; no window is touched here, the caller shows the texts and
// draws the rows.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "services/checksum_files.h"
#include "services/file_hashing.h"
#include "services/verdicts.h"

namespace qln_ui {

struct VerdictLine {
    qln::Verdict verdict = qln::Verdict::none;
    std::wstring text;                   // what the verdict line says
    std::set<std::string> match_ids;     // result ids to draw as matching
    std::set<std::string> mismatch_ids;  // result ids to draw as not matching
};

// The compare box's verdict for `typed` (already trimmed): a result matches when its lower-case
// hexadecimal text equals the value read as hexadecimal, or its Base64 text equals `typed` exactly.
// Without results it only says it waits.
VerdictLine judge_compare_value(std::wstring_view typed, bool has_results, const std::vector<qln::HashEntry>& results);

// The checksum line: one part per entry, "   |   " between parts. Empty text and none when there
// are no entries or no results.
VerdictLine judge_checksum_entries(const std::vector<qln::ChecksumEntry>& entries, bool has_results,
                                   const std::vector<qln::HashEntry>& results);

}  // namespace qln_ui
