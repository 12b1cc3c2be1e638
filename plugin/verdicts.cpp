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
    const qln::CompareVerdict verdict =
        qln::compare_with_results(results, expected, wide_to_utf8(typed), qln::CompareScope::every_result);
    std::vector<std::wstring> matching;
    std::vector<std::wstring> same_length;
    for (size_t i : verdict.matching) {
        line.match_ids.insert(results[i].id);
        matching.push_back(utf8_to_wide(results[i].display_name));
    }
    for (size_t i : verdict.same_length) {
        line.mismatch_ids.insert(results[i].id);
        same_length.push_back(utf8_to_wide(results[i].display_name));
    }
    line.verdict = verdict.verdict;
    if (verdict.verdict == qln::Verdict::match) {
        line.text = L"MATCH - " + join(matching, L", ");
    } else {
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
    const std::vector<qln::EntryVerdict> verdicts = qln::check_entries(entries, results);
    std::vector<std::wstring> parts;
    for (size_t i = 0; i < entries.size(); ++i) {
        const qln::ChecksumEntry& entry = entries[i];
        const qln::AlgorithmInfo* info = qln::find_algorithm(entry.algorithm);
        const std::wstring name = utf8_to_wide(info ? info->display_name : entry.algorithm);
        const std::wstring file = to_wide(entry.checksum_file);
        switch (verdicts[i].verdict) {
        case qln::Verdict::none:
            parts.push_back(file + L": " + name + L" not calculated");
            break;
        case qln::Verdict::match:
            line.match_ids.insert(entry.algorithm);
            parts.push_back(L"OK - " + file + L" (" + name + L") matches");
            break;
        case qln::Verdict::mismatch:
            line.mismatch_ids.insert(entry.algorithm);
            parts.push_back(L"MISMATCH - " + file + L" (" + name + L") expects " + utf8_to_wide(entry.expected));
            break;
        }
    }
    line.verdict = qln::overall_verdict(verdicts);
    line.text = L"Checksum file: " + join(parts, L"   |   ");
    return line;
}

}  // namespace qln_ui
