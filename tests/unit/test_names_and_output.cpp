// File names byte for byte: POSIX names that are not UTF-8 keep their bytes from the command line to
// the file system and back into checksum lines, people see them as valid UTF-8 on one line, and
// the HMAC key is the argument's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "cli/cli.h"
#include "cli/shown_names.h"
#include "core/algorithms/hmac.h"
#include "platform/platform.h"
#include "services/checksum_files.h"
#include "services/reports.h"
#include "test_helpers.h"

namespace qln {
namespace {

// Serves "abc" for every name, except that a name starting with '!' cannot be opened.
std::unique_ptr<InputFile> open_abc(const std::u16string& path, uint32_t& error) {
    if (!path.empty() && path[0] == u'!') {
        error = 2;
        return nullptr;
    }
    return test::FakeFile::holding(test::bytes_of("abc"));
}

const std::string kAbcMd5 = "900150983cd24fb0d6963f7d28e17f72";

#ifndef _WIN32
TEST(NativeNames, EveryByteSurvivesTheRoundTrip) {
    struct Row {
        const char* what;
        std::string bytes;
        std::u16string decoded;
        std::string shown;
    } rows[] = {
        {"UTF-8 decodes as usual", "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", u"a\u00e9\u65e5\U0001F600",
         "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80"},
        {"a Latin-1 byte", "l\xE9", u"l\xDCE9", "l?"},
        {"a lead byte without its follower", "\xC3(", u"\xDCC3(", "?("},
        {"a sequence cut short", "\xE6\x97", u"\xDCE6\xDC97", "??"},
        {"an overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF", "??"},
        {"an encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80", "???"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80", "????"},
        {"0xFF and 0xFE", "\xFF\xFE", u"\xDCFF\xDCFE", "??"},
        {"empty", "", u"", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(decode_native_name(r.bytes), r.decoded);
        EXPECT_EQ(encode_native_name(decode_native_name(r.bytes)), r.bytes);
        EXPECT_EQ(display_utf8(decode_native_name(r.bytes)), r.shown);
        EXPECT_TRUE(is_valid_utf8(display_utf8(decode_native_name(r.bytes))));
    }
    // Surrogates that no name decodes to cannot stand for a byte: they encode as U+FFFD.
    EXPECT_EQ(encode_native_name(u"\xDC41"), "\xEF\xBF\xBD");
    EXPECT_EQ(encode_native_name(u"\xD800"), "\xEF\xBF\xBD");
}

// Real files with names that are not UTF-8: named on the command line, found in a folder
// listing, read, and verified against a checksum file whose own name is not UTF-8 either.
TEST(NativeNames, RealFilesThatAreNotUtf8) {
    const test::TempFolder dir;
    const std::string folder = dir.path().string() + "/";
    std::ofstream(folder + "l\xE9", std::ios::binary) << "abc";
    std::ofstream(folder + "l\xE9.md5", std::ios::binary) << kAbcMd5 << "\n";  // a bare hash: for its own file

    const std::u16string path = decode_native_name(folder + "l\xE9");
    EXPECT_TRUE(file_exists(path));
    EXPECT_EQ(file_size_by_name(path), 3u);
    std::vector<std::u16string> listed = list_folder_files(decode_native_name(folder));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"l\xDCE9", u"l\xDCE9.md5"}));
    EXPECT_EQ(read_small_file(decode_native_name(folder) + listed[1], 100).value_or("?"), kAbcMd5 + "\n");

    test::CapturedConsole console;
    EXPECT_EQ(run_qln({u"--verify", u"-a", u"md5", u"-f", u"sum", path}, Settings(), console), 0) << console.err_text;
    EXPECT_EQ(console.out_text, kAbcMd5 + " *" + folder + "l\xE9\nOK: " + folder + "l\xE9 (l\xE9.md5)\n");
}
#endif

TEST(NativeNames, DisplayShowsUnpairedSurrogatesAsQuestionMarks) {
    EXPECT_EQ(display_utf8(u"a\xD800"
                           u"b"),
              "a?b");
    EXPECT_EQ(display_utf8(u"\xDC00\xD800"), "??");
    EXPECT_EQ(display_utf8(u"\U0001F600\u00e9"), "\xF0\x9F\x98\x80\xC3\xA9");
    EXPECT_EQ(display_utf8(u""), "");
}

// How qln writes names: their own bytes, so that two names stay two, and one line for each line
// qln writes, in GNU's escaped form where a name holds a line break.
TEST(CliNames, EveryLineShowsNamesAsTheyAre) {
#ifdef _WIN32
    const bool posix = false;
#else
    const bool posix = true;
#endif
    struct Row {
        const char* what;
        std::vector<std::u16string> args;
        std::string out;
        std::string err;
    } rows[] = {
        {"sum: a backslash is part of a POSIX name, and escaped the coreutils way",
         {u"-f", u"sum", u"dir/back\\slash.txt"},
         posix ? "\\" + kAbcMd5 + " *dir/back\\\\slash.txt\n" : kAbcMd5 + " *dir/back\\slash.txt\n",
         ""},
        {"sum: line feed and carriage return are escaped",
         {u"-f", u"sum", u"a\nb\rc"},
         "\\" + kAbcMd5 + " *a\\nb\\rc\n",
         ""},
        {"sum: several results keep the escape and the parenthesised name",
         {u"-f", u"sum", u"-a", u"md5,md5", u"x\ny"},
         "\\" + kAbcMd5 + " *x\\ny  (MD5)\n\\" + kAbcMd5 + " *x\\ny  (MD5)\n",
         ""},
        {"sum: the name as given, with its folders, as sha256sum writes it",
         {u"-f", u"sum", u"C:\\dir/sub\\file.bin"},
         posix ? "\\" + kAbcMd5 + " *C:\\\\dir/sub\\\\file.bin\n" : kAbcMd5 + " *C:\\dir/sub\\file.bin\n",
         ""},
        {"File: header with an escape sequence and a C1 control, as they are (the terminal's are shown apart)",
         {u"a\x1b[31mb", u"c\u009bd"},
         "File: a\x1b[31mb\nMD5: " + kAbcMd5 + "\n\nFile: c\u009bd\nMD5: " + kAbcMd5 + "\n\n",
         ""},
        {"error line of a name with a line break, escaped as GNU does", {u"!evil\nOK: x"}, "", "\\!evil\\nOK: x: "},
        {"compare line",
         {u"-c", u"900150983CD24FB0D6963F7D28E17F72", u"a\rb"},
         "MD5: " + kAbcMd5 + "\n\\OK: a\\rb\n",
         ""},
        {"text header of a name with a line break",
         {u"x\ny", u"z"},
         "\\File: x\\ny\nMD5: " + kAbcMd5 + "\n\nFile: z\nMD5: " + kAbcMd5 + "\n\n",
         ""},
        {"JSON gives the name back: a lone surrogate as its escape",
         {u"-f", u"json", u"x\xD800y\n"},
         "[\n{\n  \"file\": \"x\\ud800y\\n\",\n  \"size\": 0,\n  \"hashes\": {\n    \"MD5\": \"" + kAbcMd5 +
             "\"\n  }\n}\n]\n",
         ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::u16string> args = {u"-a", u"md5"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        test::CapturedConsole console;
        run_qln(args, Settings(), console, open_abc);
        EXPECT_EQ(console.out_text, r.out);
        // Error lines: the name as shown, then the system's text, on one line.
        EXPECT_EQ(console.err_text.substr(0, r.err.size()), r.err);
        EXPECT_EQ(std::count(console.err_text.begin(), console.err_text.end(), '\n'), r.err.empty() ? 0 : 1);
    }
}

// Two names that differ only in what UTF-8 cannot hold (on POSIX bytes that are not UTF-8, on
// Windows lone surrogates) stay two in JSON, each as its own escape, and read back as themselves.
TEST(CliNames, JsonGivesEveryNameBack) {
    struct Case {
        std::u16string name;
        std::string json;
    } cases[] = {
        {u"plain \u00e9\U0001F600", "plain \xC3\xA9\xF0\x9F\x98\x80"},
        {u"l\xDCE9", "l\\udce9"},  // the byte 0xE9 of a POSIX name
        {u"l\xDCE8", "l\\udce8"},
        {u"x\xD800", "x\\ud800"},
        {u"\xDC00\xD800\xD83D\xDE00", "\\udc00\\ud800\xF0\x9F\x98\x80"},
        {u"q\"\\\n\x01", "q\\\"\\\\\\n\\u0001"},
    };
    std::set<std::string> seen;
    for (const Case& c : cases) {
        EXPECT_EQ(json_name(c.name), c.json) << display_utf8(c.name);
        EXPECT_TRUE(seen.insert(json_name(c.name)).second);
    }
}

// A line that names a file with a line break starts with "\\" and holds the name escaped, as
// sha256sum writes it; a terminal is given no control character of a name.
TEST(CliNames, LinesEscapeLineBreaksAndTerminalsGetNoControls) {
    const bool posix = path_separator() == u'/';
    EXPECT_EQ(shown_line("OK: a b"), "OK: a b\n");
    EXPECT_EQ(shown_line("OK: back\\slash"), "OK: back\\slash\n");
    EXPECT_EQ(shown_line("OK: a\nb\\c\rd"), posix ? "\\OK: a\\nb\\\\c\\rd\n" : "\\OK: a\\nb\\c\\rd\n");
    EXPECT_EQ(terminal_safe("File: a\x1b[31mb\tc\x7f\xC2\x9B\xC3\xA9\r\n"), "File: a?[31mb\tc??\xC3\xA9\r\n");
    EXPECT_EQ(progress_name(u"a\tb\nc\xDCE9"), "a?b?c?");
}

// The HMAC key is the argument's bytes on POSIX (0xFF and 0xFE differ), and the UTF-8 form of the
// typed text on Windows.
TEST(CliNames, HmacKeyIsTheArgumentsBytes) {
    struct Row {
        std::u16string arg;
        std::string key;
    };
    std::vector<Row> rows = {{u"key", "key"}, {u"cl\u00e9", "cl\xC3\xA9"}, {u"\U0001F511", "\xF0\x9F\x94\x91"}};
#ifndef _WIN32
    rows.push_back({decode_native_name("\xFF"), "\xFF"});
    rows.push_back({decode_native_name("\xFE"), "\xFE"});
    rows.push_back({decode_native_name("k\xE9y\x80"), "k\xE9y\x80"});
#endif
    std::set<std::string> seen;
    for (const Row& r : rows) {
        SCOPED_TRACE(display_utf8(r.arg));
        test::CapturedConsole console;
        ASSERT_EQ(
            run_qln({u"-f", u"sum", u"-a", u"sha2-256", u"--hmac", r.arg, u"file"}, Settings(), console, open_abc), 0);
        HasherPtr h = make_hmac(*find_algorithm("sha2-256"), r.key);
        h->update(reinterpret_cast<const uint8_t*>("abc"), 3);
        const std::string expected = to_hex(h->final(), false) + " *file  (HMAC-SHA2 256)\n";
        ASSERT_GE(console.out_text.size(), expected.size());
        EXPECT_EQ(console.out_text.substr(console.out_text.size() - expected.size()), expected);
        EXPECT_TRUE(seen.insert(expected).second) << "two keys gave one HMAC";
    }
}

}  // namespace
}  // namespace qln
