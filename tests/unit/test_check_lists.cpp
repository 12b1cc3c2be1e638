// Checksum lists read for verification: line forms, encodings, and which algorithm judges a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "services/check_lists.h"

namespace qln {
namespace {

using namespace std::string_literals;

// Runs the checksum-list parser on byte strings held in memory and compares what it returns with
// expected values. Most of the ground is covered by one table: a single loop hands each row's
// bytes, list name and optional chosen algorithm to parse_check_list, then checks the refused-line
// count and the accepted lines in order. Parsed lines are resolved through the list they came
// from, which has to stay alive while they are read. Separate tests cover the escape flag, names
// that are raw bytes, and the algorithm a list's name implies.
const std::string kMd5 = "d41d8cd98f00b204e9800998ecf8427e";
const std::string kCrc = "3610a686";
// 64 digits fit both SHA-256 and BLAKE3, so rows using this value can show whether the list's
// name, the chosen algorithm or the length decided.
const std::string kSha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string kSha256Upper = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
const std::string k128(128, 'a');

// Takes ASCII only: each char becomes one little-endian unit after the FF FE mark, so "a" gives FF
// FE 61 00. The bytes of a multi-byte UTF-8 character would each turn into a character of their
// own.
std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    // The zero is added as a char; the string literal "\0" would append nothing.
    for (char c : ascii) out += std::string(1, c) + '\0';
    return out;
}

struct Expected {
    std::string name;  // UTF-8
    std::string algorithm;
    // Lower case, even where the row's bytes spell the hash in upper case.
    std::string hash;
};

struct Case {
    const char* what;
    // Part of the input, not a label: a 64-digit hash is good in "SHA256SUMS" but a bad line in
    // "x.md5".
    std::u16string list_name;
    std::string bytes;
    const char* chosen;  // the one algorithm given with -a, or null
    std::vector<Expected> lines;
    // Comments and blank lines do not count here, but a stray half character at the end of UTF-16
    // text does.
    size_t bad_lines;
};

// The rows pin an order of precedence: tag, list name, chosen algorithm, hash length. With
// "blake3" chosen, a 64-digit line is sha2-256 in "SHA256SUMS" but blake3 in "hashes"; with
// nothing chosen, "hashes" gives sha2-256. Length is the last resort, not a fallback after a
// misfit: 32 digits with "sha2-256" chosen make a bad line, not an MD5 one.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        // clang-format off
        {"GNU text and binary mode", u"SHA256SUMS", kSha256 + "  a.txt\n" + kSha256 + " *b c.txt\n", nullptr,
         {{"a.txt", "sha2-256", kSha256}, {"b c.txt", "sha2-256", kSha256}}, 0},
        {"hash upper case is read lower case", u"list", kSha256Upper + "  a\n", nullptr, {{"a", "sha2-256", kSha256}}, 0},
        {"CRLF, UTF-8 signature, comments and blank lines", u"x.md5",
         "\xEF\xBB\xBF# made by hand\r\n; note\r\n\r\n   \r\n" + kMd5 + " *a\r\n", nullptr, {{"a", "md5", kMd5}}, 0},
        {"the tag wins over the list's name", u"MD5SUMS", "SHA256 (x) = " + kSha256 + "\n", nullptr,
         {{"x", "sha2-256", kSha256}}, 0},
        {"BLAKE2b and CRC32 tags", u"CHECKSUMS", "BLAKE2b (x) = " + k128 + "\nCRC32 (y) = " + kCrc + "\n", nullptr,
         {{"x", "blake2b-512", k128}, {"y", "crc32b", kCrc}}, 0},
        {"a tag we do not know is a bad line", u"SHA256SUMS", "SHA512/256 (x) = " + kSha256 + "\n", nullptr, {}, 1},
        {".b3 lists hold BLAKE3, not SHA-256", u"release.B3", kSha256 + "  x\n", nullptr, {{"x", "blake3", kSha256}}, 0},
        {"b2sum's list name", u"b2sums.TXT", k128 + "  x\n", nullptr, {{"x", "blake2b-512", k128}}, 0},
        {".b2 extension", u"x.b2", k128 + "  x\n", nullptr, {{"x", "blake2b-512", k128}}, 0},
        {"B3SUMS", u"B3SUMS", kSha256 + "  x\n", nullptr, {{"x", "blake3", kSha256}}, 0},
        {"the chosen algorithm decides a line nothing else decides", u"hashes", kSha256 + "  x\n", "blake3",
         {{"x", "blake3", kSha256}}, 0},
        {"the list's name wins over the chosen algorithm", u"SHA256SUMS", kSha256 + "  x\n", "blake3",
         {{"x", "sha2-256", kSha256}}, 0},
        {"without any rule, the hash's length", u"hashes", kMd5 + "  x\n" + kSha256 + "  y\n", nullptr,
         {{"x", "md5", kMd5}, {"y", "sha2-256", kSha256}}, 0},
        {"a length that does not fit the list's algorithm", u"x.md5", kSha256 + "  x\n" + kMd5 + "  y\n", nullptr,
         {{"y", "md5", kMd5}}, 1},
        {"a length that fits nothing", u"hashes", std::string(30, 'a') + "  x\n", nullptr, {}, 1},
        {"a length that does not fit the chosen algorithm", u"hashes", kMd5 + "  x\n", "sha2-256", {}, 1},
        {"a bare hash names no file", u"SHA256SUMS", kSha256 + "\n" + kSha256 + "   \n", nullptr, {}, 2},
        {"garbage lines are counted", u"SHA256SUMS", "not a hash line\n\x01\x02\x03\n" + kSha256 + "  ok\n", nullptr,
         {{"ok", "sha2-256", kSha256}}, 2},
        {"SFV: name, blanks, CRC", u"disc.SFV", "; generated\nname with blanks.bin 3610A686\n", nullptr,
         {{"name with blanks.bin", "crc32b", kCrc}}, 0},
        {"SFV with a hash too long", u"disc.sfv", "x.bin " + kMd5 + "\n", nullptr, {}, 1},
        {"GNU escaped name", u"SHA256SUMS", "\\" + kSha256 + "  back\\\\slash\\nfeed\n", nullptr,
         {{"back\\slash\nfeed", "sha2-256", kSha256}}, 0},
        {"an unknown escape is a bad line", u"SHA256SUMS", "\\" + kSha256 + "  a\\tb\n", nullptr, {}, 1},
        {"a name holding NUL is a bad line", u"SHA256SUMS", kSha256 + "  a\0b\n"s, nullptr, {}, 1},
        {"UTF-16 with CRLF", u"SHA256SUMS", utf16le(kSha256 + "  a\r\n" + kSha256 + "  b\r\n"), nullptr,
         {{"a", "sha2-256", kSha256}, {"b", "sha2-256", kSha256}}, 0},
        {"UTF-16 with an odd last byte", u"SHA256SUMS", utf16le(kSha256 + "  a\n") + "x", nullptr,
         {{"a", "sha2-256", kSha256}}, 1},
        // clang-format on
        {"only a UTF-16 mark and half a character", u"SHA256SUMS", "\xFF\xFE\x41", nullptr, {}, 1},
        {"empty list", u"SHA256SUMS", "", nullptr, {}, 0},
        {"lines keep their order, last line without a line end",
         u"hashes",
         kSha256 + "  z\n" + kMd5 + "  a\nMD5 (m) = " + kMd5,
         nullptr,
         {{"z", "sha2-256", kSha256}, {"a", "md5", kMd5}, {"m", "md5", kMd5}},
         0},
    };
    return all;
}

TEST(CheckLists, ParsesEveryLineFormAndPicksTheAlgorithm) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const AlgorithmInfo* chosen = c.chosen != nullptr ? find_algorithm(c.chosen) : nullptr;
        // An id missing from the catalogue would otherwise pass null, and the row would silently
        // run as if no algorithm had been chosen.
        ASSERT_TRUE(c.chosen == nullptr || chosen != nullptr);
        const CheckList list = parse_check_list(c.bytes, c.list_name, chosen);
        EXPECT_EQ(list.bad_lines, c.bad_lines);
        // Must be fatal, since the loop below indexes list.lines by the expected count.
        ASSERT_EQ(list.lines.size(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(utf16_to_utf8(list.name_of(list.lines[i])), c.lines[i].name) << i;
            EXPECT_EQ(list.algorithm_of(list.lines[i]).id, c.lines[i].algorithm) << i;
            EXPECT_EQ(list.hash_of(list.lines[i]), c.lines[i].hash) << i;
        }
    }
}

TEST(CheckLists, EscapedLinesAreMarked) {
    // After C++ escaping, the first line is a backslash, the hash and a\\b; the second has no
    // leading backslash and holds a\b. Both therefore name a\b, and only the leading backslash
    // sets the flag.
    const CheckList list = parse_check_list("\\" + kMd5 + "  a\\\\b\n" + kMd5 + "  a\\b\n", u"MD5SUMS", nullptr);
    ASSERT_EQ(list.lines.size(), 2u);
    EXPECT_TRUE(list.lines[0].escaped);
    EXPECT_FALSE(list.lines[1].escaped);
    EXPECT_EQ(list.name_of(list.lines[0]), list.name_of(list.lines[1]));
}

// Where names are bytes, a list that is not UTF-8 names files by those bytes.
TEST(CheckLists, NamesThatAreNotUtf8KeepTheirBytes) {
    if (path_separator() == u'\\') GTEST_SKIP() << "names are UTF-16 here";
    // E9 opens a multi-byte UTF-8 sequence that "." cannot continue, so the list is not valid
    // UTF-8.
    const CheckList list = parse_check_list(kMd5 + "  caf\xE9.txt\n", u"MD5SUMS", nullptr);
    ASSERT_EQ(list.lines.size(), 1u);
    // Encoding back has to restore the single byte E9; its UTF-8 form, C3 A9, would name another
    // file.
    EXPECT_EQ(encode_native_name(list.name_of(list.lines[0])), "caf\xE9.txt");
}

TEST(CheckLists, AlgorithmOfAListsName) {
    // An empty id means the name settles nothing. Case is ignored and ".txt" may follow a sums
    // name, but a further ending such as ".asc" or ".txt.bak" breaks the match.
    const std::pair<std::u16string, std::string> rows[] = {
        // clang-format off
        {u"SHA256SUMS", "sha2-256"},    {u"sha1sums.txt", "sha1"},     {u"Md5Sums", "md5"},
        {u"SHA512SUMS.TXT", "sha2-512"}, {u"B2SUMS", "blake2b-512"},   {u"b3sums.txt", "blake3"},
        {u"x.sha256", "sha2-256"},       {u"x.MD5", "md5"},             {u"x.sfv", "crc32b"},
        {u"x.b3", "blake3"},             {u"x.B2", "blake2b-512"},      {u"CHECKSUMS", ""},
        {u"SHA256SUMS.asc", ""},         {u"notes.txt", ""},            {u"", ""},
        // clang-format on
        {u"sha256sums.txt.bak", ""},
    };
    for (const auto& [name, algorithm] : rows)
        EXPECT_EQ(algorithm_for_list_name(name), algorithm) << utf16_to_utf8(name);
}

}  // namespace
}  // namespace qln
