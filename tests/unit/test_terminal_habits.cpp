// Names for -a, the walk of -r and the progress line's text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cli/algorithm_names.h"
#include "cli/cli.h"
#include "cli/folder_walk.h"
#include "cli/progress.h"
#include "platform/platform.h"
#include "test_helpers.h"

namespace qln {
namespace {

namespace fs = std::filesystem;

TEST(AlgorithmNames, IdsInAnyCaseAndFamiliarNames) {
    struct Row {
        const char* name;
        const char* id;  // nullptr: not a name of any algorithm
    };
    const Row rows[] = {
        // clang-format off
        {"sha2-256", "sha2-256"},       {"SHA2-256", "sha2-256"},       {"Blake3", "blake3"},
        {"sha1", "sha1"},               {"SHA-1", "sha1"},              {"sha224", "sha2-224"},
        {"sha256", "sha2-256"},         {"SHA384", "sha2-384"},         {"sha512", "sha2-512"},
        {"sha-224", "sha2-224"},        {"Sha-256", "sha2-256"},        {"sha-384", "sha2-384"},
        {"sha-512", "sha2-512"},        {"sha512-224", "sha2-512-224"}, {"sha512-256", "sha2-512-256"},
        {"SHA-512/256", "sha2-512-256"}, {"blake2b", "blake2b-512"},    {"BLAKE2b512", "blake2b-512"},
        {"blake2s", "blake2s-256"},     {"blake2s256", "blake2s-256"},  {"ripemd160", "ripemd-160"},
        {"RMD160", "ripemd-160"},       {"tiger", "tiger-192-3"},       {"TIGER", "tiger-192-3"},
        {"crc32", "crc32"},             {"CRC32B", "crc32b"},           {"xxh3", "xxh3-64"},
        {"XXH128", "xxh3-128"},         {"xxh3-128", "xxh3-128"},       {"xxh3-64", "xxh3-64"},
        {"", nullptr},                  {"sha", nullptr},               {"sha256sum", nullptr},
        {"sha2_256", nullptr},          {" sha1", nullptr},             {"hmac:md5", nullptr},
        {"all", nullptr},               {"md5,sha1", nullptr},
        // clang-format on
    };
    for (const Row& r : rows) {
        const AlgorithmInfo* info = algorithm_by_name(r.name);
        if (r.id == nullptr) {
            EXPECT_EQ(info, nullptr) << r.name;
        } else {
            ASSERT_NE(info, nullptr) << r.name;
            EXPECT_STREQ(info->id, r.id) << r.name;
        }
    }
    // Every alias lands on a row that exists (a catalogue rename would otherwise go unnoticed).
    for (const char* alias :
         {"sha224", "sha512-224", "sha512-256", "blake2b", "blake2s", "ripemd160", "tiger", "xxh3", "xxh128"})
        EXPECT_NE(algorithm_by_name(alias), nullptr) << alias;
    EXPECT_TRUE(means_all_algorithms("all"));
    EXPECT_TRUE(means_all_algorithms("ALL"));
    EXPECT_FALSE(means_all_algorithms("all,md5"));
}

TEST(AlgorithmNames, SuggestionsForUnknownNames) {
    struct Row {
        const char* name;
        const char* suggestion;  // nullptr: nothing close enough
    };
    const Row rows[] = {
        {"sha2_256", "sha2-256"},   // one edit from an id
        {"SHA2-265", "sha2-256"},   // two neighbours swapped, any case
        {"sha2-2566", "sha2-256"},  // one more character
        {"md55", "md5"},
        {"sha265", "sha2-256"},     // near a familiar name: the id it stands for
        {"blake2", "blake2b-512"},  // a family none of whose rows is computed by default: its first
        {"sha256sum", "sha2-256"},  // a familiar name begins it
        {"whirl", "whirlpool"},     // it begins an id
        {" sha1", "sha1"},
        {"streebog", "streebog-256"},
        {"sha3", "sha3-256"},  // a family: its row computed by default
        {"b3", "blake3"},
        {"GOST94", "gost"},              // a list extension, a tag
        {"crc", "crc32b"},               // begins several ids: the one by default
        {"blake2b-256", "blake2b-512"},  // a size the family lacks: not blake2s-256
        {"sha2-2O56", "sha2-256"},       // within the family, nearest
        {"xxh12", "xxh3-128"},           // it begins a familiar name (xxh128)
        {"xxh3_64", "xxh3-64"},
        {"xyzzy", nullptr},
        {"hmac:md5", nullptr},
        {"qq", nullptr},
        {"", nullptr},
    };
    for (const Row& r : rows) {
        const std::optional<std::string> got = suggest_algorithm(r.name);
        if (r.suggestion == nullptr) {
            EXPECT_FALSE(got.has_value()) << r.name << " -> " << got.value_or("");
        } else {
            EXPECT_EQ(got.value_or("<none>"), r.suggestion) << r.name;
        }
    }
}

TEST(ProgressText, ShortensLongNamesInTheMiddleOnCharacterBoundaries) {
    // 60 characters, each two bytes in UTF-8: a cut inside one would leave invalid text.
    std::string name;
    for (int i = 0; i < 30; ++i) name += "\xC3\xA9\xC3\xB6";  // "éö"
    const std::string text = progress_text(name + ".bin", 50, 200, 25.0 * 1000 * 1000);
    const std::string shown = text.substr(0, text.find("  "));
    EXPECT_TRUE(is_valid_utf8(shown)) << shown;
    EXPECT_NE(shown.find("..."), std::string::npos);
    EXPECT_EQ(shown.substr(shown.size() - 4), ".bin");
    size_t characters = 0;
    for (char c : shown) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_EQ(characters, 40u);
    EXPECT_EQ(text.substr(shown.size()), "   25%  25.0 MB/s  0:00 left");

    EXPECT_EQ(progress_text("short", 3000000000, 9000000000, 1e9), "short   33%  1000.0 MB/s  0:06 left");
    EXPECT_EQ(progress_text("-", 5500000, 0, 2750000), "-  5.5 MB  2.8 MB/s");  // size unknown
    EXPECT_EQ(progress_text("slow", 0, 7200 * 1000000ull, 1e6).substr(0, 10), "slow    0%");
    EXPECT_EQ(progress_text("slow", 1, 7200 * 1000000ull, 1e6), "slow    0%  1.0 MB/s  2:00:00 left");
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
