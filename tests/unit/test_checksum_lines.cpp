// Checksum lines: every form the peer tools write, the algorithm that judges a line, the text of a
// list, where a listed name is looked for, and the lines qln writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "services/checksum_lines.h"
#include "test_helpers.h"

namespace qln {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::u16string w(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

const std::string kMd5 = "d41d8cd98f00b204e9800998ecf8427e";
const std::string kCrc = "3610a686";
const std::string kSha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string kSha256Upper = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
const std::string kSha256Base64 = "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=";
const std::string kXxh64 = "ef46db3751d8e999";
const std::string kXxh3 = "2d06800538d394c2";                    // xxhsum -H3 of nothing
const std::string kXxh128 = "99aa06d3014798d86001c324468d497f";  // xxhsum -H2 of nothing
const std::string k128(128, 'a');
const std::string k48(48, 'b');

std::string utf16(const std::string& ascii, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) out += big_endian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    return out;
}

// One line, as a list of that name reads it. "" for a guessed algorithm.
struct LineCase {
    std::u16string line;
    const char16_t* list;
    LineKind kind;
    std::u16string name = u"";
    std::string hex = "";
    std::string algorithm = "";
    bool escaped = false;
};

TEST(ChecksumLine, FormsAndNearMisses) {
    const std::u16string md5 = w(kMd5), sha = w(kSha256);
    const char16_t* any = u"hashes";
    const char16_t* sfv = u"x.sfv";
    const LineKind ok = LineKind::usable, bad = LineKind::malformed, none = LineKind::blank;
    const LineCase cases[] = {
        // hash first: after the hash one blank and a mode character; the rest is the name, whole
        {md5 + u"  image.iso", any, ok, u"image.iso", kMd5},
        {u"D41D8CD98F00B204E9800998ECF8427E *image.iso", any, ok, u"image.iso", kMd5},
        {md5 + u"  *notes", any, ok, u"*notes", kMd5},
        {md5 + u"   lead and trail  ", any, ok, u" lead and trail  ", kMd5},
        {md5 + u"  sub dir/my image.iso  ", any, ok, u"sub dir/my image.iso  ", kMd5},
        {md5 + u"  a\rb", any, ok, u"a\rb", kMd5},
        {md5 + u"\timage.iso", any, ok, u"image.iso", kMd5},  // one blank: BSD md5 -r, rhash
        {u"1234abcd image.iso", any, ok, u"image.iso", "1234abcd"},
        {u"\u3000" + md5 + u"  image.iso\u00A0", any, ok, u"image.iso\u00A0", kMd5},
        {md5, any, ok, u"", kMd5},  // a bare hash
        {md5 + u" *", any, ok, u"", kMd5},
        {sha + u"  x", u"SHA256SUMS", ok, u"x", kSha256, "sha2-256"},
        {w(kSha256Upper) + u"  x", u"release.B3", ok, u"x", kSha256, "blake3"},
        {w(kSha256Base64) + u" *x", u"SHA256SUMS", ok, u"x", kSha256, "sha2-256"},  // qln -b -f sum
        {w(kSha256Base64) + u" *x", any, bad},  // Base64 only where the algorithm is known
        {w(kXxh64) + u"  x", u"x.xxh64", ok, u"x", kXxh64, "xxh64"},
        {w(kXxh64) + u"  x", any, ok, u"x", kXxh64},
        // xxhsum 0.8.3 -H3 writes "XXH3_" before the hash, so that it is not read as XXH64
        {u"XXH3_" + w(kXxh3) + u"  x", any, ok, u"x", kXxh3, "xxh3-64"},
        {u"xxh3_" + w(kXxh3) + u" *x", u"x.xxh64", ok, u"x", kXxh3, "xxh3-64"},
        {u"XXH3_" + md5 + u"  x", any, bad},
        {u"XXH3_  x", any, bad},
        {w(kXxh3) + u"  x", u"x.xxh3", ok, u"x", kXxh3, "xxh3-64"},
        {w(kXxh128) + u"  x", u"x.xxh128", ok, u"x", kXxh128, "xxh3-128"},
        {w(kXxh128) + u"  x", any, ok, u"x", kXxh128},
        {w(k48) + u"  x", any, ok, u"x", k48},  // rhash --tiger
        {md5 + u"  x", u"SHA256SUMS", bad},     // a length that does not fit the list's algorithm
        {std::u16string(30, u'a') + u"  x", any, bad},
        // tagged: BSD, openssl; the name runs from the first "(" to the last ")"
        {u"SHA256 (image.iso) = " + sha, any, ok, u"image.iso", kSha256, "sha2-256"},
        {u"SHA-256 (image.iso) = " + sha, sfv, ok, u"image.iso", kSha256, "sha2-256"},
        {u"SHA3-256 (image.iso) = " + sha, any, ok, u"image.iso", kSha256, "sha3-256"},
        {u"MD5   (image.iso) = " + md5, any, ok, u"image.iso", kMd5, "md5"},  // rhash --bsd pads the tag
        {u"SHA2-256(a.txt)= " + sha, any, ok, u"a.txt", kSha256, "sha2-256"},
        {u"XXH3 (a.txt) = " + w(kXxh3), u"x.xxh64", ok, u"a.txt", kXxh3, "xxh3-64"},  // xxhsum 0.8.1 -H3
        {u"XXH128 (a.txt) = " + w(kXxh128), any, ok, u"a.txt", kXxh128, "xxh3-128"},
        {u"MD5 (a (1) ) = b.iso) = " + md5, any, ok, u"a (1) ) = b.iso", kMd5, "md5"},
        {u"MD5 ( spaced ) =  " + md5 + u"  ", any, ok, u" spaced ", kMd5, "md5"},
        {u"CRC32 (image.iso) = 1234abcd", sfv, ok, u"image.iso", "1234abcd", "crc32b"},
        {u"SHA256 (x) = " + w(kSha256Base64), any, ok, u"x", kSha256, "sha2-256"},
        {u"SHA256 (x) = " + md5, u"MD5SUMS", bad},  // the tag decides, and the length does not fit it
        {u"BLAKE2b-256 (x) = " + sha, any, LineKind::unknown_algorithm, u"x", kSha256},
        {md5 + u" *Movie (2019) = Final.mkv", any, ok, u"Movie (2019) = Final.mkv", kMd5},
        // GNU's escaped form
        {u"\\" + md5 + u"  back\\\\slash.txt", any, ok, u"back\\slash.txt", kMd5, "", true},
        {u"\\" + md5 + u" *two\\nlines\\r", any, ok, u"two\nlines\r", kMd5, "", true},
        {u"\\SHA256 (a\\nb) = " + sha, any, ok, u"a\nb", kSha256, "sha2-256", true},
        {u"\\" + md5 + u"  bad\\tescape", any, bad},
        {u"\\" + md5 + u"  trailing\\", any, bad},
        // SFV: the last blank separates; first in ".sfv" lists, elsewhere when nothing else fits
        {u"image.iso 1234ABCD", sfv, ok, u"image.iso", "1234abcd", "crc32b"},
        {u"my image.iso\t1234abcd", sfv, ok, u"my image.iso", "1234abcd", "crc32b"},
        {u"\\dir\\image.iso 1234abcd", sfv, ok, u"\\dir\\image.iso", "1234abcd", "crc32b"},
        {u"name  1234abcd", sfv, ok, u"name ", "1234abcd", "crc32b"},
        {u"a.txt 1234abcd", any, ok, u"a.txt", "1234abcd"},  // rhash's default output
        {u"1234abcd image.iso", sfv, ok, u"image.iso", "1234abcd", "crc32b"},
        {u"image.iso 1234abc", sfv, bad},
        {u"image.iso 1234abcde", sfv, bad},
        // comments, blank lines and near misses
        {u"; image.iso 1234abcd", sfv, none},
        {u"# " + md5 + u"  image.iso", any, none},
        {u"   ; " + md5, any, none},
        {u"", any, none},
        {u" \t\v\f ", sfv, none},
        {u"MD5 (image.iso) = " + md5 + u"g", any, bad},
        {md5.substr(1) + u"z  image.iso", any, bad},
        {u"0x" + md5 + u"  image.iso", any, bad},
        {u"\uFF44\uFF14" + md5.substr(2) + u"  image.iso", any, bad},  // full-width digits
        {md5 + u"\u00A0image.iso", any, bad},                          // only blank and tab separate
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const LineCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << display_utf8(c.line) << " in "
                                        << utf16_to_utf8(c.list));
        ChecksumLineParser parser(list_rules(c.list));
        ChecksumLine out;
        out.name = u"stale";
        ASSERT_EQ(parser.parse(c.line, out), c.kind);
        if (c.kind != ok && c.kind != LineKind::unknown_algorithm) continue;
        EXPECT_EQ(out.name, c.name);
        EXPECT_EQ(out.hex(), c.hex);
        EXPECT_EQ(out.algorithm ? out.algorithm->id : "", c.algorithm);
        EXPECT_EQ(out.escaped, c.escaped);
    }
}

// A list keeps the spacing its first line used, as sha256sum -c does.
TEST(ChecksumLine, AListKeepsItsSpacing) {
    ChecksumLineParser one_blank(list_rules(u"MD5SUMS"));
    ChecksumLine out;
    ASSERT_EQ(one_blank.parse(w(kMd5) + u" first", out), LineKind::usable);
    ASSERT_EQ(one_blank.parse(w(kMd5) + u" *star", out), LineKind::usable);
    EXPECT_EQ(out.name, u"*star");
    ASSERT_EQ(one_blank.parse(w(kMd5) + u"  blank", out), LineKind::usable);
    EXPECT_EQ(out.name, u" blank");

    ChecksumLineParser two_blanks(list_rules(u"MD5SUMS"));
    ASSERT_EQ(two_blanks.parse(w(kMd5) + u" *first", out), LineKind::usable);
    ASSERT_EQ(two_blanks.parse(w(kMd5) + u"  *star", out), LineKind::usable);
    EXPECT_EQ(out.name, u"*star");
}

TEST(ChecksumLine, GuessedAlgorithmsInTheirOrder) {
    auto ids = [](size_t bytes) {
        std::vector<std::string> out;
        for (const AlgorithmInfo* info : guessed_algorithms(bytes)) out.push_back(info->id);
        return out;
    };
    EXPECT_EQ(ids(4), (std::vector<std::string>{"crc32b", "xxh32", "crc32c"}));
    EXPECT_EQ(ids(16).front(), "md5");
    EXPECT_EQ(ids(20).front(), "sha1");
    const std::vector<std::string> sha256_like = ids(32);
    ASSERT_GE(sha256_like.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(sha256_like.begin(), sha256_like.begin() + 5),
              (std::vector<std::string>{"sha2-256", "blake3", "sha3-256", "blake2s-256", "sm3"}));
    EXPECT_EQ(ids(64).front(), "sha2-512");
    EXPECT_TRUE(ids(5).empty());
    for (size_t bytes = 1; bytes <= 64; ++bytes)
        for (const AlgorithmInfo* info : guessed_algorithms(bytes)) EXPECT_EQ(info->digest_size, bytes);
}

TEST(ChecksumNames, ExtensionsListNamesAndTags) {
    const std::pair<const char16_t*, const char*> lists[] = {
        // clang-format off
        {u"SHA256SUMS", "sha2-256"},    {u"sha1sums.txt", "sha1"},     {u"Md5Sums", "md5"},
        {u"SHA512SUMS.TXT", "sha2-512"}, {u"B2SUMS", "blake2b-512"},   {u"b3sums.txt", "blake3"},
        {u"BLAKE3SUMS", "blake3"},      {u"BLAKE2SUMS", "blake2b-512"}, {u"SHA3-256SUMS", "sha3-256"},
        {u"x.sha256", "sha2-256"},       {u"x.MD5", "md5"},             {u"x.sfv", "crc32b"},
        {u"x.b3", "blake3"},             {u"x.blake3", "blake3"},       {u"x.b3sum", "blake3"},
        {u"x.B2", "blake2b-512"},        {u"x.blake2b", "blake2b-512"}, {u"x.sha3-256", "sha3-256"},
        {u"x.xxh32", "xxh32"},           {u"x.xxh64", "xxh64"},         {u"x.crc", "crc32b"},
        {u"x.xxh3", "xxh3-64"},          {u"x.XXH128", "xxh3-128"},     {u"x.xxh3-128", ""},
        {u"CHECKSUMS", ""},              {u"checksums.txt", ""},        {u"notes.txt", ""},
        {u"", ""},                       {u"sha256sums.txt.bak", ""},   {u"x.md5sum", ""},
        // clang-format on
    };
    for (const auto& [name, id] : lists) {
        const AlgorithmInfo* info = algorithm_for_list_name(name);
        EXPECT_EQ(info ? info->id : "", std::string(id)) << utf16_to_utf8(name);
    }

    const std::pair<const char16_t*, bool> list_names[] = {
        // clang-format off
        {u"md5sum", true},           {u"md5sums", true},        {u"sha1sum", true},
        {u"sha224sums", true},       {u"sha256sum", true},      {u"SHA256SUMS", true},
        {u"sha384sums", true},       {u"sha512sum", true},      {u"checksums", true},
        {u"checksum", true},         {u"checksums.txt", true},  {u"SHA256SUMS.asc", true},
        {u"B3SUMS", true},           {u"B2SUMS.txt", true},     {u"SHA3-256SUMS", true},
        {u"sha224sum", false},       {u"sha384sum", false},     {u"checksums.md", false},
        {u"checksums.txt.bak", false}, {u"my-checksums", false}, {u"", false},
        // clang-format on
    };
    for (const auto& [name, yes] : list_names) EXPECT_EQ(is_checksum_list_name(name), yes) << utf16_to_utf8(name);

    // The tags the peer tools write: coreutils --tag, rhash --bsd, openssl dgst, xxhsum --tag.
    const std::pair<const char16_t*, const char*> tags[] = {
        // clang-format off
        {u"MD5", "md5"},            {u"sha-1", "sha1"},          {u"SHA224", "sha2-224"},
        {u"Sha-256", "sha2-256"},   {u"SHA384", "sha2-384"},     {u"SHA-512", "sha2-512"},
        {u"SHA3-256", "sha3-256"},  {u"BLAKE2b", "blake2b-512"}, {u"BLAKE2s", "blake2s-256"},
        {u"BLAKE2B-512", "blake2b-512"}, {u"BLAKE2b-256", ""},   {u"SHA 256", ""},
        {u"CRC32", "crc32b"},       {u"CRC32C", "crc32c"},       {u"  MD5  ", "md5"},
        {u"SHA2-256", "sha2-256"},  {u"SHA2-512/256", "sha2-512-256"}, {u"BLAKE3", "blake3"},
        {u"SM3", "sm3"},            {u"RMD160", "ripemd-160"},   {u"RIPEMD160", "ripemd-160"},
        {u"TIGER", "tiger-192-3"},  {u"GOST94", "gost"},         {u"GOST12-256", "streebog-256"},
        {u"GOST12-512", "streebog-512"}, {u"XXH32", "xxh32"},    {u"XXH64", "xxh64"},
        {u"XXH3", "xxh3-64"},       {u"XXH128", "xxh3-128"},     {u"XXH3-128", "xxh3-128"},
        {u"WHIRLPOOL", "whirlpool"}, {u"ED2K", "ed2k"},          {u"TTH", ""},
        {u"hmac:md5", ""},          {u"", ""},
        // clang-format on
    };
    for (const auto& [tag, id] : tags) {
        const AlgorithmInfo* info = algorithm_for_tag(tag);
        EXPECT_EQ(info ? info->id : "", std::string(id)) << utf16_to_utf8(tag);
    }
}

// --- The text of a list --------------------------------------------------------------------------

std::vector<std::u16string> lines_of(const std::string& bytes, bool* odd_tail = nullptr) {
    std::unique_ptr<InputFile> input = memory_input(bytes);
    ListText text(*input);
    std::vector<std::u16string> out;
    std::u16string line;
    while (text.next(line)) out.push_back(line);
    if (odd_tail != nullptr) *odd_tail = text.odd_tail();
    return out;
}

TEST(ListText, EncodingsAndLineEnds) {
    using Lines = std::vector<std::u16string>;
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
        bool odd_tail = false;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"last line without a line end", "a\nb", {u"a", u"b"}},
        {"CRLF list", "a\r\nb\r\n", {u"a", u"b"}},
        {"CRLF list, last line without a line end", "a\r\nb\r", {u"a", u"b"}},
        {"a carriage return in an LF list belongs to the line", "a\nb\r\nc\rd\n", {u"a", u"b\r", u"c\rd"}},
        {"UTF-8 signature",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9\n",
         {u"caf\u00E9"}},
        {"UTF-16 LE with CRLF", utf16("x\r\ny\r\n", false), {u"x", u"y"}},
        {"UTF-16 BE", utf16("x\ny", true), {u"x", u"y"}},
        {"UTF-16 with an odd last byte", utf16("x\n", false) + "z", {u"x"}, true},
        {"only a UTF-16 mark and half a character", "\xFF\xFE\x41", {}, true},
        {"NUL belongs to the line", "a\0b\n"s, {u"a\0b"s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool odd = false;
        EXPECT_EQ(lines_of(c.bytes, &odd), c.lines);
        EXPECT_EQ(odd, c.odd_tail);
    }
    // A line longer than any checksum line is let go (memory stays bounded) and the next comes
    // through whole; many lines come through in order.
    std::string bytes = std::string(700000, 'p') + "\n" + std::string(3 << 20, 'q') + "\nshort\n";
    std::unique_ptr<InputFile> input = memory_input(bytes);
    ListText text(*input);
    std::u16string line;
    ASSERT_TRUE(text.next(line));
    EXPECT_EQ(line.size(), 700000u);
    EXPECT_FALSE(text.too_long());
    ASSERT_TRUE(text.next(line));
    EXPECT_TRUE(text.too_long());
    EXPECT_TRUE(line.empty());
    ASSERT_TRUE(text.next(line));
    EXPECT_EQ(line, u"short");
    EXPECT_FALSE(text.too_long());
    EXPECT_FALSE(text.next(line));
    EXPECT_EQ(lines_of(std::string(3 << 20, 'q')), Lines{u""});  // the last line, too long, without a line end
    std::string many;
    for (int i = 0; i < 300000; ++i) many += std::to_string(i) + "\n";
    const Lines all = lines_of(many);
    ASSERT_EQ(all.size(), 300000u);
    EXPECT_EQ(all.back(), u"299999");
}

// Where names are bytes, a line that is not UTF-8 names files by those bytes.
TEST(ListText, NamesThatAreNotUtf8KeepTheirBytes) {
    if (path_separator() == u'\\') GTEST_SKIP() << "names are UTF-16 here";
    const std::vector<std::u16string> lines = lines_of(kMd5 + "  caf\xE9.txt\n");
    ASSERT_EQ(lines.size(), 1u);
    ChecksumLineParser parser(list_rules(u"MD5SUMS"));
    ChecksumLine out;
    ASSERT_EQ(parser.parse(lines[0], out), LineKind::usable);
    EXPECT_EQ(encode_native_name(out.name), "caf\xE9.txt");
}

// --- Where a listed name is looked for -----------------------------------------------------------

// A fresh folder of the test's own as the current folder, with a subfolder "dist".
class ListedNamesTest : public test::FolderTest {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "dist");
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override { fs::current_path(old_); }
    void touch(const fs::path& p) { std::ofstream(dir_ / p) << "x"; }
    fs::path old_;
};

TEST_F(ListedNamesTest, ListFolderThenCurrentFolderThenFallbacks) {
    const bool windows = path_separator() == u'\\';
    touch("dist/SUMS");
    touch("dist/here.iso");
    touch("dist/both.iso");
    touch("both.iso");
    touch("dist/a.iso");
    touch("spaced");
    if (!windows) {
        touch("dist/trailing ");
        touch("dist/trailing");
    }
    fs::create_directories(dir_ / "sub");
    touch("sub/inner");
    const std::u16string sep(1, path_separator());
    const ListedNames names = ListedNames::for_list(u"dist" + sep + u"SUMS");
    ASSERT_EQ(names.list_folder, u"dist" + sep);

    struct Case {
        std::u16string name;
        bool escaped;
        bool found;
        std::u16string path;
    };
    std::vector<Case> cases = {
        {u"here.iso", false, true, u"dist" + sep + u"here.iso"},
        {u"both.iso", false, true, u"dist" + sep + u"both.iso"},  // the list's folder first
        {u"dist/a.iso", false, true, u"dist/a.iso"},              // as sha256sum dist/a.iso wrote it
        // Trailing blanks dropped when nothing else is there (Windows drops them when it opens).
        {u"spaced  ", false, true, windows ? u"spaced  " : u"spaced"},
        {u"gone", false, false, u"dist" + sep + u"gone"},
    };
    if (!windows) {
        cases.push_back({u"trailing ", false, true, u"dist/trailing "});    // the exact name wins
        cases.push_back({u"sub\\inner", false, true, u"sub/inner"});        // a list made on Windows
        cases.push_back({u"sub\\inner", true, false, u"dist/sub\\inner"});  // an escaped backslash is the name's
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(display_utf8(c.name));
        bool found = false;
        EXPECT_EQ(names.resolve(c.name, c.escaped, found), c.path);
        EXPECT_EQ(found, c.found);
    }

    // Standard input and a list in the current folder resolve against the current folder only.
    EXPECT_TRUE(ListedNames::for_list(u"-").list_folder.empty());
    EXPECT_TRUE(ListedNames::for_list(u"SUMS").list_folder.empty());
    bool found = false;
    EXPECT_EQ(ListedNames{}.resolve(u"here.iso", false, found), u"here.iso");
    EXPECT_FALSE(found);
    // An absolute name is taken as it is.
    const std::u16string absolute = (dir_ / "both.iso").u16string();
    EXPECT_EQ(names.resolve(absolute, false, found), absolute);
    EXPECT_TRUE(found);
}

TEST(ListedNames, NamesOfPipesResolveInTheCurrentFolder) {
    if (path_separator() == u'\\') GTEST_SKIP() << "no /dev here";
    EXPECT_TRUE(ListedNames::for_list(u"/dev/stdin").list_folder.empty());
    EXPECT_TRUE(ListedNames::for_list(u"/dev/null").list_folder.empty());
}

// --- Lines qln writes ----------------------------------------------------------------------------

TEST(ChecksumLineWriting, EscapesWhatWouldBreakALineAndReadsBack) {
    const bool windows = path_separator() == u'\\';
    struct Case {
        std::u16string name;
        std::string line;
    };
    std::vector<Case> cases = {
        {u"a b.txt", kMd5 + " *a b.txt\n"},
        {u" lead", kMd5 + " * lead\n"},
        {u"two\nlines\r", "\\" + kMd5 + " *two\\nlines\\r\n"},
    };
    if (!windows) cases.push_back({u"back\\slash", "\\" + kMd5 + " *back\\\\slash\n"});
    for (const Case& c : cases) {
        SCOPED_TRACE(display_utf8(c.name));
        const std::string line = checksum_line(kMd5, c.name);
        EXPECT_EQ(line, c.line);
        ChecksumLineParser parser(list_rules(u"MD5SUMS"));
        ChecksumLine out;
        ASSERT_EQ(parser.parse(decode_native_name(std::string_view(line).substr(0, line.size() - 1)), out),
                  LineKind::usable);
        EXPECT_EQ(out.name, c.name);
        EXPECT_EQ(out.hex(), kMd5);
    }
    EXPECT_EQ(checksum_line("ab", u"x", "  (MD5)"), "ab *x  (MD5)\n");
}

// A line added to a list takes the form of the list's first line, and the list's reader takes it
// back with the same name and digest.
TEST(ChecksumLineWriting, AddedLinesTakeTheListsForm) {
    const bool windows = path_separator() == u'\\';
    const std::string b64 = kSha256Base64;
    struct Case {
        const char16_t* list;
        std::string first;  // the list's first line
        std::u16string name;
        std::string added;  // "" when the form cannot hold the name
        TextForm text = {ListEncoding::bytes, false};
    };
    std::vector<Case> cases = {
        {u"SHA256SUMS", kSha256 + "  a.txt", u"photos/new 1.jpg", kSha256 + "  photos/new 1.jpg\n"},
        {u"SHA256SUMS", kSha256 + " *a.txt", u"n", kSha256 + " *n\n"},
        {u"hashes", kMd5 + " a.txt", u" lead", kMd5 + "  lead\n"},  // one blank: the rest is the name
        {u"SHA256SUMS", kSha256Upper + "  a", u"n", kSha256Upper + "  n\n"},
        {u"SHA256SUMS", b64 + " *a", u"n", b64 + " *n\n"},
        {u"CHECKSUMS", "SHA256 (a.txt) = " + kSha256, u"n (2).txt", "SHA256 (n (2).txt) = " + kSha256 + "\n"},
        {u"CHECKSUMS", "SHA2-256(a.txt)= " + kSha256, u"n", "SHA2-256(n)= " + kSha256 + "\n"},
        {u"CHECKSUMS", "MD5      (a) =  " + kMd5, u"n", "MD5      (n) =  " + kMd5 + "\n"},
        {u"hashes", "XXH3_" + kXxh3 + "  a", u"n", "XXH3_" + kXxh3 + "  n\n"},  // xxhsum 0.8.3's prefix kept
        {u"disc.sfv", "a.txt 3610A686", u"new one.txt", "new one.txt 3610A686\n"},
        {u"disc.sfv", "a.txt 3610a686", u"two\nlines", ""},
        // Names an SFV line would give back as a comment or, to rhash, as another name.
        {u"disc.sfv", "a.txt 3610a686", u"#notes", ""},
        {u"disc.sfv", "a.txt 3610a686", u";x", ""},
        {u"disc.sfv", "a.txt 3610a686", u"*star", ""},
        {u"disc.sfv", "a.txt 3610a686", u" lead", ""},
        {u"disc.sfv", "a.txt 3610a686", u"trail ", ""},
        {u"disc.sfv", "a.txt 3610a686", u"sub/#notes", "sub/#notes 3610a686\n"},
        {u"SHA256SUMS", kSha256 + "  a", u"two\nlines\r", "\\" + kSha256 + "  two\\nlines\\r\n"},
        {u"CHECKSUMS", "SHA256 (a) = " + kSha256, u"two\nlines", "\\SHA256 (two\\nlines) = " + kSha256 + "\n"},
        {u"SHA256SUMS", kSha256 + "  a", u"n", kSha256 + "  n\r\n", {ListEncoding::bytes, true}},
        {u"SHA256SUMS",
         kSha256 + "  a",
         u"n",
         utf16(kSha256 + "  n\r\n", false).substr(2),
         {ListEncoding::utf16le, true}},
        {u"SHA256SUMS",
         kSha256 + "  a",
         u"n",
         utf16(kSha256 + "  n\n", true).substr(2),
         {ListEncoding::utf16be, false}},
    };
    if (!windows) cases.push_back({u"MD5SUMS", kMd5 + "  a", u"back\\slash", "\\" + kMd5 + "  back\\\\slash\n"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " + " + display_utf8(c.name));
        ChecksumLineParser parser(list_rules(c.list));
        ChecksumLine first;
        ASSERT_EQ(parser.parse(w(c.first), first), LineKind::usable);
        ListForm form{first.form, first.tag, first.candidates().front(), c.text};
        const std::optional<std::string> added =
            list_line(form, c.name, std::vector<uint8_t>(first.digest.begin(), first.digest.end()));
        if (c.added.empty()) {
            EXPECT_FALSE(added.has_value());
            continue;
        }
        ASSERT_TRUE(added.has_value());
        EXPECT_EQ(*added, c.added);
        // Read back as the list's next line: the reader of the list file decodes it.
        const bool utf16 = c.text.encoding == ListEncoding::utf16le || c.text.encoding == ListEncoding::utf16be;
        const std::string mark = !utf16 ? "" : c.text.encoding == ListEncoding::utf16le ? "\xFF\xFE" : "\xFE\xFF";
        const std::string bytes = mark + *added;
        std::unique_ptr<InputFile> file = memory_input(bytes);
        ListText text(*file);
        std::u16string line;
        ASSERT_TRUE(text.next(line));
        ChecksumLine back;
        ASSERT_EQ(parser.parse(line, back), LineKind::usable);
        EXPECT_EQ(back.name, c.name);
        EXPECT_EQ(back.digest, first.digest);
        EXPECT_EQ(back.candidates().front(), form.algorithm);
    }
}

// An xxh3-64 line carries xxhsum's prefix, which tells it from XXH64 when read back; other rows'
// lines hold the bare hash.
TEST(ChecksumLineWriting, HashPrefixIsWrittenAndReadBack) {
    const struct {
        const char* id;
        std::string hash;
        std::string written;
    } cases[] = {
        {"xxh3-64", kXxh3, "XXH3_" + kXxh3},
        {"xxh3-128", kXxh128, kXxh128},
        {"xxh64", kXxh64, kXxh64},
    };
    for (const auto& c : cases) {
        const std::string text = hash_in_line(find_algorithm(c.id), c.hash);
        EXPECT_EQ(text, c.written) << c.id;
        const std::string line = checksum_line(text, u"x");
        ChecksumLineParser parser(list_rules(u"hashes"));
        ChecksumLine out;
        ASSERT_EQ(parser.parse(w(line.substr(0, line.size() - 1)), out), LineKind::usable) << line;
        EXPECT_EQ(out.hex(), c.hash) << line;
        if (c.written != c.hash) {
            EXPECT_STREQ(out.algorithm->id, c.id) << line;
        }
    }
    EXPECT_EQ(hash_in_line(nullptr, "ab"), "ab");
}

}  // namespace
}  // namespace qln
