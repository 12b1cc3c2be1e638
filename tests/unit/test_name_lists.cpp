// The lists --files-from and --files0-from read, a name at a time.
#include <gtest/gtest.h>

#include "cli/name_lists.h"
#include "platform/platform.h"
#include "test_helpers.h"

namespace qln {
namespace {

struct Read {
    ListRecord record;
    std::u16string name;  // for ListRecord::name
    uint64_t number;
};

std::vector<Read> read_all_records(std::string_view bytes, NameSeparator separator, size_t max_read = SIZE_MAX) {
    static std::vector<uint8_t> data;
    data.assign(bytes.begin(), bytes.end());
    uint32_t error = 0;
    NameListReader reader(test::memory_opener(data, 0, max_read)(u"list", error), separator);
    std::vector<Read> out;
    for (;;) {
        std::u16string name;
        const ListRecord record = reader.next(name);
        if (record == ListRecord::end || record == ListRecord::failed) break;
        out.push_back({record, record == ListRecord::name ? name : u"", reader.record_number()});
    }
    return out;
}

std::vector<std::u16string> names_of(const std::vector<Read>& reads) {
    std::vector<std::u16string> names;
    for (const Read& r : reads)
        if (r.record == ListRecord::name) names.push_back(r.name);
    return names;
}

using Names = std::vector<std::u16string>;

TEST(NameLists, OneALine) {
    struct Case {
        std::string bytes;
        Names names;
    } cases[] = {
        {"a\nb c\n", {u"a", u"b c"}},
        {"a\nb", {u"a", u"b"}},                       // the last line without its line feed
        {"a\n\n\nb\n\n", {u"a", u"b"}},               // empty lines passed over
        {"a\r\nb\r\n\r\nc\r\n", {u"a", u"b", u"c"}},  // CR LF, as Windows tools write
        {"a\nb\r\n", {u"a", u"b\r"}},                 // a first line in LF: a CR belongs to the name
        {" a \n\\b\\n\n", {u" a ", u"\\b\\n"}},       // blanks and backslashes are the name's
        {"\xEF\xBB\xBF"
         "a\n",
         {u"a"}},                                                     // UTF-8's signature
        {test::utf16le_file(u"\u00e9\r\nb\r\n"), {u"\u00e9", u"b"}},  // PowerShell's >
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names_of(read_all_records(c.bytes, NameSeparator::line, 3)), c.names) << c.bytes;
    // Line numbers count the empty lines passed over, for the messages.
    using std::string_literals::operator""s;
    const std::vector<Read> reads = read_all_records("a\n\nb\0x\n"s, NameSeparator::line);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[1].record, ListRecord::holds_nul);
    EXPECT_EQ(reads[1].number, 3u);
}

TEST(NameLists, EndedByNul) {
    using std::string_literals::operator""s;
    EXPECT_EQ(names_of(read_all_records("a\0b c\0"s, NameSeparator::nul, 2)), (Names{u"a", u"b c"}));
    EXPECT_EQ(names_of(read_all_records("a\0b"s, NameSeparator::nul)), (Names{u"a", u"b"}));
    // Line feeds and carriage returns are the name's.
    EXPECT_EQ(names_of(read_all_records("x\ny\0z\r\n\0"s, NameSeparator::nul)), (Names{u"x\ny", u"z\r\n"}));
    EXPECT_TRUE(read_all_records(""s, NameSeparator::nul).empty());
    // An empty name is said with its place, as du says it.
    const std::vector<Read> reads = read_all_records("a\0\0b\0"s, NameSeparator::nul);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[1].record, ListRecord::empty);
    EXPECT_EQ(reads[1].number, 2u);
    EXPECT_EQ(reads[2].name, u"b");
    EXPECT_EQ(reads[2].number, 3u);
#ifndef _WIN32
    // On POSIX a name is bytes: one that is not UTF-8 survives.
    EXPECT_EQ(encode_native_name(read_all_records("\xff\xfe\0"s, NameSeparator::nul)[0].name), "\xff\xfe");
#endif
}

TEST(NameLists, ARecordLongerThanAnyPathIsPassedOver) {
    std::string bytes(3u << 20, 'x');
    bytes += '\0';
    bytes += "after";
    const std::vector<Read> reads = read_all_records(bytes, NameSeparator::nul);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].record, ListRecord::too_long);
    EXPECT_EQ(reads[1].name, u"after");
}

TEST(NameLists, AFailedReadSaysWhy) {
    static std::vector<uint8_t> data(200000, 'a');
    uint32_t error = 0;
    NameListReader reader(test::memory_opener(data, 2, 65536)(u"list", error), NameSeparator::nul);
    std::u16string name;
    EXPECT_EQ(reader.next(name), ListRecord::failed);
    EXPECT_EQ(reader.error(), 5u);
}

}  // namespace
}  // namespace qln
