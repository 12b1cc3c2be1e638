// A checksum list checked as the viewer shows it: rows in list order, each judged as qln --check
// judges it, names looked for in the list's folder alone, progress, cancel.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/check_run.h"
#include "platform/platform.h"
#include "services/list_check.h"
#include "services/list_report.h"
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

    // The list at `list` read whole as the viewer reads it: every row with where its name leads.
    struct WholeList {
        std::vector<ListedRow> rows;
        ListSummary summary;
        uint64_t total_bytes() const {
            uint64_t total = 0;
            for (const ListedRow& r : rows) total += r.size;
            return total;
        }
    };
    static WholeList read_whole(const std::u16string& list, const CancelFlag& cancel = nullptr) {
        struct Keep : ListSink {
            std::vector<ListedRow>& rows;
            explicit Keep(std::vector<ListedRow>& r) : rows(r) {}
            TakeRow take(ListedRow& row, const LinePlace&) override {
                rows.push_back(row);
                return TakeRow::pass_over;
            }
        };
        WholeList whole;
        ListCheckOptions options = viewed_list_options(list, nullptr, cancel);
        options.check_files = false;
        Keep keep(whole.rows);
        uint32_t error = 0;
        std::unique_ptr<InputFile> file = open_input_file(list, error);
        EXPECT_NE(file, nullptr);
        if (file != nullptr) whole.summary = check_list(*file, options, keep);
        return whole;
    }

    // Checks the list at `list` as the viewer does and gives every row's verdict, with the last
    // progress seen.
    std::vector<ListedVerdict> check(const std::u16string& list, IndexedCheck options = {}) {
        const ListIndex index = index_checksum_list(list, options.opener);
        std::vector<ListedVerdict> verdicts(index.rows.size());
        std::vector<size_t> order;
        options.judged = [&](size_t i, ListedVerdict v) {
            order.push_back(i);
            verdicts[i] = std::move(v);
        };
        options.progress = [&](const ListCheckProgress& p) {
            EXPECT_LE(p.bytes_done, p.bytes_total);
            last_ = p;
        };
        check_indexed_list(list, index.rows.size(), index.listed_bytes, options);
        EXPECT_EQ(order.size(), index.rows.size());
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        return verdicts;
    }
    ListCheckProgress last_;

    // A list checked as the viewer checks it: a few bytes kept a row, the rest beside the rows
    // that need it.
    struct Viewed {
        ListIndex index;
        std::map<size_t, PackedRowExtra> extras;
        size_t judged = 0;
    };
    static Viewed check_as_viewer(const std::u16string& list) {
        Viewed viewed;
        viewed.index = index_checksum_list(list);
        IndexedCheck options;
        options.judged = [&](size_t i, ListedVerdict v) {
            ++viewed.judged;
            PackedRowExtra extra;
            if (pack_verdict(std::move(v), viewed.index.rows.at(i), extra)) viewed.extras[i] = std::move(extra);
        };
        check_indexed_list(list, viewed.index.rows.size(), viewed.index.listed_bytes, options);
        return viewed;
    }
    // Its export, each row read again from the list as the viewer reads it.
    static std::string export_as_viewer(const Viewed& viewed, const std::u16string& list, ExportKind kind, bool base64,
                                        bool upper) {
        std::string out;
        ListVerdictWriter writer(kind, base64, upper);
        writer.begin(out, list);
        const PackedRowReader reader(list, viewed.index.form.encoding);
        for (size_t i = 0; i < viewed.index.rows.size(); ++i) {
            ListedRow row;
            EXPECT_TRUE(reader.read(viewed.index.rows[i], row)) << i;
            auto extra = viewed.extras.find(i);
            writer.row(
                out, row,
                unpack_verdict(row, viewed.index.rows[i], extra == viewed.extras.end() ? nullptr : &extra->second));
        }
        writer.end(out);
        return out;
    }
};

// The verdicts of a checked list rendered as the viewer exports them.
std::string render(ExportKind kind, const std::u16string& list, const std::vector<ListedRow>& rows,
                   const std::vector<ListedVerdict>& verdicts, bool base64, bool upper) {
    std::string out;
    ListVerdictWriter writer(kind, base64, upper);
    writer.begin(out, list);
    for (size_t i = 0; i < rows.size() && i < verdicts.size(); ++i) writer.row(out, rows[i], verdicts[i]);
    writer.end(out);
    return out;
}

std::string id_of(const ListedVerdict& v) { return v.algorithm != nullptr ? v.algorithm->id : ""; }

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
    const WholeList reading = read_whole(list);
    fs::current_path(old);

    ASSERT_FALSE(reading.summary.failed);
    EXPECT_EQ(reading.summary.counts.improper, 1u);
    ASSERT_EQ(reading.summary.counts.unknown.size(), 1u);
    EXPECT_EQ(reading.summary.counts.unknown[0].first, u"BLAKE2b-256");
    ASSERT_EQ(reading.rows.size(), 7u);
    EXPECT_EQ(reading.rows[0].size, 3u);
    EXPECT_EQ(reading.rows[2].size, 0u);  // missing

    const std::vector<ListedVerdict> v = check(list);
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
        EXPECT_EQ(id_of(v[i]), "sha2-256");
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
    const std::string exported = render(kExportJson, list, reading.rows, v, true, true);
    EXPECT_EQ(exported, console.out_text);
    const std::string csv = render(kExportCsv, list, reading.rows, v, false, true);
    EXPECT_NE(csv.find("changed.txt,sha2-256," + upper(kAbc) + "," + upper(test::digest_hex("sha2-256", "abd")) +
                       ",MISMATCH\r\n"),
              std::string::npos)
        << csv;
    const std::string text = render(kExportText, list, reading.rows, v, false, false);
    EXPECT_NE(text.find("\r\nMISSING: gone.txt\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("OK: ../outside.txt [points to "), std::string::npos) << text;

    VerdictTally tally;
    for (const ListedVerdict& one : v) tally.count(one.verdict);
    EXPECT_EQ(tally.ok, 3u);
    EXPECT_EQ(tally.mismatched, 1u);
    EXPECT_EQ(tally.missing, 2u);
    EXPECT_EQ(tally.unreadable, 1u);
    EXPECT_EQ(tally.failures(), 4u);
}

// The viewer keeps only where each row's line is and its verdict, and reads the rest again: what it
// shows and exports must be what the whole rows give.
TEST_F(ListCheckTest, IndexedListChecksAndExportsAsTheWholeList) {
    write("dist/ok.txt", "abc");
    write("dist/changed.txt", "abd");
    fs::create_directories(dir_ / "dist" / "folder");
    write("outside.txt", "abc");
    const std::string sums = "# made by hand\n" + kAbc + "  ok.txt\n" + kAbc + "  changed.txt\nnot a line\n" + kAbc +
                             "  gone.txt\n" + kAbc + "  folder\n" + kAbc + "  ../outside.txt\n";
    write("dist/SHA256SUMS", sums);
    const std::u16string list = at("dist/SHA256SUMS");
    const WholeList whole = read_whole(list);
    const std::vector<ListedVerdict> verdicts = check(list);

    const Viewed viewed = check_as_viewer(list);
    const ListIndex& index = viewed.index;
    ASSERT_EQ(index.rows.size(), whole.rows.size());
    EXPECT_EQ(index.counts.improper, whole.summary.counts.improper);
    EXPECT_EQ(index.listed_bytes, whole.total_bytes());
    EXPECT_EQ(viewed.judged, whole.rows.size());
    EXPECT_EQ(viewed.extras.size(), 2u) << "only the mismatch and the error keep more than their line";

    for (ExportKind kind : {kExportText, kExportCsv, kExportJson}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(export_as_viewer(viewed, list, kind, kind == kExportCsv, kind == kExportText),
                  render(kind, list, whole.rows, verdicts, kind == kExportCsv, kind == kExportText));
    }

    // A list changed since it was read no longer holds the line where it was.
    write("dist/SHA256SUMS", "");
    ListedRow row;
    EXPECT_FALSE(PackedRowReader(list, index.form.encoding).read(index.rows[0], row));
}

// The viewer's export of a list whose lines do not say their algorithm says which algorithm
// matched and which were tried, as qln --check -f json says it: the viewer keeps a few bytes a row
// and reads each row again for the export.
TEST_F(ListCheckTest, ExportOfAGuessedListIsWhatQlnPrints) {
    write("a.bin", "abc");
    write("b.bin", "abd");
    write("checksums.txt", test::digest_hex("blake3", "abc") + "  a.bin\n" + kAbc + "  b.bin\n" + kAbc +
                               "  gone.bin\nSHA256 (a.bin) = " + kAbc + "\n");
    const std::u16string list = at("checksums.txt");
    const Viewed viewed = check_as_viewer(list);
    ASSERT_EQ(viewed.index.rows.size(), 4u);
    const std::string exported = export_as_viewer(viewed, list, kExportJson, false, false);

    CheckOptions json;
    json.json = true;
    test::CapturedConsole console;
    run_check({list}, json, console);
    EXPECT_EQ(exported, console.out_text);
    const std::string tried = "\"guessed\": true, \"tried\": [\"sha2-256\", \"blake3\", \"sha3-256\"";
    EXPECT_NE(
        exported.find("\"algorithm\": \"blake3\", \"expected\": \"" + test::digest_hex("blake3", "abc") +
                      "\", \"actual\": \"" + test::digest_hex("blake3", "abc") + "\", \"verdict\": \"OK\", " + tried),
        std::string::npos)
        << exported;
    EXPECT_NE(exported.find("\"verdict\": \"MISMATCH\", " + tried), std::string::npos) << exported;
    EXPECT_NE(exported.find("\"verdict\": \"MISSING\", " + tried), std::string::npos) << exported;
    // A tagged line is not guessed, and says nothing of the kind.
    EXPECT_NE(exported.find("\"verdict\": \"OK\"}\n]\n"), std::string::npos) << exported;
}

// A list longer than the rows handed to the engine at once is read again window by window: every
// row comes once, in order, under its own number; a cancel stops it at the end of a window.
TEST_F(ListCheckTest, IndexedListCheckedWindowByWindow) {
    write("ok.txt", "abc");
    std::string sums = kAbc + "  ok.txt\n";
    for (int i = 1; i < 5000; ++i) sums += kAbc + "  gone" + std::to_string(i) + ".txt\n";
    write("SHA256SUMS", sums);
    const ListIndex index = index_checksum_list(at("SHA256SUMS"));
    ASSERT_EQ(index.rows.size(), 5000u);
    EXPECT_EQ(index.listed_bytes, 3u);

    std::vector<size_t> order;
    std::vector<Verdict> verdicts;
    IndexedCheck options;
    options.judged = [&](size_t i, ListedVerdict v) {
        order.push_back(i);
        verdicts.push_back(v.verdict);
    };
    check_indexed_list(at("SHA256SUMS"), index.rows.size(), index.listed_bytes, options);
    ASSERT_EQ(order.size(), 5000u);
    for (size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i);
    EXPECT_EQ(verdicts[0], Verdict::match);
    EXPECT_EQ(std::count(verdicts.begin(), verdicts.end(), Verdict::missing), 4999);

    order.clear();
    options.cancel = std::make_shared<std::atomic<bool>>(false);
    options.judged = [&](size_t i, ListedVerdict) {
        order.push_back(i);
        options.cancel->store(true);
    };
    check_indexed_list(at("SHA256SUMS"), index.rows.size(), index.listed_bytes, options);
    EXPECT_FALSE(order.empty());
    EXPECT_LT(order.back(), 4096u) << "no row after the window the cancel came in";
}

// Each row read again from where its line is reads as it read in the list: every encoding and
// line end, a list's spacing set by its first hash-first line, lines let go for their length, a
// list longer than one piece of reading.
TEST_F(ListCheckTest, RowsReadAgainFromWhereTheirLinesAre) {
    auto utf16 = [](const std::u16string& text, bool le) {
        std::string out = le ? "\xFF\xFE" : "\xFE\xFF";
        for (char16_t c : text) {
            const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            out += le ? std::string{lo, hi} : std::string{hi, lo};
        }
        return out;
    };
    const std::string abc = kAbc, md5 = "900150983cd24fb0d6963f7d28e17f72";
    std::string many;
    for (int i = 0; i < 30000; ++i) many += abc + "  file" + std::to_string(i) + ".txt\n";
    struct Case {
        const char* name;
        std::string bytes;
        size_t rows;
    };
    const Case cases[] = {
        {"SHA256SUMS",
         "\xEF\xBB\xBF" + abc + " *a b.txt\r\nSHA256 (sub/c.txt) = " + abc + "\r\n\\" + abc + "  back\\\\slash\r\n" +
             abc + "  last",
         4},
        {"le.sha256",
         utf16(u"# list\r\n" + std::u16string(abc.begin(), abc.end()) + u"  \u00e9t\u00e9.txt\r\n" +
                   std::u16string(abc.begin(), abc.end()) + u"  \U0001F600.txt\r\n",
               true),
         2},
        {"be.sha256", utf16(std::u16string(abc.begin(), abc.end()) + u"  x.txt\n", false) + std::string(1, '\0'), 1},
        // One blank after the first hash: every character after it is the name's, a blank too.
        {"one.md5", "MD5 (tag.txt) = " + md5 + "\n" + md5 + " plain.txt\n" + md5 + "  blank.txt\n", 3},
        {"files.sfv", "; made by hand\nname with blanks.txt 352441c2\n", 1},
        {"long.sha256", abc + "  before\n" + std::string((1u << 20) + 10, 'x') + "\n" + abc + "  after\n", 2},
        {"many.sha256", many, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.bytes);
        const WholeList whole = read_whole(at(c.name));
        const ListIndex index = index_checksum_list(at(c.name));
        ASSERT_EQ(whole.rows.size(), c.rows);
        ASSERT_EQ(index.rows.size(), c.rows);
        const PackedRowReader reader(at(c.name), index.form.encoding);
        for (size_t i = 0; i < c.rows; ++i) {
            ListedRow row;
            ASSERT_TRUE(reader.read(index.rows[i], row)) << i;
            const ListedRow& first = whole.rows[i];
            ASSERT_EQ(row.line.name, first.line.name) << i;
            EXPECT_EQ(row.line.expected, first.line.expected) << i;
            EXPECT_EQ(row.line.algorithm, first.line.algorithm) << i;
            EXPECT_EQ(row.line.escaped, first.line.escaped) << i;
            EXPECT_EQ(row.path, first.path) << i;
            EXPECT_EQ(row.outside, first.outside) << i;
        }
    }
    EXPECT_EQ(read_whole(at("one.md5")).rows[2].line.name, u" blank.txt");
}

TEST_F(ListCheckTest, GuessedAlgorithmsUnreadableFilesAndCancel) {
    write("a.bin", "abc");
    write("b.bin", "");
    write("c.bin", "abc");
    // checksums.txt fixes no algorithm: a 32-byte hash is tried as each 256-bit algorithm in turn.
    write("checksums.txt", test::digest_hex("blake3", "abc") + "  a.bin\n" + kEmpty + "  b.bin\n" + kAbc + "  c.bin\n" +
                               kAbc + "  gone.bin\n");
    const WholeList reading = read_whole(at("checksums.txt"));
    ASSERT_EQ(reading.rows.size(), 4u);
    EXPECT_TRUE(reading.rows[0].line.guessed());

    // c.bin fails on its first read.
    const std::vector<uint8_t> bytes = test::bytes_of("abc");
    IndexedCheck options;
    const FileOpener failing = test::memory_opener(bytes, 1);
    const std::u16string broken = at("c.bin");
    options.opener = [&](const std::u16string& path, uint32_t& error) {
        return path == broken ? failing(path, error) : open_input_file(path, error);
    };
    std::vector<ListedVerdict> v = check(at("checksums.txt"), options);
    EXPECT_EQ(v[0].verdict, Verdict::match);
    EXPECT_EQ(id_of(v[0]), "blake3");
    EXPECT_EQ(v[1].verdict, Verdict::match);
    EXPECT_EQ(id_of(v[1]), "sha2-256");
    EXPECT_EQ(v[2].verdict, Verdict::error);
    EXPECT_FALSE(v[2].reason.empty());
    EXPECT_EQ(v[3].verdict, Verdict::missing);

    // Cancelled before it starts: nothing is read, so no file is judged; a missing one still is.
    IndexedCheck cancelled;
    cancelled.cancel = std::make_shared<std::atomic<bool>>(true);
    v = check(at("checksums.txt"), cancelled);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(v[i].verdict, Verdict::none) << i;
    EXPECT_EQ(v[3].verdict, Verdict::missing);
    EXPECT_EQ(read_whole(at("checksums.txt"), cancelled.cancel).rows.size(), 4u)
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

}  // namespace
}  // namespace qln
