#include "plugin/verdicts.h"

#include "core/catalogue.h"
#include "plugin/ui_util.h"

namespace qln_ui {

namespace {

std::wstring join(const std::vector<std::wstring>& parts, const wchar_t* separator) {
    std::wstring text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) text += separator;
        text += parts[i];
    }
    return text;
}

}  // namespace

VerdictLine judge_compare_value(std::wstring_view typed, bool has_results, const std::vector<qln::HashEntry>& results) {
    VerdictLine line;
    if (typed.empty()) {
        line.text = L"Paste a known hash above to verify the file.";
        return line;
    }
    if (!has_results) {
        line.text = L"Waiting for the calculation to finish...";
        return line;
    }
    const std::string expected = qln::normalize_expected_hash(to_u16(typed));
    const std::string as_pasted = wide_to_utf8(typed);
    std::vector<std::wstring> matching;
    std::vector<std::wstring> same_length;
    for (const qln::HashEntry& entry : results) {
        const std::string hex = qln::to_hex(entry.digest, false);
        bool match = (!expected.empty() && hex == expected) || qln::to_base64(entry.digest) == as_pasted;
        if (match) {
            line.match_ids.insert(entry.id);
            matching.push_back(utf8_to_wide(entry.display_name));
        } else if (!expected.empty() && hex.size() == expected.size()) {
            line.mismatch_ids.insert(entry.id);
            same_length.push_back(utf8_to_wide(entry.display_name));
        }
    }
    if (!matching.empty()) {
        line.verdict = Verdict::kMatch;
        line.mismatch_ids.clear();  // a match makes the same-length rows irrelevant
        line.text = L"MATCH - " + join(matching, L", ");
    } else {
        line.verdict = Verdict::kMismatch;
        line.text = L"NO MATCH";
        if (!same_length.empty()) line.text += L" - same length as " + join(same_length, L", ");
        else line.text += L" - no calculated algorithm has " + std::to_wstring(expected.size()) + L" hex characters";
    }
    return line;
}

VerdictLine judge_checksum_entries(const std::vector<qln::ChecksumEntry>& entries, bool has_results,
                                   const std::vector<qln::HashEntry>& results) {
    VerdictLine line;
    if (entries.empty() || !has_results) return line;
    std::vector<std::wstring> parts;
    bool mismatch = false;
    for (const qln::ChecksumEntry& entry : entries) {
        const qln::AlgorithmInfo* info = qln::find_algorithm(entry.algorithm);
        const std::wstring name = utf8_to_wide(info ? info->display_name : entry.algorithm);
        const std::wstring file = to_wide(entry.checksum_file);
        const qln::HashEntry* found = nullptr;
        for (const qln::HashEntry& result : results)
            if (result.id == entry.algorithm) found = &result;
        if (found == nullptr) {
            parts.push_back(file + L": " + name + L" not calculated");
        } else if (qln::to_hex(found->digest, false) == entry.expected) {
            line.match_ids.insert(entry.algorithm);
            parts.push_back(L"OK - " + file + L" (" + name + L") matches");
        } else {
            line.mismatch_ids.insert(entry.algorithm);
            mismatch = true;
            parts.push_back(L"MISMATCH - " + file + L" (" + name + L") expects " + utf8_to_wide(entry.expected));
        }
    }
    line.verdict = mismatch ? Verdict::kMismatch : Verdict::kMatch;
    line.text = L"Checksum file: " + join(parts, L"   |   ");
    return line;
}

}  // namespace qln_ui
