// A checksum list checked as the viewer shows it: rows in list order, each judged as qln --check
// judges it, names looked for in the list's folder alone, progress, cancel.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/check_run.h"
#include "platform/platform.h"
#include "services/list_check.h"
#include "services/reports.h"
#include "test_helpers.h"

namespace qln {
namespace {

namespace fs = std::filesystem;

// sha256("abc") and sha256(""), the published values.
const std::string kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class ListCheckTest : public test::FolderTest {
protected:
    void write(const fs::path& p, const std::string& bytes) {
        fs::create_directories((dir_ / p).parent_path());
        std::ofstream(dir_ / p, std::ios::binary) << bytes;
    }
    std::u16string at(const fs::path& p) { return (dir_ / p).u16string(); }

    // Checks the list at `list` and gives every row's verdict, with the last progress seen.
    std::vector<ListedVerdict> check(const ListReading& reading, ListCheckOptions options = {}) {
        std::vector<ListedVerdict> verdicts(reading.rows.size());
        std::vector<size_t> order;
        options.judged = [&](size_t i, ListedVerdict v) {
            order.push_back(i);
            verdicts[i] = std::move(v);
        };
        options.progress = [&](const ListCheckProgress& p) {
            EXPECT_LE(p.bytes_done, p.bytes_total);
            last_ = p;
        };
        check_listed_rows(reading.rows, options);
        EXPECT_EQ(order.size(), reading.rows.size());
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        return verdicts;
    }
    ListCheckProgress last_;
};

TEST_F(ListCheckTest, EveryStateInListOrder) {
    write("dist/ok.txt", "abc");
    write("dist/changed.txt", "abd");
    write("dist/sub/inner.txt", "abc");
    write("outside.txt", "abc");
    write("elsewhere.txt", "abc");  // beside the current folder's list only, never the list's
    fs::create_directories(dir_ / "dist" / "folder");
    const std::string sums = kAbc + "  ok.txt\n" + kAbc + "  changed.txt\n" + kAbc + "  gone.txt\n" + kAbc +
                             "  folder\n" + kAbc + "  sub/inner.txt\n" + kAbc + "  ../outside.txt\n" + kAbc +
                             "  elsewhere.txt\n" + "not a line\n" + "BLAKE2b-256 (x) = " + std::string(64, 'a') +
                             "\n\n";
    write("dist/SHA256SUMS", sums);
    const std::u16string list = (dir_ / "dist" / "SHA256SUMS").u16string();
    const fs::path old = fs::current_path();
    fs::current_path(dir_);
    const ListReading reading = read_checksum_list(list);
    fs::current_path(old);

    ASSERT_TRUE(reading.error.empty());
    EXPECT_EQ(reading.bad_lines, 1u);
    ASSERT_EQ(reading.unknown.size(), 1u);
    EXPECT_EQ(reading.unknown[0].first, u"BLAKE2b-256");
    ASSERT_EQ(reading.rows.size(), 7u);
    EXPECT_EQ(reading.rows[0].size, 3u);
    EXPECT_EQ(reading.rows[2].size, 0u);  // missing

    const std::vector<ListedVerdict> v = check(reading);
    struct Row {
        const char16_t* name;
        Verdict verdict;
        bool outside;
    };
    const Row expected[] = {
        {u"ok.txt", Verdict::match, false},          {u"changed.txt", Verdict::mismatch, false},
        {u"gone.txt", Verdict::missing, false},      {u"folder", Verdict::error, false},
        {u"sub/inner.txt", Verdict::match, false},   {u"../outside.txt", Verdict::match, true},
        {u"elsewhere.txt", Verdict::missing, false},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(display_utf8(expected[i].name));
        EXPECT_EQ(reading.rows[i].line.name, expected[i].name);
        EXPECT_EQ(v[i].verdict, expected[i].verdict);
        EXPECT_EQ(reading.rows[i].outside, expected[i].outside);
        EXPECT_EQ(v[i].algorithm, "sha2-256");
        EXPECT_EQ(reading.rows[i].line.hex(), kAbc);
    }
    EXPECT_EQ(to_hex(v[0].actual, false), kAbc);
    EXPECT_EQ(to_hex(v[1].actual, false), test::digest_hex("sha2-256", "abd"));
    EXPECT_TRUE(v[2].actual.empty());
    EXPECT_FALSE(v[3].reason.empty());  // a folder cannot be read as a file, and says why
    EXPECT_EQ(reading.rows[5].path, (dir_ / "dist").u16string() + path_separator() + u"../outside.txt");

    EXPECT_EQ(last_.files_done, 7u);
    EXPECT_EQ(last_.files_total, 7u);
    EXPECT_EQ(last_.bytes_done, last_.bytes_total);

    // The export's JSON is what qln --check -f json writes for the same list, here where the
    // current folder holds none of the names.
    CheckOptions json;
    json.json = true;
    test::CapturedConsole console;
    run_check({list}, json, console);
    const std::string exported = render_list_verdicts(kExportJson, list, reading.rows, v, true, true);
    EXPECT_EQ(exported, console.out_text);
    const std::string csv = render_list_verdicts(kExportCsv, list, reading.rows, v, false, true);
    EXPECT_NE(csv.find("changed.txt,sha2-256," + upper(kAbc) + "," + upper(test::digest_hex("sha2-256", "abd")) +
                       ",MISMATCH\r\n"),
              std::string::npos)
        << csv;
    const std::string text = render_list_verdicts(kExportText, list, reading.rows, v, false, false);
    EXPECT_NE(text.find("\r\nMISSING: gone.txt\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("OK: ../outside.txt [points to "), std::string::npos) << text;

    ListTally tally;
    for (const ListedVerdict& one : v) tally.count(one.verdict);
    EXPECT_EQ(tally.ok, 3u);
    EXPECT_EQ(tally.mismatched, 1u);
    EXPECT_EQ(tally.missing, 2u);
    EXPECT_EQ(tally.unreadable, 1u);
    EXPECT_EQ(tally.failures(), 4u);
}

TEST_F(ListCheckTest, GuessedAlgorithmsUnreadableFilesAndCancel) {
    write("a.bin", "abc");
    write("b.bin", "");
    write("c.bin", "abc");
    // checksums.txt fixes no algorithm: a 32-byte hash is tried as each 256-bit algorithm in turn.
    write("checksums.txt", test::digest_hex("blake3", "abc") + "  a.bin\n" + kEmpty + "  b.bin\n" + kAbc + "  c.bin\n" +
                               kAbc + "  gone.bin\n");
    const ListReading reading = read_checksum_list(at("checksums.txt"));
    ASSERT_EQ(reading.rows.size(), 4u);
    EXPECT_TRUE(reading.rows[0].line.guessed());

    // c.bin fails on its first read.
    const std::vector<uint8_t> bytes = test::bytes_of("abc");
    ListCheckOptions options;
    const FileOpener failing = test::memory_opener(bytes, 1);
    const std::u16string broken = at("c.bin");
    options.opener = [&](const std::u16string& path, uint32_t& error) {
        return path == broken ? failing(path, error) : open_input_file(path, error);
    };
    std::vector<ListedVerdict> v = check(reading, options);
    EXPECT_EQ(v[0].verdict, Verdict::match);
    EXPECT_EQ(v[0].algorithm, "blake3");
    EXPECT_EQ(v[1].verdict, Verdict::match);
    EXPECT_EQ(v[1].algorithm, "sha2-256");
    EXPECT_EQ(v[2].verdict, Verdict::error);
    EXPECT_FALSE(v[2].reason.empty());
    EXPECT_EQ(v[3].verdict, Verdict::missing);

    // Cancelled before it starts: nothing is read, so no file is judged; a missing one still is.
    ListCheckOptions cancelled;
    cancelled.cancel = std::make_shared<std::atomic<bool>>(true);
    v = check(reading, cancelled);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(v[i].verdict, Verdict::none) << i;
    EXPECT_EQ(v[3].verdict, Verdict::missing);
    EXPECT_EQ(read_checksum_list(at("checksums.txt"), nullptr, cancelled.cancel).rows.size(), 4u)
        << "a short list is read before the first look at the flag";
}

TEST_F(ListCheckTest, WhatCountsAsAList) {
    const std::string line = kAbc + "  a.bin\n";
    struct Case {
        const char* name;
        std::string content;
        bool list;
    };
    const Case cases[] = {
        {"SHA256SUMS", line, true},
        {"sha256sums.txt", line, true},
        {"release.sha256", line, true},
        {"files.sfv", "a.bin 352441c2\n", true},
        {"checksums.txt", "# made by hand\n\n" + line, true},
        {"notes.txt", line, false},         // a name no list rule names
        {"SHA256SUMS.empty", line, false},  // not a list's extension
        {"empty.md5", "", false},           // no usable line
        {"binary.md5", std::string("\x00\x01\xff\xfe\x80", 5) + std::string(3000, '\x9c'), false},
        {"wrong_length.md5", line, false},  // a SHA-256 hash in an MD5 list
        {"MD5SUMS", "d41d8cd98f00b204e9800998ecf8427e  a.bin\n", true},
        // Only the beginning is looked at: a large file that starts as no list is none.
        {"late.md5", std::string(kListLookBytes + 10, '\n') + "d41d8cd98f00b204e9800998ecf8427e  a.bin\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.content);
        EXPECT_EQ(is_checksum_list_file(at(c.name)), c.list);
    }
    EXPECT_FALSE(is_checksum_list_file(at("SHA1SUMS")));  // not there
}

TEST(ListCheck, NamesThatLeadOutside) {
    struct Case {
        std::u16string name;
        bool outside;
    };
    std::vector<Case> cases = {
        {u"a.txt", false},         {u"sub/a.txt", false},  {u"sub/../a.txt", false}, {u"./a.txt", false},
        {u"../a.txt", true},       {u"sub/../../a", true}, {u"/etc/passwd", true},   {u"..", true},
        {u"sub\\..\\..\\a", true},  // lists made on Windows separate with backslashes
        {u"a..b", false},
    };
    if (path_separator() == u'\\') cases.push_back({u"C:\\x", true});
    for (const Case& c : cases) EXPECT_EQ(leads_outside(c.name, false), c.outside) << display_utf8(c.name);
}

}  // namespace
}  // namespace qln
