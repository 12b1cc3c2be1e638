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
        // A guessed entry holds when any of its algorithms gives the expected digest; it is judged
        // by the first that does, else by the first that was computed.
        EntryVerdict v;
        auto judge = [&](const std::string& algorithm) {
            size_t result = kNoResult;
            for (size_t i = 0; i < results.size(); ++i)
                if (results[i].id == algorithm) result = i;
            if (result == kNoResult) return;
            const bool holds = to_hex(results[result].digest, false) == entry.expected;
            if (v.verdict == Verdict::match) return;
            if (holds || v.result == kNoResult) {
                v.result = result;
                v.verdict = holds ? Verdict::match : Verdict::mismatch;
            }
        };
        judge(entry.algorithm);
        for (const std::string& other : entry.other_algorithms) judge(other);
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
    auto add = [&](const std::string& algorithm) {
        const AlgorithmInfo* info = find_algorithm(algorithm);
        if (info == nullptr || std::find(algorithms.begin(), algorithms.end(), info) != algorithms.end()) return;
        algorithms.push_back(info);
        added.push_back(info);
    };
    for (const ChecksumEntry& entry : entries) {
        add(entry.algorithm);
        for (const std::string& other : entry.other_algorithms) add(other);
    }
    return added;
}

}  // namespace qln
