// The lines qln writes: its own, escaped where a name would break the line, and lines added in a
// list's form; each read back by the list's reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "services/checksum_line.h"
#include "services/line_writer.h"
#include "services/list_text.h"
#include "test_helpers.h"

namespace qln {
namespace {

using namespace std::string_literals;

std::u16string w(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string utf16(const std::string& ascii, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) out += big_endian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    return out;
}

using namespace test::of_nothing;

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
        {u"hashes", kMd5 + " *a  (MD5)", u"n", kMd5 + " *n  (MD5)\n"},          // qln's own, several algorithms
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
    // A lone surrogate (on POSIX a name's byte that is not UTF-8) has no place in UTF-16, nor in the
    // UTF-8 of a Windows list; a POSIX list of bytes holds the byte itself.
    cases.push_back({u"SHA256SUMS", kSha256 + "  a", u"l\xDCE9", "", {ListEncoding::utf16le, false}});
    cases.push_back({u"SHA256SUMS", kSha256 + "  a", u"x\xD800", "", {ListEncoding::utf16be, false}});
    if (windows)
        cases.push_back({u"SHA256SUMS", kSha256 + "  a", u"x\xD800", ""});
    else
        cases.push_back({u"SHA256SUMS", kSha256 + "  a", u"l\xDCE9", kSha256 + "  l\xE9\n"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " + " + display_utf8(c.name));
        ChecksumLineParser parser(list_rules(c.list));
        ChecksumLine first;
        ASSERT_EQ(parser.parse(w(c.first), first), LineKind::usable);
        ListForm form{first.form, first.tag, first.candidates().front(), c.text};
        const std::optional<std::string> added = list_line(form, c.name, first.expected);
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
        EXPECT_EQ(back.expected, first.expected);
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
