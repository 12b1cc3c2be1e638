// The text of a list: encodings, line ends, lines let go for their length, names of bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "services/checksum_line.h"
#include "services/list_text.h"

namespace qln {
namespace {

using namespace std::string_literals;

std::string utf16(const std::string& ascii, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) out += big_endian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    return out;
}

const std::string kMd5 = "d41d8cd98f00b204e9800998ecf8427e";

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

}  // namespace
}  // namespace qln
