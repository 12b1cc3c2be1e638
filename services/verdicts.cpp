#include "services/verdicts.h"

#include <algorithm>

namespace qln {

CompareVerdict compare_with_results(const std::vector<HashEntry>& results, std::string_view expected_hex,
                                    std::string_view base64, CompareScope scope) {
    CompareVerdict v;
    if (expected_hex.empty() && base64.empty()) return v;
    for (size_t i = 0; i < results.size(); ++i) {
        const HashEntry& e = results[i];
        if (scope == CompareScope::hmac_only && !is_hmac_result(e.id)) continue;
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

std::vector<EntryVerdict> check_entries(const std::vector<ChecksumEntry>& entries,
                                        const std::vector<HashEntry>& results) {
    std::vector<EntryVerdict> verdicts;
    verdicts.reserve(entries.size());
    for (const ChecksumEntry& entry : entries) {
        EntryVerdict v;
        for (size_t i = 0; i < results.size(); ++i)
            if (results[i].id == entry.algorithm) v.result = i;
        if (v.result != kNoResult)
            v.verdict = to_hex(results[v.result].digest, false) == entry.expected ? Verdict::match : Verdict::mismatch;
        verdicts.push_back(v);
    }
    return verdicts;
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
        const AlgorithmInfo* info = find_algorithm(entry.algorithm);
        if (info == nullptr || std::find(algorithms.begin(), algorithms.end(), info) != algorithms.end()) continue;
        algorithms.push_back(info);
        added.push_back(info);
    }
    return added;
}

}  // namespace qln
