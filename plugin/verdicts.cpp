#include "plugin/verdicts.h"

#include <algorithm>

#include "core/catalogue.h"
#include "plugin/ui_util.h"

namespace qln_ui {

namespace {

constexpr wchar_t kIdleText[] = L"Paste a known hash above to verify the file.";

std::wstring join(const std::vector<std::wstring>& parts, const wchar_t* separator) {
    std::wstring text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) text += separator;
        text += parts[i];
    }
    return text;
}

// The algorithm an entry was judged by: for one that only its hash's length suggested, the one
// that matched (or the first tried).
std::string judged_algorithm(const qln::ChecksumEntry& entry, const qln::EntryVerdict& verdict,
                             const std::vector<qln::HashEntry>& results) {
    if (verdict.result != qln::kNoResult) return results[verdict.result].id;
    return entry.candidates().empty() ? std::string() : std::string(entry.candidates().front()->id);
}

std::wstring entry_text(const qln::ChecksumEntry& entry, const qln::EntryVerdict& judged,
                        const std::vector<qln::HashEntry>& results) {
    const std::string algorithm = judged_algorithm(entry, judged, results);
    const qln::AlgorithmInfo* info = qln::find_algorithm(algorithm);
    std::wstring name = utf8_to_wide(info ? info->display_name : algorithm);
    if (entry.guessed() && judged.verdict == qln::Verdict::mismatch && entry.candidates().size() > 1)
        name += L" and " + std::to_wstring(entry.candidates().size() - 1) + L" more of its length";
    const std::wstring file = to_wide(entry.checksum_file);
    switch (judged.verdict) {
    case qln::Verdict::match: return L"OK - " + file + L" (" + name + L") matches";
    case qln::Verdict::mismatch:
        return L"MISMATCH - " + file + L" (" + name + L") expects " + utf8_to_wide(entry.hex());
    case qln::Verdict::none:
    case qln::Verdict::missing:  // a file and its results are judged here, never a file that is not there
    case qln::Verdict::error: break;
    }
    return file + L": " + name + L" not calculated";
}

}  // namespace

CompareLine judge_compare_value(std::wstring_view typed, bool has_results, bool running,
                                const std::vector<qln::HashEntry>& results) {
    CompareLine line;
    if (typed.empty() || (!has_results && !running)) {
        line.text = kIdleText;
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
        line.marks[results[i].id] = qln::Verdict::match;
        matching.push_back(utf8_to_wide(results[i].display_name));
    }
    for (size_t i : verdict.same_length) {
        line.marks[results[i].id] = qln::Verdict::mismatch;
        same_length.push_back(utf8_to_wide(results[i].display_name));
    }
    line.verdict = verdict.verdict;
    if (verdict.verdict == qln::Verdict::match) {
        line.text = L"MATCH - " + join(matching, L", ");
    } else {
        line.text = L"NO MATCH";
        if (!same_length.empty())
            line.text += L" - same length as " + join(same_length, L", ");
        else
            line.text += L" - no calculated algorithm has " + std::to_wstring(expected.size()) + L" hex characters";
    }
    return line;
}

ChecksumVerdicts judge_checksum_entries(const std::vector<qln::ChecksumEntry>& entries, bool has_results,
                                        const std::vector<qln::HashEntry>& results, size_t max_lines) {
    ChecksumVerdicts out;
    if (entries.empty() || !has_results) return out;
    const std::vector<qln::EntryVerdict> verdicts = qln::check_entries(entries, results);
    out.verdict = qln::overall_verdict(verdicts);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (verdicts[i].verdict == qln::Verdict::none) continue;
        qln::Verdict& mark = out.marks[judged_algorithm(entries[i], verdicts[i], results)];
        if (mark != qln::Verdict::mismatch) mark = verdicts[i].verdict;
    }

    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    max_lines = std::max<size_t>(max_lines, 2);
    size_t shown = entries.size();
    if (entries.size() > max_lines) {
        std::stable_partition(order.begin(), order.end(),
                              [&](size_t i) { return verdicts[i].verdict == qln::Verdict::mismatch; });
        shown = max_lines - 1;
    }
    for (size_t k = 0; k < shown; ++k) {
        const size_t i = order[k];
        out.lines.push_back({verdicts[i].verdict, L"Checksum file: " + entry_text(entries[i], verdicts[i], results)});
    }
    if (shown < entries.size()) {
        size_t counts[static_cast<int>(qln::Verdict::error) + 1] = {};
        for (size_t k = shown; k < order.size(); ++k) ++counts[static_cast<int>(verdicts[order[k]].verdict)];
        std::vector<std::wstring> parts;
        if (counts[2]) parts.push_back(std::to_wstring(counts[2]) + L" MISMATCH");
        if (counts[1]) parts.push_back(std::to_wstring(counts[1]) + L" OK");
        if (counts[0]) parts.push_back(std::to_wstring(counts[0]) + L" not calculated");
        const qln::Verdict rest = counts[2]   ? qln::Verdict::mismatch
                                  : counts[1] ? qln::Verdict::match
                                              : qln::Verdict::none;
        out.lines.push_back(
            {rest, L"and " + std::to_wstring(entries.size() - shown) + L" more checksum files: " + join(parts, L", ")});
    }
    return out;
}

std::wstring failure_counts(const qln::VerdictTally& tally) {
    std::vector<std::wstring> parts;
    if (tally.mismatched) parts.push_back(group_digits(tally.mismatched) + L" mismatched");
    if (tally.missing) parts.push_back(group_digits(tally.missing) + L" missing");
    if (tally.unreadable) parts.push_back(group_digits(tally.unreadable) + L" unreadable");
    return join(parts, L", ");
}

VerdictLine list_verdict_line(const ListCheckState& state) {
    const qln::VerdictTally& t = state.tally;
    const size_t judged = t.ok + t.failures();
    if (!state.error.empty()) return {qln::Verdict::error, L"The list could not be read: " + to_wide(state.error)};
    if (!state.read) return {qln::Verdict::none, state.running ? L"Reading the list..." : L""};
    if (state.files == 0) return {qln::Verdict::none, L"The list names no file."};
    const std::wstring files = state.files == 1 ? L"file" : L"files";
    if (t.failures() != 0) {
        std::wstring text = group_digits(t.failures()) + L" of " + group_digits(judged) + L" " +
                            (judged == 1 ? L"file" : L"files") + L" checked failed: " + failure_counts(t);
        if (judged == state.files)
            text = group_digits(t.failures()) + L" of " + group_digits(state.files) + L" " + files + L" failed: " +
                   failure_counts(t);
        return {qln::Verdict::mismatch, text};
    }
    if (state.finished && !state.cancelled && judged == state.files)
        return {qln::Verdict::match, state.files == 1 ? std::wstring(L"The file is OK")
                                                      : L"All " + group_digits(state.files) + L" files are OK"};
    if (state.running) return {qln::Verdict::none, L"Checking the files the list names..."};
    return {qln::Verdict::none, L"Not all files were checked: " + group_digits(judged) + L" of " +
                                    group_digits(state.files) + L" " + files + L" OK so far"};
}

std::wstring list_done_status(const ListCheckState& state) {
    if (!state.error.empty()) return L"Error: " + to_wide(state.error);
    const qln::VerdictTally& t = state.tally;
    const size_t judged = t.ok + t.failures();
    std::wstring text;
    if (state.cancelled)
        text = L"Cancelled after " + group_digits(judged) + L" of " + group_digits(state.files) + L" files: ";
    else
        text = group_digits(state.files) + (state.files == 1 ? L" file: " : L" files: ");
    text += group_digits(t.ok) + L" OK";
    if (t.failures() != 0) text += L", " + failure_counts(t);
    text += L", in " + utf8_to_wide(format_duration((state.elapsed_ms + 500) / 1000));
    if (state.bad_lines != 0)
        text += L"; " + group_digits(state.bad_lines) + (state.bad_lines == 1 ? L" line" : L" lines") + L" not usable";
    return text;
}

}  // namespace qln_ui
