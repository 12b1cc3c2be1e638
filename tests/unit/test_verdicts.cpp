// Verdicts of a compare value and of checksum entries against a file's results.
#include <gtest/gtest.h>

#include "services/verdicts.h"

namespace qln {
namespace {

std::vector<uint8_t> bytes_of(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Results of "abc" with HMAC under the key "key": MD5, SHA-1, then HMAC-MD5.
const std::string kMd5 = "900150983cd24fb0d6963f7d28e17f72";
const std::string kSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
const std::string kHmacMd5 = "d2fe98063f876b03193afb49b4979591";

std::vector<HashEntry> results() {
    return {{"md5", "MD5", bytes_of(kMd5)},
            {"sha1", "SHA1 160", bytes_of(kSha1)},
            {"hmac:md5", "HMAC-MD5", bytes_of(kHmacMd5)}};
}

TEST(CompareVerdict, EveryResultOrHmacOnly) {
    const std::string sha1_base64 = to_base64(bytes_of(kSha1));
    std::string sha1_base64_other_case = sha1_base64;
    sha1_base64_other_case[0] = static_cast<char>(sha1_base64_other_case[0] ^ 0x20);
    const std::string unknown32(32, 'e');
    struct Case {
        const char* what;
        std::string hex, base64;
        CompareScope scope;
        Verdict verdict;
        std::vector<size_t> matching, same_length;
    } cases[] = {
        {"plain digest", kMd5, "", CompareScope::every_result, Verdict::match, {0}, {}},
        {"HMAC digest", kHmacMd5, "", CompareScope::every_result, Verdict::match, {2}, {}},
        // With a key, the plain digest (computable without it) must not pass.
        {"plain digest, key given", kMd5, "", CompareScope::hmac_only, Verdict::mismatch, {}, {2}},
        {"HMAC digest, key given", kHmacMd5, "", CompareScope::hmac_only, Verdict::match, {2}, {}},
        {"SHA-1, key given", kSha1, "", CompareScope::hmac_only, Verdict::mismatch, {}, {}},
        {"unknown, same length", unknown32, "", CompareScope::every_result, Verdict::mismatch, {}, {0, 2}},
        {"unknown, other length", "abcdef0123", "", CompareScope::every_result, Verdict::mismatch, {}, {}},
        {"Base64 as pasted", "", sha1_base64, CompareScope::every_result, Verdict::match, {1}, {}},
        {"Base64, one letter's case",
         "",
         sha1_base64_other_case,
         CompareScope::every_result,
         Verdict::mismatch,
         {},
         {}},
        {"Base64, key given", "", sha1_base64, CompareScope::hmac_only, Verdict::mismatch, {}, {}},
        {"nothing to compare", "", "", CompareScope::every_result, Verdict::none, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompareVerdict v = compare_with_results(results(), c.hex, c.base64, c.scope);
        EXPECT_EQ(v.verdict, c.verdict);
        EXPECT_EQ(v.matching, c.matching);
        EXPECT_EQ(v.same_length, c.same_length);
    }
    EXPECT_EQ(static_cast<int>(Verdict::none), 0);  // the viewer's stored states
    EXPECT_EQ(static_cast<int>(Verdict::match), 1);
    EXPECT_EQ(static_cast<int>(Verdict::mismatch), 2);
}

// An entry of `file` expecting `expected` (hexadecimal) under the catalogue row `algorithm`; with
// an id the catalogue does not know, only the hash's length suggests its algorithms.
ChecksumEntry entry(const std::u16string& file, const std::string& algorithm, const std::string& expected) {
    ChecksumEntry e;
    e.checksum_file = file;
    e.algorithm = find_algorithm(algorithm);
    e.expected = bytes_of(expected);
    return e;
}

TEST(EntryVerdicts, MatchMismatchAndNotCalculated) {
    const std::vector<ChecksumEntry> entries = {
        entry(u"abc.md5", "md5", kMd5), entry(u"abc.sha1", "sha1", std::string(40, '0')),
        entry(u"SHA256SUMS", "sha2-256", std::string(64, '1')),
        entry(u"hmac.md5", "md5", kHmacMd5),  // the HMAC result never answers for a plain entry
    };
    std::vector<EntryVerdict> v = check_entries(entries, results());
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].verdict, Verdict::match);
    EXPECT_EQ(v[0].result, 0u);
    EXPECT_EQ(v[1].verdict, Verdict::mismatch);
    EXPECT_EQ(v[1].result, 1u);
    EXPECT_EQ(v[2].verdict, Verdict::none);
    EXPECT_EQ(v[2].result, kNoResult);
    EXPECT_EQ(v[3].verdict, Verdict::mismatch);
    EXPECT_EQ(v[3].result, 0u);

    EXPECT_EQ(overall_verdict(v), Verdict::mismatch);
    EXPECT_EQ(overall_verdict({v[0], v[2]}), Verdict::match);
    EXPECT_EQ(overall_verdict({v[2]}), Verdict::match);
    EXPECT_EQ(overall_verdict({}), Verdict::none);

    // Where a check must come to a verdict, an entry nothing could judge did not confirm its file.
    v = check_entries(entries, results(), Uncomputed::mismatch);
    EXPECT_EQ(v[2].verdict, Verdict::mismatch);
    EXPECT_EQ(v[2].result, kNoResult);
    EXPECT_EQ(v[0].verdict, Verdict::match);
}

// An entry whose algorithm only its hash's length suggested holds when any of its algorithms gives
// the listed digest, and is judged by the one that does.
TEST(EntryVerdicts, AGuessedEntryHoldsWhenAnyOfItsAlgorithmsMatches) {
    // 32 digits are tried as md5, md4, ed2k and xxh3-128; 40 as sha1 and ripemd-160.
    auto guessed = [](const std::string& expected) { return entry(u"checksums.txt", "", expected); };
    const std::vector<EntryVerdict> v =
        check_entries({guessed(kMd5), guessed(kSha1), guessed(std::string(32, 'e'))}, results());
    EXPECT_EQ(v[0].verdict, Verdict::match);
    EXPECT_EQ(v[0].result, 0u);  // md5, the one that matched
    EXPECT_EQ(v[1].verdict, Verdict::match);
    EXPECT_EQ(v[1].result, 1u);
    EXPECT_EQ(v[2].verdict, Verdict::mismatch);
    EXPECT_EQ(v[2].result, 0u);  // md5, the first computed of those tried
    // The first computed of those tried judges a mismatch, also when the first tried has no result.
    const std::vector<HashEntry> no_md5 = {{"sha1", "SHA1 160", bytes_of(kSha1)},
                                           {"md4", "MD4", bytes_of(std::string(32, '0'))}};
    const EntryVerdict judged = check_entries({guessed(std::string(32, 'e'))}, no_md5).front();
    EXPECT_EQ(judged.verdict, Verdict::mismatch);
    EXPECT_EQ(judged.result, 1u);

    std::vector<const AlgorithmInfo*> algorithms = {find_algorithm("md5")};
    EXPECT_EQ(
        add_entry_algorithms(algorithms, {guessed(kMd5)}),
        (std::vector<const AlgorithmInfo*>{find_algorithm("md4"), find_algorithm("ed2k"), find_algorithm("xxh3-128")}));
}

// A guess is explained by the algorithm that matched, or by every one tried; a fixed algorithm,
// and a verdict that is neither, need no word.
TEST(EntryVerdicts, AGuessIsExplainedOnce) {
    const ChecksumEntry sha1_length = entry(u"checksums.txt", "", kSha1);
    EXPECT_EQ(guess_note(sha1_length, Verdict::match, "sha1"), "sha1");
    EXPECT_EQ(guess_note(sha1_length, Verdict::mismatch, "sha1"), "tried sha1, ripemd-160");
    EXPECT_EQ(guess_note(sha1_length, Verdict::missing, ""), "");
    EXPECT_EQ(guess_note(entry(u"a.sha1", "sha1", kSha1), Verdict::mismatch, "sha1"), "");
}

TEST(EntryVerdicts, AlgorithmsTheEntriesNeedAreAddedOnce) {
    std::vector<const AlgorithmInfo*> algorithms = {find_algorithm("crc32b"), find_algorithm("md5")};
    const std::vector<ChecksumEntry> entries = {
        entry(u"a", "sha3-256", "00"), entry(u"b", "md5", "00"),    entry(u"c", "blake3", "00"),
        entry(u"d", "sha3-256", "00"), entry(u"e", "nosuch", "00"),
    };
    std::vector<const AlgorithmInfo*> added = add_entry_algorithms(algorithms, entries);
    EXPECT_EQ(added, (std::vector<const AlgorithmInfo*>{find_algorithm("sha3-256"), find_algorithm("blake3")}));
    EXPECT_EQ(algorithms, (std::vector<const AlgorithmInfo*>{find_algorithm("crc32b"), find_algorithm("md5"),
                                                             find_algorithm("sha3-256"), find_algorithm("blake3")}));
}

}  // namespace
}  // namespace qln
