// The list engine's checker: a guessed list is judged as if every candidate were hashed at once,
// though rows after the first matches are hashed with fewer, and read again only when needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "cli/check_run.h"
#include "platform/platform.h"
#include "services/list_checker.h"
#include "services/verdicts.h"
#include "test_helpers.h"

namespace qln {
namespace {

namespace fs = std::filesystem;

class ListCheckerTest : public test::FolderTest {
protected:
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::u16string at(const std::string& name) { return (dir_ / name).u16string(); }

    // The verdict lines of the list `name`, as qln --check words them, and how often each file
    // was opened. No thread starts: each row is requested just before it is judged, so that
    // what the rows before it matched decides its request.
    std::string check(const std::string& name) {
        struct Lines : ListSink {
            std::string text;
            void judged(size_t, const ListedRow& row, ListedVerdict&& v) override {
                text += verdict_word(v.verdict) + ": " + utf16_to_utf8(row.line.name);
                const std::string note = guess_note(row.line, v.verdict, v.algorithm ? v.algorithm->id : "");
                if (!note.empty()) text += " (" + note + ")";
                if (v.verdict == Verdict::mismatch) text += " actual " + to_hex(v.actual, false);
                text += "\n";
            }
        } lines;
        ListCheckOptions options;
        options.rules = list_rules(utf8_to_utf16(name));
        options.locator.names = ListedNames::in_list_folder(at(name));
        options.opener = [this](const std::u16string& path, uint32_t& error) {
            ++opens[utf16_to_utf8(std::u16string(base_name(path)))];
            return open_input_file(path, error);
        };
        options.starter.start = [](std::function<void()>) -> std::thread {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        };
        uint32_t error = 0;
        std::unique_ptr<InputFile> list = open_input_file(at(name), error);
        EXPECT_NE(list, nullptr);
        if (list != nullptr) check_list(*list, options, lines);
        return lines.text;
    }
    std::map<std::string, int> opens;
};

TEST_F(ListCheckerTest, LaterRowsNeedingAnotherCandidateGetTheSameVerdicts) {
    const std::map<std::string, std::string> files = {{"a", "a"}, {"b", "b"}, {"c", "c"},
                                                      {"d", "d"}, {"e", "e"}, {"f", "f"}};
    for (const auto& [name, content] : files) write(name, content);
    // 64 digits are tried as sha2-256, blake3, sha3-256, blake2s-256, sm3, in that order.
    write("checksums.txt", test::digest_hex("blake3", "a") + "  a\n" + test::digest_hex("blake3", "b") + "  b\n" +
                               std::string(64, '0') + "  e\n" + test::digest_hex("sha3-256", "c") + "  c\n" +
                               test::digest_hex("sha2-256", "f") + "  f\n" + test::digest_hex("sm3", "d") + "  d\n");
    const std::string tried = "tried sha2-256, blake3, sha3-256, blake2s-256, sm3";
    const std::string verdicts = "OK: a (blake3)\nOK: b (blake3)\nMISMATCH: e (" + tried + ") actual " +
                                 test::digest_hex("sha2-256", "e") +
                                 "\nOK: c (sha3-256)\nOK: f (sha2-256)\nOK: d (sm3)\n";
    EXPECT_EQ(check("checksums.txt"), verdicts);
    // The first row is hashed with every candidate; once blake3 matched, b with sha2-256 and blake3
    // alone; e and c are read again for the rest; f's sha2-256 is among the first ones, and then d
    // is read again for sm3.
    EXPECT_EQ(opens, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 2}, {"d", 2}, {"e", 2}, {"f", 1}}));

    // qln --check, its files hashed on every processor, words the same list the same way.
    test::CapturedConsole console;
    EXPECT_EQ(run_check({at("checksums.txt")}, CheckOptions{}, console), ExitStatus::mismatch);
    std::string expected;
    for (size_t start = 0; start < verdicts.size();) {
        const size_t end = verdicts.find('\n', start);
        std::string line = verdicts.substr(start, end - start);
        if (size_t actual = line.find(" actual "); actual != std::string::npos) line.erase(actual);
        expected += line + "\n";
        start = end + 1;
    }
    EXPECT_EQ(console.out_text, expected);
}

// Each digest size keeps its own candidates, and a row of a size that has not matched yet is
// hashed with all of its own; the 8-digit candidates (crc32b, xxh32, crc32c) are computed up to
// the furthest that matched, so a later crc32b row needs no second read.
TEST_F(ListCheckerTest, EachDigestSizeKeepsItsOwnCandidates) {
    for (const char* name : {"a", "b", "c", "d"}) write(name, name);
    write("checksums.txt", test::digest_hex("crc32c", "a") + "  a\n" + test::digest_hex("md4", "b") + "  b\n" +
                               test::digest_hex("crc32b", "c") + "  c\n" + test::digest_hex("md5", "d") + "  d\n");
    EXPECT_EQ(check("checksums.txt"), "OK: a (crc32c)\nOK: b (md4)\nOK: c (crc32b)\nOK: d (md5)\n");
    EXPECT_EQ(opens, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}));
}

// A file read again that can no longer be read is an error, with the reason.
TEST_F(ListCheckerTest, AFileThatGoesBeforeItIsReadAgainIsAnError) {
    write("a", "a");
    write("b", "b");
    write("checksums.txt", test::digest_hex("blake3", "a") + "  a\n" + test::digest_hex("sm3", "b") + "  b\n");
    struct Verdicts : ListSink {
        std::vector<ListedVerdict> got;
        void judged(size_t, const ListedRow&, ListedVerdict&& v) override { got.push_back(std::move(v)); }
    } verdicts;
    ListCheckOptions options;
    options.rules = list_rules(u"checksums.txt");
    options.locator.names = ListedNames::in_list_folder(at("checksums.txt"));
    int opens_of_b = 0;
    options.opener = [&](const std::u16string& path, uint32_t& error) -> std::unique_ptr<InputFile> {
        if (base_name(path) == u"b" && ++opens_of_b == 2) {
            error = 2;
            return nullptr;
        }
        return open_input_file(path, error);
    };
    options.starter.start = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    uint32_t error = 0;
    std::unique_ptr<InputFile> list = open_input_file(at("checksums.txt"), error);
    ASSERT_NE(list, nullptr);
    const ListSummary summary = check_list(*list, options, verdicts);
    ASSERT_EQ(verdicts.got.size(), 2u);
    EXPECT_EQ(verdicts.got[0].verdict, Verdict::match);
    EXPECT_EQ(verdicts.got[1].verdict, Verdict::error);
    EXPECT_FALSE(verdicts.got[1].reason.empty());
    EXPECT_EQ(summary.tally.ok, 1u);
    EXPECT_EQ(summary.tally.unreadable, 1u);
}

}  // namespace
}  // namespace qln
