// The list reader: which lines of a list are rows, which are improperly formatted or of an
// algorithm qln does not compute, where each is, and what its counts say.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "services/list_reader.h"
#include "services/list_text.h"
#include "test_helpers.h"

namespace qln {
namespace {

using namespace std::string_literals;
using test::of_nothing::kMd5;

struct Seen {
    ListEventKind kind;
    std::u16string name;
    uint32_t number;
    bool alternative = false;
};

std::vector<Seen> events_of(const std::string& bytes, const std::u16string& list_name, ListReaderOptions options = {},
                            ListCounts* counts = nullptr) {
    std::unique_ptr<InputFile> input = memory_input(bytes);
    ListReader reader(*input, list_rules(list_name), options);
    std::vector<Seen> seen;
    ListEvent event;
    while (reader.next(event)) {
        seen.push_back({event.kind, event.kind == ListEventKind::improper ? u"" : event.line.name, event.number,
                        event.alternative});
        if (counts != nullptr) counts->count(event);
    }
    return seen;
}

TEST(ListReader, EachLineIsOneEvent) {
    const ListEventKind row = ListEventKind::row, improper = ListEventKind::improper,
                        unknown = ListEventKind::unknown_algorithm;
    const std::string list = "# made by hand\n" + kMd5 + "  a.bin\n\nnot a line\n" + kMd5 + "\n" +
                             "BLAKE2b-256 (b.bin) = " + std::string(64, 'a') + "\n" + kMd5 + "  nul\0here\n"s +
                             "BLAKE2b-256 (c.bin) = " + std::string(64, 'b') + "\n" + kMd5 + "  last.bin";
    ListCounts counts;
    const std::vector<Seen> seen = events_of(list, u"MD5SUMS", {}, &counts);
    const std::vector<Seen> want = {
        {row, u"a.bin", 1},     {improper, u"", 3},  // not a line
        {improper, u"", 4},                          // a bare hash names no file
        {unknown, u"b.bin", 5}, {improper, u"", 6},  // a name holding U+0000 names another file
        {unknown, u"c.bin", 7}, {row, u"last.bin", 8},
    };
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].kind, want[i].kind);
        EXPECT_EQ(seen[i].name, want[i].name);
        EXPECT_EQ(seen[i].number, want[i].number);
    }
    EXPECT_EQ(counts.improper, 3u);
    ASSERT_EQ(counts.unknown.size(), 1u);
    EXPECT_EQ(counts.unknown[0], (std::pair<std::u16string, size_t>(u"BLAKE2b-256", 2)));
    EXPECT_EQ(counts.unusable(), 5u);

    // In a file's own checksum file a bare hash is the file's.
    ListReaderOptions bare;
    bare.bare_hashes = true;
    const std::vector<Seen> own = events_of(kMd5 + "\n", u"image.iso.md5", bare);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].kind, row);
    EXPECT_TRUE(own[0].name.empty());

    // Half a character at the end of a UTF-16 list, and a line longer than any, are improper.
    const std::vector<Seen> odd = events_of(test::utf16le_file(test::ascii16(kMd5 + "  a\n")) + "x", u"MD5SUMS");
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_EQ(odd[1].kind, improper);
    const std::vector<Seen> long_line = events_of(std::string((1u << 20) + 1, 'x') + "\n" + kMd5 + "  a\n", u"MD5SUMS");
    ASSERT_EQ(long_line.size(), 2u);
    EXPECT_EQ(long_line[0].kind, improper);
    EXPECT_EQ(long_line[1].kind, row);
}

// Each row read again from where the reader said it is reads as it read the first time, the
// spacing the lines before it set included.
TEST(ListReader, RowsReadAgainFromTheirPlace) {
    const std::string list = kMd5 + " one blank\n" + kMd5 + "  two blanks\nMD5 (tag) = " + kMd5 + "\r\n";
    std::unique_ptr<InputFile> input = memory_input(list);
    ListReader reader(*input, list_rules(u"MD5SUMS"));
    ListEvent event;
    std::vector<ListEvent> rows;
    while (reader.next(event)) rows.push_back(event);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].line.name, u" two blanks");  // after "hash name", every character after the blank
    for (const ListEvent& e : rows) {
        std::unique_ptr<InputFile> again = memory_input(list);
        ChecksumLine line;
        ASSERT_TRUE(read_row_again(*again, reader.form().encoding, list_rules(u"MD5SUMS"), e.place, line));
        EXPECT_EQ(line.name, e.line.name);
        EXPECT_EQ(line.expected, e.line.expected);
    }
    std::unique_ptr<InputFile> shorter = memory_input(list.substr(0, 40));
    ChecksumLine line;
    EXPECT_FALSE(read_row_again(*shorter, reader.form().encoding, list_rules(u"MD5SUMS"), rows[2].place, line));
}

// Where names are bytes, a line that is not UTF-8 is also read in the ANSI code page; the second
// reading is the same line, given only where it is a row.
TEST(ListReader, AnsiReadingIsAnAlternativeRow) {
    if (path_separator() == u'\\') GTEST_SKIP() << "names are UTF-16 here";
    ListReaderOptions ansi;
    ansi.ansi_too = true;
    ListCounts counts;
    const std::vector<Seen> seen = events_of(kMd5 + "  caf\xE9\n\xE9 not a line\n", u"MD5SUMS", ansi, &counts);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind, ListEventKind::row);
    EXPECT_FALSE(seen[0].alternative);
    EXPECT_EQ(seen[1].kind, ListEventKind::row);
    EXPECT_TRUE(seen[1].alternative);
    EXPECT_EQ(seen[1].name, u"caf\u00E9");
    EXPECT_EQ(seen[1].number, seen[0].number);
    EXPECT_EQ(seen[2].kind, ListEventKind::improper);
    EXPECT_EQ(counts.improper, 1u);
}

TEST(ListReader, ACancelIsHeardAsTheListIsRead) {
    std::string many;
    for (int i = 0; i < 5000; ++i) many += kMd5 + "  f" + std::to_string(i) + "\n";
    ListReaderOptions options;
    options.cancel = std::make_shared<std::atomic<bool>>(true);
    std::unique_ptr<InputFile> input = memory_input(many);
    ListReader reader(*input, list_rules(u"MD5SUMS"), options);
    ListEvent event;
    size_t rows = 0;
    while (reader.next(event)) ++rows;
    EXPECT_TRUE(reader.cancelled());
    EXPECT_GT(rows, 0u);
    EXPECT_LT(rows, 5000u);
}

}  // namespace
}  // namespace qln
