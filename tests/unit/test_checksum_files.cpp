// Checksum-file discovery: line formats, encodings, listing order and limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "checksum_folder.h"
#include "platform/platform.h"

namespace qln {
namespace {

// ---------------------------------------------------------------------------------------------
// Line formats

// ---------------------------------------------------------------------------------------------
// Encodings

TEST(ChecksumDecode, ByteOrderMarksAndFallbacks) {
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"", u""},
        {"\xFF\xFE", u""},
        {utf16le_file(u"a\u00E9\U0001F600"), u"a\u00E9\U0001F600"},
        // clang-format off
        {"\xFF\xFE" "a\0b"s, u"a"},  // odd last byte dropped
        {"\xFF\xFE" "a"s, u""},
        // clang-format on
        {"\xEF\xBB\xBF", u""},
        {"\xEF\xBB\xBF"
         "caf\xC3\xA9",
         u"caf\u00E9"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xEF\xBB", ansi_to_utf16("\xEF\xBB")},  // truncated signature
        {"caf\xE9", ansi_to_utf16("caf\xE9")},    // not UTF-8
        {"\xEF\xBB\xBF"
         "caf\xE9",
         ansi_to_utf16("caf\xE9")},                       // signature, then ANSI
        {"\xFE\xFF\0a"s, ansi_to_utf16("\xFE\xFF\0a"s)},  // big-endian not recognised
        {"\xED\xA0\x80", ansi_to_utf16("\xED\xA0\x80")},  // encoded surrogate
        {"\xC0\xAF", ansi_to_utf16("\xC0\xAF")},          // overlong
        {"a\0b"s, u"a\0b"s},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(decode_text_file(cases[i].bytes), cases[i].text) << i;
}

TEST_F(ChecksumFolder, EveryEncodingReadsAlike) {
    const std::u16string name = u"caf\u00E9.iso";
    const std::string utf8_name = "caf\xC3\xA9.iso";
    write(u"md5sums", kMd5 + "  " + utf8_name + "\n");                       // UTF-8
    write(u"sha1sums", "\xEF\xBB\xBF" + kSha1 + " *" + utf8_name + "\r\n");  // UTF-8 signature
    write(u"sha256sums",
          utf16le_file(u"SHA256 (" + name + u") = " + w(kSha256) + u"\r\n") + "!");  // odd
    auto found = by_file(name);
    ASSERT_EQ(found.size(), 3u);
    expect_entry(found[u"md5sums"], u"md5sums", "md5", kMd5);
    expect_entry(found[u"sha1sums"], u"sha1sums", "sha1", kSha1);
    expect_entry(found[u"sha256sums"], u"sha256sums", "sha2-256", kSha256);
}

TEST_F(ChecksumFolder, AnsiCodePageAndCaseBeyondAscii) {
    // Whatever the ANSI code page makes of byte 0xE9 is the name the listed line means.
    const std::u16string ansi_name = ansi_to_utf16("caf\xE9.iso");
    write(u"checksums", kMd5 + "  caf\xE9.iso\n");
    auto entries = find(ansi_name);
    ASSERT_EQ(entries.size(), 1u);
    expect_entry(entries[0], u"checksums", "md5", kMd5);

    // Where names fold at all (Windows), only A to Z fold: "CAFÉ.ISO" is another name than
    // "café.iso", "CAFé.ISO" is the same. On POSIX letter case tells names apart.
    write(u"sha256sums",
          "SHA256 (CAF\xC3\x89.ISO) = " + std::string(64, 'a') + "\nSHA256 (CAF\xC3\xA9.ISO) = " + kSha256Upper + "\n");
    fs::remove(at(u"checksums"));
    entries = find(u"caf\u00E9.iso");
    if (path_separator() != u'\\') {
        EXPECT_TRUE(entries.empty());
        return;
    }
    ASSERT_EQ(entries.size(), 1u);
    expect_entry(entries[0], u"sha256sums", "sha2-256", kSha256);
}

TEST_F(ChecksumFolder, LetterCaseOfNamesMattersWhereTheFileSystemKeepsIt) {
    // a.bin and A.BIN side by side, a list naming only A.BIN and an own checksum file of each: on
    // POSIX each is judged by its own lines only; on Windows, where they are one file, ASCII case
    // does not matter.
    const bool windows = path_separator() == u'\\';
    if (!windows) write(u"A.BIN", "other");
    write(u"MD5SUMS", kMd5 + "  A.BIN\n");
    write(u"A.BIN.sha1", kSha1 + "\n");
    auto found = by_file(u"a.bin");
    if (windows) {
        ASSERT_EQ(found.size(), 2u);
        expect_entry(found[u"MD5SUMS"], u"MD5SUMS", "md5", kMd5);
        expect_entry(found[u"A.BIN.sha1"], u"A.BIN.sha1", "sha1", kSha1);
        return;
    }
    EXPECT_TRUE(found.empty());
    found = by_file(u"A.BIN");
    ASSERT_EQ(found.size(), 2u);
    expect_entry(found[u"MD5SUMS"], u"MD5SUMS", "md5", kMd5);
    expect_entry(found[u"A.BIN.sha1"], u"A.BIN.sha1", "sha1", kSha1);
    // The extension's case never matters: a.bin.SHA1 is a.bin's own checksum file.
    write(u"a.bin.SHA1", kSha1 + "\n");
    found = by_file(u"a.bin");
    ASSERT_EQ(found.size(), 1u);
    expect_entry(found[u"a.bin.SHA1"], u"a.bin.SHA1", "sha1", kSha1);
}

// ---------------------------------------------------------------------------------------------
// Discovery rules

TEST_F(ChecksumFolder, BareHashBelongsOnlyToItsOwnChecksumFile) {
    write(u"image.iso.md5", kMd5 + "\n");
    write(u"other.md5", kSha1.substr(0, 32) + "\n");
    write(u"checksums.txt", kSha256 + "\n");
    auto entries = find(u"image.iso");
    ASSERT_EQ(entries.size(), 1u);
    expect_entry(entries[0], u"image.iso.md5", "md5", kMd5);

    // An upper-case extension still makes the own checksum file.
    write(u"data.bin.SHA256", kSha256Upper + "\n");
    entries = find(u"data.bin");
    ASSERT_EQ(entries.size(), 1u);
    expect_entry(entries[0], u"data.bin.SHA256", "sha2-256", kSha256);
}

TEST_F(ChecksumFolder, AlgorithmFromTagThenExtensionThenLength) {
    write(u"checksums.txt", kSha256Upper + "  image.iso\n");
    write(u"SHA256SUMS", "SHA-256 (image.iso) = " + kSha256 + "\n");
    write(u"list.sha1", "MD5 (image.iso) = " + kMd5 + "\n");  // the tag wins over the extension
    // A tag that names no catalogue algorithm is never guessed from the extension or the length
    // (a good file would show as a mismatch); the next line of the same file still counts.
    write(u"unknown.md5", "EDON-R256 (image.iso) = " + kSha256 + "\n" + kMd5 + "  image.iso\n");
    write(u"checksum", "BLAKE2b-256 (image.iso) = " + kSha256 + "\n");
    write(u"md5sum", "TIGER (image.iso) = " + std::string(48, 'a') + "\n");  // rhash --bsd's Tiger
    // Tags of other catalogue algorithms name them, whatever the file is called.
    write(u"sha1sums", "SHA3-256 (image.iso) = " + kSha256Upper + "\n");
    write(u"image.iso.sfv", "BLAKE2b   (image.iso) = " + std::string(128, 'b') + "\n");
    auto found = by_file(u"image.iso");
    ASSERT_EQ(found.size(), 7u);
    expect_entry(found[u"md5sum"], u"md5sum", "tiger-192-3", std::string(48, 'a'));
    expect_entry(found[u"sha1sums"], u"sha1sums", "sha3-256", kSha256);
    expect_entry(found[u"image.iso.sfv"], u"image.iso.sfv", "blake2b-512", std::string(128, 'b'));
    expect_entry(found[u"checksums.txt"], u"checksums.txt", "sha2-256", kSha256);
    // Only the length spoke for that one: the other algorithms of its length are tried too.
    EXPECT_TRUE(found[u"checksums.txt"].guessed());
    EXPECT_EQ(found[u"checksums.txt"].candidates()[1]->id, std::string("blake3"));
    EXPECT_FALSE(found[u"SHA256SUMS"].guessed());
    expect_entry(found[u"SHA256SUMS"], u"SHA256SUMS", "sha2-256", kSha256);
    expect_entry(found[u"list.sha1"], u"list.sha1", "md5", kMd5);
    expect_entry(found[u"unknown.md5"], u"unknown.md5", "md5", kMd5);
}

TEST_F(ChecksumFolder, SfvAndCrcFiles) {
    write(u"set.sfv", "; made by hand\r\nother.bin 00000000\r\nmy image.iso DEADBEEF\r\n");
    write(u"set.crc", "0badf00d  my image.iso\n");
    write(u"hash-first.sfv", "12345678 my image.iso\n");
    auto found = by_file(u"my image.iso");
    ASSERT_EQ(found.size(), 3u);
    expect_entry(found[u"hash-first.sfv"], u"hash-first.sfv", "crc32b", "12345678");
    expect_entry(found[u"set.sfv"], u"set.sfv", "crc32b", "deadbeef");
    expect_entry(found[u"set.crc"], u"set.crc", "crc32b", "0badf00d");
}

TEST_F(ChecksumFolder, ALineWithFolderPartsSpeaksOnlyForTheFileItNames) {
    // A line describes the file only when its name, from the list's folder, is that file: one
    // about old/image.iso judges another file, and a good image.iso must not fail by it.
    write(u"md5sums", kMd5 + "  sub/dir/image.iso\n");
    write(u"sha1sums", kSha1 + " *sub\\image.iso\n");
    write(u"sha256sums", kSha256 + "  image.iso/\n");  // names a folder, not the file
    write(u"SHA512SUMS", "SHA256 (./sub/../image.iso) = " + kSha256 + "\n");
    auto found = by_file(u"image.iso");
    ASSERT_EQ(found.size(), 1u);
    expect_entry(found[u"SHA512SUMS"], u"SHA512SUMS", "sha2-256", kSha256);
}

TEST_F(ChecksumFolder, OnlyTheFirstUsableLineOfAFileCounts) {
    write(u"checksums", "# list\n\n" + kMd5 + "  other.iso\n" + "zz  image.iso\n" + std::string(10, 'a') +
                            "  image.iso\n" + kMd5 + "  image.iso\n" + kSha256 + "  image.iso\n");
    auto entries = find(u"image.iso");
    ASSERT_EQ(entries.size(), 1u);
    expect_entry(entries[0], u"checksums", "md5", kMd5);  // ten digits fit no algorithm: skipped
}

TEST_F(ChecksumFolder, TheFileItselfIsNeverItsOwnChecksumFile) {
    write(u"list.md5", kMd5 + "  list.md5\n" + kMd5 + "\n");
    EXPECT_TRUE(find(u"list.md5").empty());
    EXPECT_TRUE(find_checksum_entries(path_of(u"LIST.MD5")).empty());
}

TEST_F(ChecksumFolder, PathsWithoutAFileNameOrFolderYieldNothing) {
    write(u"checksums", kMd5 + "\n" + kMd5 + "  image.iso\n");
    write_target_once(u"image.iso");
    EXPECT_TRUE(find_checksum_entries(u"image.iso").empty());
    EXPECT_TRUE(find_checksum_entries(u"").empty());
    // A path ending in a separator names the folder: nameless lines must not count for it.
    EXPECT_TRUE(find_checksum_entries(folder() + path_separator()).empty());
    EXPECT_TRUE(find_checksum_entries(folder() + u"/").empty());
    EXPECT_TRUE(find_checksum_entries(path_of(u"missing") + path_separator() + u"image.iso").empty());
    EXPECT_EQ(find_checksum_entries(path_of(u"image.iso")).size(), 1u);
}

TEST_F(ChecksumFolder, EntriesFollowTheFolderListing) {
    const std::vector<std::u16string> names = {u"b.md5", u"checksums.txt", u"a.sha1", u"z.sfv", u"md5sums"};
    for (size_t i = 0; i < names.size(); ++i) {
        std::string hex = kMd5;
        if (names[i] == u"a.sha1") hex = kSha1;  // a hash must fit the list's algorithm
        hex[0] = static_cast<char>('0' + i);
        write(names[i], names[i] == u"z.sfv" ? "image.iso " + hex.substr(0, 8) + "\n" : hex + "  image.iso\n");
    }
    write(u"notes.txt", kMd5 + "  image.iso\n");  // not a checksum file
    write(u"sub.md5/inner.md5", kMd5 + "  image.iso\n");
    std::vector<std::u16string> expected;
    for (const std::u16string& name : list_folder_files(folder()))
        if (std::find(names.begin(), names.end(), name) != names.end()) expected.push_back(name);
    ASSERT_EQ(expected.size(), names.size());

    std::vector<std::u16string> got;
    for (const ChecksumEntry& e : find(u"image.iso")) got.push_back(e.checksum_file);
    EXPECT_EQ(got, expected);
}

TEST_F(ChecksumFolder, AtMostSixtyCandidatesAreExamined) {
    // 64 candidates, two of them too large to read (they still count), and files that are not
    // candidates, which do not.
    std::set<std::u16string> oversized = {u"c07.sha1", u"c33.sha1"};
    for (int i = 0; i < 64; ++i) {
        std::string digits = std::to_string(100 + i).substr(1);
        std::u16string name = w("c" + digits + ".sha1");
        std::string line = digits + kSha1.substr(2) + "  image.iso\n";
        write(name, oversized.count(name) ? line + std::string(kMaxChecksumFileSize, '\n') : line);
        write(w("n" + digits + ".dat"), line);
    }
    std::vector<std::u16string> expected;
    size_t candidates = 0;
    for (const std::u16string& name : list_folder_files(folder())) {
        if (name[0] != u'c') continue;
        if (++candidates > 60) break;
        if (!oversized.count(name)) expected.push_back(name);
    }
    ASSERT_EQ(expected.size(), 58u);

    std::vector<std::u16string> got;
    for (const ChecksumEntry& e : find(u"image.iso")) {
        got.push_back(e.checksum_file);
        EXPECT_EQ(e.hex().substr(0, 2), utf16_to_utf8(e.checksum_file.substr(1, 2)));
    }
    EXPECT_EQ(got, expected);
}

TEST_F(ChecksumFolder, SizeLimitIsInclusive) {
    // The usable line is at the very end, so a file that is read at all is read whole.
    const std::string line = kMd5 + "  image.iso";
    write(u"fits.md5", std::string(kMaxChecksumFileSize - line.size(), '\n') + line);
    write(u"too-big.md5", std::string(kMaxChecksumFileSize + 1 - line.size(), '\n') + line);
    ASSERT_EQ(fs::file_size(at(u"fits.md5")), 4194304u);
    ASSERT_EQ(fs::file_size(at(u"too-big.md5")), 4194305u);
    auto entries = find(u"image.iso");
    ASSERT_EQ(entries.size(), 1u);
    expect_entry(entries[0], u"fits.md5", "md5", kMd5);
}

TEST_F(ChecksumFolder, TheLineForTheFileItselfSpeaksAndNoOther) {
    // A list names the target several ways; only a line naming the target itself speaks for it
    // (on Windows in any ASCII case), the first of them. "h<n>" marks line n.
    const bool windows = path_separator() == u'\\';
    std::string parent_name = utf16_to_utf8(dir_.filename().u16string());
    std::string absolute = utf16_to_utf8(path_of(u"app.bin"));
    struct Case {
        std::string lines;
        int expected;  // which line speaks for app.bin; 0 for none
    } cases[] = {
        {"h1  old/app.bin\nh2  app.bin\n", 2},
        {"h1  old/app.bin\nh2  ./app.bin\n", 2},
        {"h1  old\\app.bin\nh2 *.\\app.bin\n", 2},
        {"h1  old/app.bin\nh2  sub/../app.bin\n", 2},
        {"h1  old/app.bin\nh2  ../" + parent_name + "/app.bin\n", 2},
        {"h1  old/app.bin\nh2  " + absolute + "\n", 2},
        {"h1  old/APP.BIN\nh2  new/app.bin\n", 0},
        {"h1  old/app.bin\nh2  new/app.bin\n", 0},
        {"h1  ../app.bin\n", 0},
        {"SHA256 (old/app.bin) = h1\nSHA256 (app.bin) = h2\n", 2},
        {"h1  app.bin\nh2  app.bin\n", 1},
        {"h1  APP.BIN\nh2  app.bin\n", windows ? 1 : 2},  // on Windows APP.BIN is this very file
        {"h1  APP.BIN\nh2  old/app.bin\n", windows ? 1 : 0},
        {"h1  app.bin/\nh2  other.bin\n", 0},
    };
    auto hash_of_line = [](int n) { return std::string(63, '0') + static_cast<char>('0' + n); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        std::string text = c.lines;
        for (int n = 1; n <= 2; ++n) {
            const std::string mark = std::string("h") + std::to_string(n);
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
                text.replace(at, mark.size(), hash_of_line(n));
        }
        write(u"SHA256SUMS", text);
        auto entries = find(u"app.bin");
        if (c.expected == 0) {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1u);
        expect_entry(entries[0], u"SHA256SUMS", "sha2-256", hash_of_line(c.expected));
    }

    // In a file's own checksum file a bare hash is the file itself; a name elsewhere is not.
    fs::remove(at(u"SHA256SUMS"));
    write(u"app.bin.sha256", hash_of_line(1) + "  old/app.bin\n" + hash_of_line(2) + "\n");
    auto entries = find(u"app.bin");
    ASSERT_EQ(entries.size(), 1u);
    expect_entry(entries[0], u"app.bin.sha256", "sha2-256", hash_of_line(2));
}

TEST_F(ChecksumFolder, BackslashesInPosixNames) {
    if (path_separator() == u'\\') GTEST_SKIP() << "Windows names cannot hold a backslash";
    // On POSIX a name may hold "\": the path is split at "/" only, and coreutils escapes such a
    // name in its list. An unescaped backslash inside a list still separates folders.
    write(u"back\\slash.txt", "x");
    write(u"SHA256SUMS", "\\" + kSha256 + "  back\\\\slash.txt\n");
    write(u"md5sums", kMd5 + "  back\\slash.txt\n");  // a Windows list: slash.txt in folder "back"
    write(u"sha1sums", kSha1 + "  sub\\slash.txt\n");
    write(u"nl.sha256", "\\" + kSha256 + "  new\\nline.txt\n");
    auto entries = find(u"back\\slash.txt");
    ASSERT_EQ(entries.size(), 1u);
    expect_entry(entries[0], u"SHA256SUMS", "sha2-256", kSha256);

    // Those lines name slash.txt in folders "back" and "sub", not the slash.txt beside the lists.
    EXPECT_TRUE(find(u"slash.txt").empty());
    write(u"md5sums", kMd5 + "  .\\slash.txt\n");
    auto found = by_file(u"slash.txt");
    ASSERT_EQ(found.size(), 1u);
    expect_entry(found[u"md5sums"], u"md5sums", "md5", kMd5);

    entries = find(u"new\nline.txt");
    ASSERT_EQ(entries.size(), 1u);
    expect_entry(entries[0], u"nl.sha256", "sha2-256", kSha256);
}

TEST_F(ChecksumFolder, ListsThatAreNotUtf8NameFilesByTheirBytes) {
    if (path_separator() == u'\\') GTEST_SKIP() << "Windows names are UTF-16, not bytes";
    // On POSIX a name is bytes, and a list that is not UTF-8 may name a file by them, as md5sum
    // writes it. Lists made on Windows in the ANSI code page still name files by their letters.
    struct Case {
        const char* what;
        std::string on_disk;    // the file's name, as bytes
        std::string list_name;  // the checksum file's name
        std::string list;       // its bytes
        std::string algorithm;  // of the entry found, "" for none
        std::string expected;
    };
    const Case cases[] = {
        {"md5sum line", "l\xE9", "MD5SUMS", kMd5 + "  l\xE9\n", "md5", kMd5},
        {"binary mark", "l\xE9", "MD5SUMS", kMd5 + " *l\xE9\n", "md5", kMd5},
        {"BSD tag", "l\xE9", "CHECKSUMS", "SHA1 (l\xE9) = " + kSha1 + "\n", "sha1", kSha1},
        {"SFV", "l\xE9", "all.sfv", "; made on Linux\r\nl\xE9 1234ABCD\r\n", "crc32b", "1234abcd"},
        {"folder part", "l\xE9", "MD5SUMS", kMd5 + "  ./sub/../l\xE9\n", "md5", kMd5},
        {"trailing byte 0xA0 is no blank here", "x\xA0", "MD5SUMS", kMd5 + "  x\xA0\n", "md5", kMd5},
        {"UTF-8 line in a list that is not", "caf\xC3\xA9", "MD5SUMS", kMd5 + "  l\xE9\n" + kMd5 + "  caf\xC3\xA9\n",
         "md5", kMd5},
        {"ANSI letters for a UTF-8 name", "caf\xC3\xA9", "MD5SUMS", kMd5 + "  caf\xE9\n", "md5", kMd5},
        {"another name's bytes", "l\xE8", "MD5SUMS", kMd5 + "  l\xE9\n", "", ""},
        {"the UTF-8 spelling is other bytes", "l\xE9", "MD5SUMS", kMd5 + "  l\xC3\xA9\n", "", ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const fs::path folder = dir_ / ("case" + std::to_string(i));
        fs::create_directories(folder / "sub");
        std::ofstream(folder / c.on_disk, std::ios::binary) << "payload";
        std::ofstream(folder / c.list_name, std::ios::binary) << c.list;
        const auto entries = find_checksum_entries(decode_native_name((folder / c.on_disk).string()));
        if (c.algorithm.empty()) {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        EXPECT_EQ(entries.size(), 1u);
        if (!entries.empty()) expect_entry(entries[0], decode_native_name(c.list_name), c.algorithm, c.expected);
    }
}

TEST_F(ChecksumFolder, OwnChecksumFilesAreReadBeyondTheCandidateLimit) {
    // A folder of 100 files, each with its own .sha256 and .md5: 200 candidates, and every file
    // finds its own two, however far down the listing they are.
    for (int i = 0; i < 100; ++i) {
        const std::string name = std::string("f") + std::to_string(1000 + i).substr(1) + ".dat";
        const std::string digits = std::to_string(1000 + i).substr(1);
        write(w(name + ".sha256"), digits + kSha256.substr(3) + "\n");
        write(w(name + ".md5"), digits + kMd5.substr(3) + " *" + name + "\n");
    }
    ChecksumIndex index;
    for (int i = 0; i < 100; ++i) {
        const std::string name = std::string("f") + std::to_string(1000 + i).substr(1) + ".dat";
        const std::string digits = std::to_string(1000 + i).substr(1);
        write_target_once(w(name));
        ChecksumLookup lookup = index.find(path_of(w(name)));
        std::map<std::u16string, ChecksumEntry> got;
        for (const ChecksumEntry& e : lookup.entries) got.emplace(e.checksum_file, e);
        SCOPED_TRACE(name);
        ASSERT_EQ(got.size(), 2u);
        expect_entry(got[w(name + ".sha256")], w(name + ".sha256"), "sha2-256", digits + kSha256.substr(3));
        expect_entry(got[w(name + ".md5")], w(name + ".md5"), "md5", digits + kMd5.substr(3));
        EXPECT_TRUE(lookup.unreadable.empty());
    }
}

}  // namespace
}  // namespace qln
