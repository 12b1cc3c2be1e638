#include "services/verdicts.h"

#include <algorithm>

namespace qln {

std::string verdict_word(Verdict verdict) {
    switch (verdict) {
        case Verdict::match: return "OK";
        case Verdict::mismatch: return "MISMATCH";
        case Verdict::missing: return "MISSING";
        case Verdict::error: return "ERROR";
        case Verdict::none: break;
    }
    return "";
}

void VerdictTally::count(Verdict verdict) {
    switch (verdict) {
        case Verdict::match: ++ok; break;
        case Verdict::mismatch: ++mismatched; break;
        case Verdict::missing: ++missing; break;
        case Verdict::error: ++unreadable; break;
        case Verdict::none: ++unchecked; break;
    }
}

CompareVerdict compare_with_results(const std::vector<HashEntry>& results, std::string_view expected_hex,
                                    std::string_view base64, CompareScope scope, const AlgorithmInfo* judged_by) {
    CompareVerdict v;
    if (expected_hex.empty() && base64.empty()) return v;
    for (size_t i = 0; i < results.size(); ++i) {
        const HashEntry& e = results[i];
        if (scope == CompareScope::hmac_only && !is_hmac_result(e.id)) continue;
        if (judged_by != nullptr && result_algorithm(e.id) != judged_by->id) continue;
        const std::string hex = to_hex(e.digest, false);
        if ((!expected_hex.empty() && hex == expected_hex) || (!base64.empty() && to_base64(e.digest) == base64))
            v.matching.push_back(i);
        else if (!expected_hex.empty() && hex.size() == expected_hex.size())
            v.same_length.push_back(i);
    }
    v.verdict = v.matching.empty() ? Verdict::mismatch : Verdict::match;
    if (!v.matching.empty()) v.same_length.clear();
    return v;
}

EntryVerdict judge_expected(const ExpectedHash& expected, const std::vector<HashEntry>& results,
                            Uncomputed uncomputed) {
    EntryVerdict v;
    for (const AlgorithmInfo* candidate : expected.candidates()) {
        size_t result = kNoResult;
        for (size_t i = 0; i < results.size(); ++i)
            if (results[i].id == candidate->id) result = i;
        if (result == kNoResult) continue;
        const bool holds = results[result].digest == expected.expected;
        if (holds || v.result == kNoResult) {
            v.result = result;
            v.verdict = holds ? Verdict::match : Verdict::mismatch;
        }
        if (holds) break;
    }
    if (v.verdict == Verdict::none && uncomputed == Uncomputed::mismatch) v.verdict = Verdict::mismatch;
    return v;
}

std::vector<EntryVerdict> check_entries(const std::vector<ChecksumEntry>& entries,
                                        const std::vector<HashEntry>& results, Uncomputed uncomputed) {
    std::vector<EntryVerdict> verdicts;
    verdicts.reserve(entries.size());
    for (const ChecksumEntry& entry : entries) verdicts.push_back(judge_expected(entry, results, uncomputed));
    return verdicts;
}

std::string guess_note(const ExpectedHash& expected, Verdict verdict, std::string_view judged_by) {
    if (!expected.guessed()) return {};
    if (verdict == Verdict::match) return std::string(judged_by);
    if (verdict != Verdict::mismatch) return {};
    std::string tried = "tried ";
    for (const AlgorithmInfo* info : expected.candidates()) tried.append(info->id).append(", ");
    tried.resize(tried.size() - 2);
    return tried;
}

Verdict overall_verdict(const std::vector<EntryVerdict>& verdicts) {
    if (verdicts.empty()) return Verdict::none;
    for (const EntryVerdict& v : verdicts)
        if (v.verdict == Verdict::mismatch) return Verdict::mismatch;
    return Verdict::match;
}

std::vector<const AlgorithmInfo*> add_entry_algorithms(std::vector<const AlgorithmInfo*>& algorithms,
                                                       const std::vector<ChecksumEntry>& entries) {
    std::vector<const AlgorithmInfo*> added;
    for (const ChecksumEntry& entry : entries) {
        for (const AlgorithmInfo* info : entry.candidates()) {
            if (std::find(algorithms.begin(), algorithms.end(), info) != algorithms.end()) continue;
            algorithms.push_back(info);
            added.push_back(info);
        }
    }
    return added;
}

}  // namespace qln
