// The walk of -r and the progress line's text.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cli/cli.h"
#include "cli/folder_walk.h"
#include "cli/progress.h"
#include "platform/platform.h"
#include "test_helpers.h"

namespace qln {
namespace {

namespace fs = std::filesystem;

// Columns a terminal gives UTF-8 text: the CJK and Hangul characters these tests use take two.
size_t terminal_columns(const std::string& text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;
        n += c == 0xE4 || c == 0xE5 || c == 0xE6 || c == 0xEA || c == 0xEB ? 2 : 1;
    }
    return n;
}

ProgressState one_file(const std::string& name, uint64_t done, uint64_t size, double rate) {
    ProgressState s;
    s.name = name;
    s.file_done = s.bytes_done = done;
    s.file_size = s.bytes_total = size;
    s.rate = rate;
    return s;
}

TEST(ProgressText, OneFileShortensLongNamesInTheMiddleOnCharacterBoundaries) {
    // 60 characters, each two bytes in UTF-8: a cut inside one would leave invalid text.
    std::string name;
    for (int i = 0; i < 30; ++i) name += "\xC3\xA9\xC3\xB6";  // "éö"
    const std::string text = progress_text(one_file(name + ".bin", 50, 200, 25.0 * 1000 * 1000), 200);
    const std::string shown = text.substr(0, text.find("  "));
    EXPECT_TRUE(is_valid_utf8(shown)) << shown;
    EXPECT_NE(shown.find("..."), std::string::npos);
    EXPECT_EQ(shown.substr(shown.size() - 4), ".bin");
    EXPECT_EQ(terminal_columns(shown), 40u);
    EXPECT_EQ(text.substr(shown.size()), "   25%  25.0 MB/s  0:00 left");

    EXPECT_EQ(progress_text(one_file("short", 3000000000, 9000000000, 1e9), 80), "short   33%  1000.0 MB/s  0:06 left");
    EXPECT_EQ(progress_text(one_file("-", 5500000, 0, 2750000), 80), "-  5.5 MB  2.8 MB/s");  // size unknown
    EXPECT_EQ(progress_text(one_file("slow", 0, 7200 * 1000000ull, 1e6), 80).substr(0, 10), "slow    0%");
    EXPECT_EQ(progress_text(one_file("slow", 1, 7200 * 1000000ull, 1e6), 80), "slow    0%  1.0 MB/s  2:00:00 left");
}

TEST(ProgressText, RunLineCountsTheRun) {
    struct Row {
        uint64_t files_done, files_total, bytes_done, bytes_total;
        double rate;
        const char* name;
        uint64_t file_done, file_size;
        const char* text;  // at 200 columns
    };
    const Row rows[] = {
        {3, 10, 1500000000, 6000000000, 1e8, "", 0, 0, "3/10 files  1.50/6.00 GB  100.0 MB/s  0:45 left"},
        {3, 0, 250000000, 0, 5e7, "", 0, 0, "3 files  250.0 MB  50.0 MB/s"},  // totals not known
        {0, 4, 0, 2000000, 0, "", 0, 0, "0/4 files  0.0/2.0 MB  0.0 MB/s"},   // no speed yet: no time left
        {12, 12, 7000000, 5000000, 1e6, "", 0, 0, "12/12 files  7.0/5.0 MB  1.0 MB/s  0:00 left"},  // grew
        {1, 5, 400000000, 900000000, 2e8, "d/big.iso", 300000000, 800000000,
         "1/5 files  400.0/900.0 MB  200.0 MB/s  0:03 left  d/big.iso   38%"},
    };
    for (const Row& r : rows) {
        ProgressState s;
        s.run = true;
        s.files_done = r.files_done;
        s.files_total = r.files_total;
        s.bytes_done = r.bytes_done;
        s.bytes_total = r.bytes_total;
        s.rate = r.rate;
        s.name = r.name;
        s.file_done = r.file_done;
        s.file_size = r.file_size;
        EXPECT_EQ(progress_text(s, 200), r.text);
    }
}

// Whatever the state and the width, the line takes at most width - 1 columns (a terminal does not
// wrap it, so "\r" returns to its start) and keeps what matters most while anything fits.
TEST(ProgressText, FitsEveryWidth) {
    const std::string long_name = "photos/2024/summer/a-very-long-folder-name/IMG_20240712_183015_HDR.jpg";
    const std::string wide_name =
        "\xE5\x86\x99\xE7\x9C\x9F/\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4-"
        "\xE5\x86\x99\xE7\x9C\x9F\xE5\x86\x99\xE7\x9C\x9F\xE5\x86\x99\xE7\x9C\x9F"
        "\xE5\x86\x99\xE7\x9C\x9F\xE5\x86\x99\xE7\x9C\x9F.bin";  // CJK and Hangul
    struct Case {
        const char* what;
        ProgressState state;
        const char* leads;  // what every width from 20 up keeps, at the start of the line
    };
    auto run = [](uint64_t done, uint64_t total, uint64_t bytes_total, const std::string& name) {
        ProgressState s;
        s.run = true;
        s.files_done = done;
        s.files_total = total;
        s.bytes_done = 123456789012;
        s.bytes_total = bytes_total;
        s.rate = 987654321;
        s.name = name;
        s.file_done = name.empty() ? 0 : 5000000000;
        s.file_size = name.empty() ? 0 : 8000000000;
        return s;
    };
    const Case cases[] = {
        {"one file, size known", one_file(long_name, 5000000000, 8000000000, 3e8), " 62%"},
        {"one file, size unknown", one_file("-", 5000000000, 0, 3e8), "5000.0 MB"},
        {"one file, wide name", one_file(wide_name, 1, 2, 3e8), " 50%"},
        {"run, totals known", run(12345, 99999, 999999999999, ""), "12345/99999 files"},
        {"run, totals unknown", run(12345, 0, 0, ""), "12345 files"},
        {"run, a large file", run(7, 100000, 999999999999, long_name), "7/100000 files"},
        {"run, a large wide-named file", run(7, 9, 999999999999, wide_name), "7/9 files"},
    };
    for (const Case& c : cases) {
        for (size_t width : {1, 2, 10, 20, 30, 40, 80, 200}) {
            const std::string text = progress_text(c.state, width);
            SCOPED_TRACE(std::string(c.what) + ", width " + std::to_string(width) + ": " + text);
            EXPECT_LE(terminal_columns(text), width - 1);
            EXPECT_TRUE(is_valid_utf8(text));
            if (width < 20) continue;
            EXPECT_NE(text.find(c.leads), std::string::npos);
            if (c.state.run) {
                EXPECT_EQ(text.rfind(c.leads, 0), 0u);
            }
            if (width < 80) continue;
            // Wide enough for everything: the name (shortened to 40 columns at most) and every field.
            EXPECT_NE(text.find("MB/s"), std::string::npos);
            if (c.state.bytes_total != 0) {
                EXPECT_NE(text.find(" left"), std::string::npos);
            }
            const std::string& name = c.state.name;
            if (name.size() > 4) {
                EXPECT_NE(text.find(name.substr(name.size() - 4)), std::string::npos);
            }
            if (c.state.run && !c.state.name.empty()) {
                EXPECT_NE(text.find("%"), std::string::npos);
            }
        }
    }
    // Narrow, a run keeps its count, then time left and the large file's percent, before the rest.
    ProgressState s = run(7, 9, 999999999999, long_name);
    EXPECT_EQ(progress_text(s, 20), "7/9 files   62%");
    EXPECT_EQ(progress_text(s, 30), "7/9 files  14:48 left   62%");
    EXPECT_EQ(progress_text(s, 60), "7/9 files  123.46/1000.00 GB  987.7 MB/s  14:48 left   62%");
    EXPECT_EQ(progress_text(s, 72), "7/9 files  123.46/1000.00 GB  987.7 MB/s  14:48 left  phot....jpg   62%");
}

// A run's line on a captured console: drawn at once when asked for, fitted to the width, and
// cleared before anything the run writes and at the end.
TEST(ProgressLineTest, ClearsBeforeResultsAndFitsTheWidth) {
    struct Event {
        bool err;
        std::string bytes;
    };
    struct Recorder : ConsoleOutput {
        std::vector<Event> events;
        void out(std::string_view b) override { events.push_back({false, std::string(b)}); }
        void err(std::string_view b) override { events.push_back({true, std::string(b)}); }
    } console;
    const std::string names[] = {"a-long-name-of-a-first-large-file.bin", "b.bin"};
    ProgressLine line(
        console, [&](size_t i) { return names[i]; }, ProgressLine::Clock::duration::zero(), [] { return size_t{30}; });
    line.count_run(2, 40u << 20);
    line.update(0, 1 << 20, 32u << 20);
    line.out("result of a\n");
    line.finish(0);
    line.err("a problem\n");                                      // nothing on screen: nothing to clear
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // past the least time between two lines
    line.update(1, 4u << 20, 8u << 20);
    line.end();
    line.update(1, 8u << 20, 8u << 20);  // the run is over: nothing more is drawn

    ASSERT_EQ(console.events.size(), 6u);
    const Event& drawn = console.events[0];
    EXPECT_TRUE(drawn.err);
    ASSERT_EQ(drawn.bytes.rfind("\r0/2 files", 0), 0u) << drawn.bytes;
    EXPECT_NE(drawn.bytes.find("%"), std::string::npos) << drawn.bytes;  // the large file's own percent
    const size_t columns = drawn.bytes.size() - 1;
    EXPECT_LE(columns, 29u);
    // Blanks over exactly what was drawn, back at its start, before the result.
    EXPECT_TRUE(console.events[1].err);
    EXPECT_EQ(console.events[1].bytes, "\r" + std::string(columns, ' ') + "\r");
    EXPECT_FALSE(console.events[2].err);
    EXPECT_EQ(console.events[2].bytes, "result of a\n");
    EXPECT_TRUE(console.events[3].err);
    EXPECT_EQ(console.events[3].bytes, "a problem\n");
    // Drawn again, counting the first file; no large file now, so no percent. Cleared at the end.
    const Event& again = console.events[4];
    ASSERT_EQ(again.bytes.rfind("\r1/2 files", 0), 0u) << again.bytes;
    EXPECT_EQ(again.bytes.find("%"), std::string::npos) << again.bytes;
    EXPECT_LE(again.bytes.size() - 1, 29u);
    EXPECT_EQ(console.events[5].bytes, "\r" + std::string(again.bytes.size() - 1, ' ') + "\r");
}

// Output on the same screen that stops mid-line (a JSON element waits for the "," after it): "\r"
// would write over it, so the line waits for the line feed.
TEST(ProgressLineTest, WaitsWhileOutputOnTheSameScreenStopsMidLine) {
    test::CapturedConsole console;
    ProgressLine line(
        console, [](size_t) { return std::string("f"); }, ProgressLine::Clock::duration::zero(),
        [] { return size_t{80}; });
    line.share_screen_with_output();
    line.count_run(3, 0);
    line.out("[\n  {\"file\": \"a\"}");
    line.update(1, 10, 100);
    EXPECT_EQ(console.err_text, "");
    line.out(",\n");
    line.update(1, 20, 100);
    EXPECT_EQ(console.err_text.rfind("\r0/3 files", 0), 0u) << console.err_text;
}

// Files in a fresh folder of the test's own; the folders a test locks are opened again before it goes.
class WalkFolder : public test::FolderTest {
protected:
    void TearDown() override {
#ifndef _WIN32
        for (const fs::path& p : locked_) chmod(p.c_str(), 0755);
#endif
    }
    void write(const fs::path& relative) {
        fs::create_directories((dir_ / relative).parent_path());
        std::ofstream(dir_ / relative, std::ios::binary) << "x";
    }
    // The walk from `root`, paths relative to the test folder, with '/' between parts; an
    // unreadable folder is listed as "!path".
    std::vector<std::string> walk(const std::u16string& root) {
        std::vector<std::string> seen;
        const size_t cut = dir_.u16string().size() + 1;
        auto relative = [&](const std::u16string& p) {
            std::string s = utf16_to_utf8(p.substr(cut));
            for (char& c : s)
                if (c == '\\') c = '/';
            return s;
        };
        walk_folder(
            root, [&](const std::u16string& p) { seen.push_back(relative(p)); },
            [&](const std::u16string& p, uint32_t) { seen.push_back(relative(p).insert(0, 1, '!')); });
        return seen;
    }
    std::vector<fs::path> locked_;
};

TEST_F(WalkFolder, FilesInByteOrderDepthFirst) {
    for (const char* name :
         {"t/b.txt", "t/C.txt", "t/a/z", "t/a/sub/deep", "t/a-", "t/\xC3\xA9", "t/e", "t/a.txt", "t/c/only"})
        write(fs::u8path(name));
    fs::create_directories(dir_ / "t" / "empty");
    // Upper case first (Windows would take "B.txt" and "b.txt" for one file); "a" sorts before "a-"
    // and "a.txt" as a name, whatever its files are called.
    const std::vector<std::string> want = {"t/C.txt", "t/a/sub/deep", "t/a/z", "t/a-",      "t/a.txt",
                                           "t/b.txt", "t/c/only",     "t/e",   "t/\xC3\xA9"};
    EXPECT_EQ(walk((dir_ / "t").u16string()), want);
    // A root typed with a trailing separator gets no second one.
    EXPECT_EQ(walk((dir_ / "t").u16string() + path_separator()), want);
}

TEST_F(WalkFolder, JoinsWithTheSeparatorTyped) {
    write("t/s/f");
    std::u16string root = dir_.u16string();
    for (char16_t& c : root)
        if (is_path_separator(c)) c = u'/';
    std::vector<std::u16string> seen;
    walk_folder(
        root + u"/t", [&](const std::u16string& p) { seen.push_back(p); }, [](const std::u16string&, uint32_t) {});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], root + u"/t/s/f");
}

#ifndef _WIN32
TEST_F(WalkFolder, LinksToFilesAreFilesLinksToFoldersAreNotEntered) {
    write("t/real/f");
    fs::create_symlink("real/f", dir_ / "t" / "file-link");
    fs::create_symlink("..", dir_ / "t" / "real" / "loop");
    fs::create_symlink("real", dir_ / "t" / "folder-link");
    fs::create_symlink("nowhere", dir_ / "t" / "dangling");
    // A dangling link is a file, so that reading it says why.
    EXPECT_EQ(walk((dir_ / "t").u16string()), (std::vector<std::string>{"t/dangling", "t/file-link", "t/real/f"}));
}

TEST_F(WalkFolder, UnreadableFolderIsReportedInItsPlaceAndTheWalkGoesOn) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    write("t/a/f");
    write("t/b/secret");
    write("t/c");
    chmod((dir_ / "t" / "b").c_str(), 0);
    locked_.push_back(dir_ / "t" / "b");
    EXPECT_EQ(walk((dir_ / "t").u16string()), (std::vector<std::string>{"t/a/f", "!t/b", "t/c"}));
}
#endif

}  // namespace
}  // namespace qln
