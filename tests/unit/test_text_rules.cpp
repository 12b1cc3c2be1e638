// The rules every reader of text shares: white space, hexadecimal digits and the parts of a path.
// (How the bytes of a text file decode is tabled in test_checksum_files.cpp, ChecksumDecode.)
#include <gtest/gtest.h>

#include "core/catalogue.h"
#include "core/text_rules.h"
#include "platform/platform.h"
#include "platform/system_text.h"
#include "services/checksum_line.h"

namespace qln {
namespace {

TEST(TextRules, WhiteSpaceIsOneSetForEveryReader) {
    const char16_t white[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                              0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};
    const char16_t other[] = {0x00, 0x08,   0x0E,   0x1C,   0x1F,   0x21,   u'a',   0x84,
                              0x86, 0x180E, 0x200B, 0x2060, 0x3001, 0xFEFE, 0xFFFE, 0xDC20};
    for (char16_t c : white) EXPECT_TRUE(is_white_space(c)) << std::hex << int(c);
    for (char16_t c : other) EXPECT_FALSE(is_white_space(c)) << std::hex << int(c);

    // Each reader trims by it: a pasted value, a checksum line, and a tag.
    const std::u16string md5 = u"d41d8cd98f00b204e9800998ecf8427e";
    for (char16_t c : white) {
        const std::u16string pad(2, c);
        EXPECT_EQ(trim_white_space(pad + u"a b" + pad), u"a b") << std::hex << int(c);
        EXPECT_EQ(normalize_expected_hash(pad + md5 + pad), utf16_to_utf8(md5)) << std::hex << int(c);
        // A checksum line skips it before its hash; after the hash it belongs to the name, as
        // sha256sum reads it.
        ChecksumLine line;
        ChecksumLineParser parser(list_rules(u"MD5SUMS"));
        EXPECT_EQ(parser.parse(pad + md5 + u"  image.iso" + pad, line), LineKind::usable) << std::hex << int(c);
        EXPECT_EQ(line.name, u"image.iso" + pad);
        EXPECT_EQ(algorithm_for_tag(pad + u"MD5" + pad), find_algorithm("md5"));
    }
    for (char16_t c : other) {
        const std::u16string pad(1, c);
        EXPECT_EQ(trim_white_space(pad + u"a" + pad), pad + u"a" + pad) << std::hex << int(c);
    }
    EXPECT_EQ(trim_white_space(u""), u"");
    EXPECT_EQ(trim_white_space(u" \u3000\uFEFF\u0085 "), u"");
}

TEST(TextRules, HexDigits) {
    for (char16_t c : std::u16string_view(u"0123456789abcdefABCDEF")) EXPECT_TRUE(is_hex_digit(c));
    for (char16_t c : std::u16string_view(u"gG/:@`x \uFF10\uFF41\u0660")) EXPECT_FALSE(is_hex_digit(c)) << int(c);
}

TEST(TextRules, PartsOfAPath) {
    const bool windows = path_separator() == u'\\';
    struct Case {
        std::u16string path;
        std::u16string base;    // on POSIX
        std::u16string folder;  // on POSIX
        std::u16string windows_base;
        std::u16string windows_folder;
    };
    const Case cases[] = {
        {u"name.txt", u"name.txt", u"", u"name.txt", u""},
        {u"/srv/data/a.iso", u"a.iso", u"/srv/data", u"a.iso", u"/srv/data"},
        {u"/a.iso", u"a.iso", u"", u"a.iso", u""},
        {u"dir/", u"", u"dir", u"", u"dir"},
        {u"back\\slash.txt", u"back\\slash.txt", u"", u"slash.txt", u"back"},
        {u"C:\\dir\\a.iso", u"C:\\dir\\a.iso", u"", u"a.iso", u"C:\\dir"},
        {u"d/e\\f", u"e\\f", u"d", u"f", u"d/e"},
        {u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16_to_utf8(c.path));
        const std::u16string& base = windows ? c.windows_base : c.base;
        const std::u16string& folder = windows ? c.windows_folder : c.folder;
        EXPECT_EQ(base_name(c.path), base);
        EXPECT_EQ(parent_folder(c.path), folder);
        EXPECT_EQ(file_name_start(c.path), c.path.size() - base.size());
        EXPECT_EQ(has_folder_part(c.path), base.size() != c.path.size());
    }
}

// Two spellings of one path come to one key. Rows are for POSIX (P), Windows (W) or both (B).
TEST(TextRules, OnePathTwoSpellings) {
    const char here = path_separator() == u'\\' ? 'W' : 'P';
    struct Case {
        char system;
        std::u16string path, current, normal;
    };
    const Case cases[] = {
        {'P', u"photos/a.jpg", u"/home/u", u"/home/u/photos/a.jpg"},
        {'P', u"./photos//sub/./a.jpg", u"/home/u", u"/home/u/photos/sub/a.jpg"},
        {'P', u"../x/../y", u"/home/u", u"/home/y"},
        {'P', u"/../../a", u"/home/u", u"/a"},
        {'P', u"a", u"/", u"/a"},
        {'P', u"photos\\a.jpg", u"/w", u"/w/photos\\a.jpg"},  // a backslash is part of a name
        {'P', u"name. . /b ", u"/w", u"/w/name. . /b "},
        {'W', u"photos/a.jpg", u"C:\\w", u"C:/w/photos/a.jpg"},
        {'W', u"photos\\sub\\.\\a.jpg", u"C:\\w", u"C:/w/photos/sub/a.jpg"},
        {'W', u"D:\\x\\..\\y.txt", u"C:\\w", u"D:/y.txt"},
        {'W', u"\\top\\a.txt", u"C:\\w", u"C:/top/a.txt"},
        {'W', u"\\\\server\\share\\a", u"C:\\w", u"//server/share/a"},
        {'W', u"name. . \\b ", u"C:\\w", u"C:/w/name/b"},  // the system drops trailing dots and blanks
        {'W', u".\\a\\..\\..\\..\\b", u"C:\\w", u"C:/b"},
    };
    for (const Case& c : cases) {
        if (c.system != here && c.system != 'B') continue;
        SCOPED_TRACE(utf16_to_utf8(c.path));
        EXPECT_EQ(normal_path(c.path, c.current), c.normal);
    }
    // Letter case tells names apart on POSIX only.
    const std::u16string root = here == 'W' ? u"C:\\w" : u"/w";
    EXPECT_EQ(path_key(u"Photos/A.JPG", root) == path_key(u"photos/a.jpg", root), here == 'W');
    EXPECT_EQ(path_key(u"./a", root), path_key(root + path_separator() + u"a", root));
}

TEST(TextRules, RelativePaths) {
    const bool windows = path_separator() == u'\\';
    struct Case {
        std::u16string from, to;
        std::u16string expected;
        bool windows_only = false;
    };
    const Case cases[] = {
        {u"/w", u"/w/photos/a.jpg", u"photos/a.jpg"},
        {u"/w/lists", u"/w/photos/a.jpg", u"../photos/a.jpg"},
        {u"/w/lists/old", u"/w/a", u"../../a"},
        {u"/", u"/a/b", u"a/b"},
        {u"/w/photos", u"/w/photos/x", u"x"},
        {u"C:/w", u"D:/a", u"D:/a", true},
        {u"C:/W/Lists", u"c:/w/photos/a", u"../photos/a", true},
        {u"//s/share/x", u"//t/share/x/a", u"//t/share/x/a", true},
    };
    for (const Case& c : cases) {
        if (c.windows_only && !windows) continue;
        SCOPED_TRACE(utf16_to_utf8(c.from + u" -> " + c.to));
        EXPECT_EQ(relative_path(c.from, c.to, u'/'), c.expected);
    }
    EXPECT_EQ(relative_path(u"/w/lists", u"/w/p/a", u'\\'), u"..\\p\\a");
}

}  // namespace
}  // namespace qln
