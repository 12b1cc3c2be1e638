// The checks both front ends make once a file is hashed: an expected value a user gave against the
// results, and the checksum entries found beside the file against them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "services/checksum_files.h"
#include "services/file_hashing.h"

namespace qln {

// The outcome of a check. The first three are the states the viewer keeps, by these numbers; a
// check of a listed file may also find it missing, or not readable.
enum class Verdict : int {
    none = 0,  // nothing to judge
    match = 1,
    mismatch = 2,
    missing = 3,  // the file to judge is not there
    error = 4,    // the file to judge could not be read
};

// The word a verdict line starts with: OK, MISMATCH, MISSING or ERROR; empty for none.
std::string verdict_word(Verdict verdict);

// The verdicts of files counted: of one list, of a run, of the viewer's check.
struct VerdictTally {
    size_t ok = 0, mismatched = 0, missing = 0, unreadable = 0;
    size_t unchecked = 0;  // none: a cancelled check did not come to the file
    void count(Verdict verdict);
    size_t failures() const { return mismatched + missing + unreadable; }
    size_t checked() const { return ok + failures(); }   // given a verdict
    size_t verified() const { return ok + mismatched; }  // read and compared
};

// Which results an expected value may match.
enum class CompareScope {
    every_result,  // plain and HMAC results alike (the viewer's compare box, where HMAC is a standing setting)
    hmac_only,     // only HMAC results: a key was given to check authenticity, and a plain digest,
                   // which anyone can compute without the key, must not pass for it
};

struct CompareVerdict {
    Verdict verdict = Verdict::none;
    std::vector<size_t> matching;     // positions of the matching results, in result order
    std::vector<size_t> same_length;  // when nothing matched: results in scope whose hexadecimal text
                                      // has the expected length, in result order
};

// Judges `results` against an expected value: `expected_hex` is its lower-case hexadecimal reading
// (normalize_expected_hash; may be empty) and `base64`, when not empty, the text as pasted, matched
// exactly against each digest's Base64 form. A result in `scope` matches when either form is its
// own; where the value names its algorithm (`judged_by`), only that algorithm's results are in
// scope. none when both forms are empty; otherwise match or mismatch.
CompareVerdict compare_with_results(const std::vector<HashEntry>& results, std::string_view expected_hex,
                                    std::string_view base64, CompareScope scope,
                                    const AlgorithmInfo* judged_by = nullptr);

inline constexpr size_t kNoResult = static_cast<size_t>(-1);

struct EntryVerdict {
    Verdict verdict = Verdict::none;  // none: no result carries the entry's algorithm
    size_t result = kNoResult;        // position of the result the entry was judged by
};

// What an expected hash comes to when no result carries any of its algorithms.
enum class Uncomputed {
    not_calculated,  // none: it neither confirms nor refutes the file (the viewer's checksum line)
    mismatch,        // mismatch: a file that nothing confirmed did not match (qln, a listed file)
};

// Judges an expected hash by the results: the last plain result whose id is one of its candidates
// is compared with its digest. A guessed one holds when the result of any of its candidates does,
// and is judged by the first that does, else by the first that was computed.
EntryVerdict judge_expected(const ExpectedHash& expected, const std::vector<HashEntry>& results, Uncomputed uncomputed);

// One verdict per checksum entry, in entry order (judge_expected).
std::vector<EntryVerdict> check_entries(const std::vector<ChecksumEntry>& entries,
                                        const std::vector<HashEntry>& results,
                                        Uncomputed uncomputed = Uncomputed::not_calculated);

// How a verdict on a guessed expected hash explains the guess: the algorithm that matched (`judged_by`,
// "blake3"), or for a mismatch those tried ("tried sha2-256, blake3, sha3-256, blake2s-256, sm3");
// empty for a fixed algorithm and for any other verdict.
std::string guess_note(const ExpectedHash& expected, Verdict verdict, std::string_view judged_by);

// The entries' verdicts taken together: none without entries, mismatch when any mismatched,
// otherwise match (an entry whose algorithm was not computed neither confirms nor refutes).
Verdict overall_verdict(const std::vector<EntryVerdict>& verdicts);

// Appends to `algorithms` every candidate of the entries that it does not hold yet, in entry order,
// so that each entry can be judged. Returns the ones it added.
std::vector<const AlgorithmInfo*> add_entry_algorithms(std::vector<const AlgorithmInfo*>& algorithms,
                                                       const std::vector<ChecksumEntry>& entries);

}  // namespace qln
