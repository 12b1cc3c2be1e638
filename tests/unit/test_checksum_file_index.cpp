// Checksum files read once for many files (the index), those that cannot be read or are passed
// over, and hostile files: never a crash, never a hang, never an entry a differing file could pass.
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

// Opens through the platform and counts, per checksum file name, how often; chosen names fail.
struct CountingOpener {
    std::map<std::u16string, int> opens;
    std::map<std::u16string, uint32_t> fail_open;  // name -> error code at opening
    std::map<std::u16string, uint32_t> fail_read;  // name -> error code at the first read

    ChecksumFileOpener opener() {
        return [this](const std::u16string& path, uint32_t& error) -> std::unique_ptr<InputFile> {
            const std::u16string name = path.substr(file_name_start(path));
            ++opens[name];
            if (auto f = fail_open.find(name); f != fail_open.end()) {
                error = f->second;
                return nullptr;
            }
            std::unique_ptr<InputFile> inner = open_input_file(path, error);
            auto f = fail_read.find(name);
            if (!inner || f == fail_read.end()) return inner;
            std::unique_ptr<test::FakeFile> failing = test::FakeFile::holding({});
            failing->telling_size(10).failing_with(1, f->second);
            return failing;
        };
    }
};

TEST_F(ChecksumFolder, AnIndexReadsEachListOnceAndAgreesWithAFreshSearch) {
    std::string sums;
    std::vector<std::u16string> targets;
    for (int i = 0; i < 40; ++i) {
        const std::string name = std::string("t") + std::to_string(i) + ".bin";
        targets.push_back(w(name));
        write_target_once(w(name));
        sums += kSha256.substr(0, 62) + std::to_string(10 + i) + "  " + name + "\n";
        if (i % 3 == 0) write(w(name + ".md5"), kMd5 + "\n");
    }
    write(u"SHA256SUMS", sums);
    write(u"checksums.txt", "CRC32 (t7.bin) = 0badf00d\nSHA3-256 (t8.bin) = " + kSha256 + "\n");
    write(u"MD5SUMS", "");

    for (size_t budget : {kChecksumIndexBudget, size_t{1}}) {
        SCOPED_TRACE(budget);
        CountingOpener counting;
        ChecksumIndex index(counting.opener(), budget);
        for (int round = 0; round < 2; ++round) {
            for (const std::u16string& t : targets) {
                std::vector<ChecksumEntry> fresh = find_checksum_entries(path_of(t));
                ChecksumLookup indexed = index.find(path_of(t));
                ASSERT_EQ(indexed.entries.size(), fresh.size()) << utf16_to_utf8(t);
                for (size_t i = 0; i < fresh.size(); ++i) {
                    EXPECT_EQ(indexed.entries[i].checksum_file, fresh[i].checksum_file);
                    EXPECT_EQ(indexed.entries[i].algorithm, fresh[i].algorithm);
                    EXPECT_EQ(indexed.entries[i].expected, fresh[i].expected);
                }
            }
        }
        if (budget == kChecksumIndexBudget) {
            // 40 targets, two rounds: each list was opened once.
            for (const auto& [name, n] : counting.opens) EXPECT_EQ(n, 1) << utf16_to_utf8(name);
            EXPECT_EQ(counting.opens.size(), 3u + 14u);
        } else {
            // Nothing may be kept, so the lists are read again, with the same answers.
            EXPECT_GT(counting.opens[u"SHA256SUMS"], 1);
        }
    }
    auto found = by_file(u"t7.bin");
    expect_entry(found[u"checksums.txt"], u"checksums.txt", "crc32b", "0badf00d");
    found = by_file(u"t8.bin");
    expect_entry(found[u"checksums.txt"], u"checksums.txt", "sha3-256", kSha256);
}

TEST_F(ChecksumFolder, UnreadableCandidatesAreReportedNotSkippedSilently) {
    write(u"image.iso.md5", kMd5 + "\n");
    write(u"broken.sha1", kSha1 + "  image.iso\n");
    write(u"SHA256SUMS", kSha256 + "  image.iso\n");
    write(u"vanished.md5", kMd5 + "  image.iso\n");
    write(u"checksums", kMd5 + "  image.iso\n");
    write_target_once(u"image.iso");
    CountingOpener counting;
    counting.fail_open[u"broken.sha1"] = 5;
    counting.fail_read[u"SHA256SUMS"] = 13;
    ChecksumFileOpener inner = counting.opener();
    // A list removed between the listing and its opening is gone, not unreadable.
    ChecksumFileOpener opener = [&](const std::u16string& path, uint32_t& error) -> std::unique_ptr<InputFile> {
        if (path.substr(file_name_start(path)) == u"vanished.md5") {
            fs::remove(fs::path(path));
            error = 2;
            return nullptr;
        }
        return inner(path, error);
    };
    ChecksumIndex index(opener);
    for (int round = 0; round < 2; ++round) {
        ChecksumLookup lookup = index.find(path_of(u"image.iso"));
        std::map<std::u16string, std::u16string> unreadable;
        for (const UnreadableChecksumFile& u : lookup.unreadable) unreadable[u.checksum_file] = u.reason;
        ASSERT_EQ(unreadable.size(), 2u);
        EXPECT_EQ(unreadable[u"broken.sha1"], system_error_text(5));
        EXPECT_EQ(unreadable[u"SHA256SUMS"], system_error_text(13));
        std::set<std::u16string> files;
        for (const ChecksumEntry& e : lookup.entries) files.insert(e.checksum_file);
        EXPECT_EQ(files, (std::set<std::u16string>{u"image.iso.md5", u"checksums"}));
    }
    EXPECT_EQ(counting.opens[u"broken.sha1"], 1);  // a failure is remembered for the run, too
}

TEST_F(ChecksumFolder, ChecksumFilesPassedOverSayWhy) {
    // A checksum file that is there but does not judge the file says why, so that "NO CHECKSUM
    // FILE" is never a mystery; one about other files only says nothing.
    using Why = PassedOverChecksumFile::Why;
    struct Case {
        const char16_t* file;
        std::string content;
        bool passed;  // whether it is passed over for image.iso
        Why why = Why::too_large;
        std::u16string detail = u"";
    };
    const Case cases[] = {
        {u"SHA256SUMS", std::string(kMaxChecksumFileSize, '\n') + kSha256 + "  image.iso\n", true, Why::too_large},
        {u"B2SUMS", "BLAKE2b-256 (image.iso) = " + kSha256 + "\n", true, Why::unknown_algorithm, u"BLAKE2b-256"},
        {u"checksums.txt", "SHA384 (image.iso) = " + kSha256 + "\n", true, Why::improper_line},
        {u"image.iso.sha256", kSha256 + "  other.iso\n", true, Why::names_another_file, u"other.iso"},
        {u"image.iso.md5", kMd5 + "  old/image.iso\n", true, Why::names_another_file, u"old/image.iso"},
        {u"image.iso.sha1", "not a checksum\n", true, Why::no_usable_line},
        {u"image.iso.crc", "", true, Why::no_usable_line},
        {u"checksum", "BLAKE2b-256 (other.iso) = " + kSha256 + "\n" + kMd5 + "  old/image.iso\n", false},
        {u"MD5SUMS", "SHA384 (image.iso) = " + kSha256 + "\n" + kMd5 + "  image.iso\n", false},  // judged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16_to_utf8(c.file));
        for (const fs::directory_entry& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        write(c.file, c.content);
        write_target_once(u"image.iso");
        const ChecksumLookup lookup = ChecksumIndex().find(path_of(u"image.iso"));
        if (!c.passed) {
            EXPECT_TRUE(lookup.passed_over.empty());
            continue;
        }
        ASSERT_EQ(lookup.passed_over.size(), 1u);
        EXPECT_TRUE(lookup.entries.empty());
        const PassedOverChecksumFile& p = lookup.passed_over[0];
        EXPECT_EQ(p.checksum_file, c.file);
        EXPECT_EQ(p.why, c.why);
        EXPECT_EQ(p.detail, c.detail);
    }

    // Candidates beyond the limit are counted once nothing was found.
    for (const fs::directory_entry& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    for (int i = 0; i < 63; ++i) write(w("c" + std::to_string(100 + i) + ".md5"), kMd5 + "  other.iso\n");
    write_target_once(u"image.iso");
    ChecksumLookup lookup = ChecksumIndex().find(path_of(u"image.iso"));
    ASSERT_EQ(lookup.passed_over.size(), 1u);
    EXPECT_EQ(lookup.passed_over[0].why, Why::beyond_limit);
    EXPECT_EQ(lookup.passed_over[0].count, 3u);
    write(u"c999.md5", kMd5 + "  image.iso\n");
    lookup = ChecksumIndex().find(path_of(u"image.iso"));
    if (!lookup.entries.empty()) {
        EXPECT_TRUE(lookup.passed_over.empty());
    }
}

// ---------------------------------------------------------------------------------------------
// Hostile files: never a crash, never a hang, and never an entry a differing file could pass.

bool well_formed(const ChecksumEntry& e) {
    if (e.candidates().empty() || e.expected.empty()) return false;
    for (char c : e.hex())
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

TEST_F(ChecksumFolder, NearMissLinesYieldNothingEvenWithTheRightHash) {
    // Every line carries the file's true hash, but none of them states it for this file.
    const std::string h = kSha256;
    const std::string sha_lines =
        "# " + h + "  image.iso\n; " + h + "  image.iso\n" + h + "x  image.iso\n" + "0x" + h + "  image.iso\n" + h +
        "  image.iso.bak\n" + h + "  image.is\n" + h + "  ximage.iso\n" + h + " * image.iso\n" + h.substr(0, 32) + " " +
        h.substr(32) + "  image.iso\n" + "SHA256 (image.iso) " + h + "\n" + "SHA256 (image.iso) = " + h + "g\n" +
        "SHA256 (other.iso) = " + h + "\n" + h + "\xC2\xA0image.iso\n" + "\xEF\xBC\xA5" + h.substr(1) + "  image.iso\n";
    write(u"image.iso.bak.sha256", h + "\n");  // own file of another name
    write(u"other.sha256", h + "\n");          // bare hash in a foreign file
    write(u"checksums.txt", h + "\n" + sha_lines);
    write(u"image.iso.sha256", sha_lines);
    write(u"image.iso.sfv",
          "image.iso " + h.substr(0, 7) + "\nimage.iso " + h.substr(0, 9) + "\n; image.iso " + h.substr(0, 8) + "\n");
    write(u"image.iso.txt", h + "\n");  // not a checksum extension
    write(u"image.iso.sha3", h + "\n");
    write(u"sha224sum", h + "  image.iso\n");  // not a list name
    EXPECT_TRUE(find(u"image.iso").empty());
}

TEST_F(ChecksumFolder, EmptyBinaryAndBrokenFilesContributeNothingUnsafe) {
    write(u"a.iso.md5", "");
    write(u"b.iso.md5", "\xFF\xFE");
    write(u"c.iso.md5", "\xFF\xFE\x41");
    write(u"d.iso.md5", "\xEF\xBB\xBF");
    write(u"e.iso.md5", "\xFF");
    write(u"f.iso.md5", std::string(4096, '\0'));
    write(u"g.iso.md5", "\xFF\xFE" + std::string(4097, '\xD8'));  // unpaired surrogates, odd count
    for (const char16_t* name : {u"a.iso", u"b.iso", u"c.iso", u"d.iso", u"e.iso", u"f.iso", u"g.iso"})
        EXPECT_TRUE(find(name).empty()) << utf16_to_utf8(name);

    std::vector<uint8_t> noise = test::pseudo_random_bytes(1 << 20, 7);
    write(u"noise.iso.md5", std::string(noise.begin(), noise.end()));
    write(u"checksums", std::string(noise.begin(), noise.end()));
    for (const ChecksumEntry& e : find(u"noise.iso")) EXPECT_TRUE(well_formed(e)) << e.hex();
}

TEST_F(ChecksumFolder, MegabyteLinesAreReadThroughLinearly) {
    // Long lines built to make naive searches for " (", ") = " and separators quadratic; the
    // usable line after them must still be found.
    const size_t mib = 1 << 20;
    std::string text;
    for (size_t i = 0; i < mib / 3; ++i) text += "a (";
    text += "\n";
    for (size_t i = 0; i < mib / 8; ++i) text += "x (b";
    for (size_t i = 0; i < mib / 8; ++i) text += ") = ";
    text += "\n";
    text += std::string(mib / 2, '1') + std::string(mib / 2, ' ') + "other.iso\n";
    text += kSha256 + "  image.iso\n";
    ASSERT_LE(text.size(), kMaxChecksumFileSize);
    write(u"checksums.txt", text);
    auto entries = find(u"image.iso");
    ASSERT_EQ(entries.size(), 1u);
    expect_entry(entries[0], u"checksums.txt", "sha2-256", kSha256);

    // A megabyte of UTF-16 hex digits with no name: a bare hash of no known length in a list
    // file yields nothing.
    write(u"md5sums", utf16le_file(std::u16string(mib, u'a')));
    EXPECT_EQ(find(u"image.iso").size(), 1u);
}

}  // namespace
}  // namespace qln
