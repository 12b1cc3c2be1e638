// Wildcards in file arguments: expanded by qln on Windows, left to the shell on POSIX.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/cli.h"
#include "cli/file_arguments.h"
#include "platform/platform.h"
#include "test_helpers.h"

namespace qln {
namespace {

namespace fs = std::filesystem;

// Builds a small folder tree for each test and checks what file arguments turn into. On Windows a
// pattern in the last part of a path becomes the names it finds, and an error number tells a
// search without matches from one that failed. On other systems the arguments must come back as
// typed, so _WIN32 decides which tests are built.
class Wildcards : public test::FolderTest {
protected:
    void SetUp() override {
        // The bytes C3 A9 are UTF-8 for é, which u8path decodes whatever the system's narrow
        // encoding. The folder sub.bin lets a pattern for files match a folder too.
        for (const char* name : {"a.bin", "B.bin", "\xC3\xA9.bin", "c.txt", "sub.bin/inside.bin"}) {
            const fs::path path = dir_ / fs::u8path(name);
            // Opening a stream creates no folders, so the parent must come first; one that already
            // exists is no error.
            fs::create_directories(path.parent_path());
            std::ofstream(path) << name;
        }
    }
    // A name of the test folder, joined with `separator`.
    std::u16string in_dir(std::u16string_view name, char16_t separator = path_separator()) const {
        return dir_.u16string() + separator + std::u16string(name);
    }
};

#ifdef _WIN32
TEST_F(Wildcards, LastComponentMatchesFilesAndFoldersByTheSystemsRules) {
    // Starts at 1, so the 0 expected below shows that the call itself sets it.
    uint32_t error = 1;
    std::vector<std::u16string> names = expand_wildcards(in_dir(u"*.BIN"), error);
    // Sorted because the order of the results is not what this test checks. By code unit 'B' comes
    // before 'a', and é last.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(names, (std::vector<std::u16string>{in_dir(u"B.bin"), in_dir(u"a.bin"), in_dir(u"sub.bin"),
                                                  in_dir(u"\u00e9.bin")}));
    // The folder part is kept as typed, slashes and all; "." and ".." are never matches.
    names = expand_wildcards(in_dir(u"?.txt", u'/'), error);
    EXPECT_EQ(names, std::vector<std::u16string>{in_dir(u"c.txt", u'/')});
    names = expand_wildcards(in_dir(u".*"), error);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(error, 0u);
}

TEST_F(Wildcards, WhatIsNoPatternStandsForItself) {
    // In turn: a plain name, a missing one, a wildcard in the folder part only, two with
    // characters no Windows name may hold, "-", and a prefix whose '?' is no wildcard.
    for (const std::u16string& argument :
         {in_dir(u"a.bin"), in_dir(u"none.bin"), in_dir(u"s*\\inside.bin"), in_dir(u"bad|name?.bin"),
          in_dir(u"q<.bin*"), std::u16string(u"-"), std::u16string(u"\\\\?\\") + in_dir(u"a.bin")}) {
        uint32_t error = 1;
        EXPECT_EQ(expand_wildcards(argument, error), std::vector<std::u16string>{argument}) << utf16_to_utf8(argument);
        EXPECT_EQ(error, 0u);
    }
    // The extended-length form is a prefix, not a wildcard.
    uint32_t error = 0;
    EXPECT_EQ(expand_wildcards(u"\\\\?\\" + in_dir(u"a.*"), error),
              std::vector<std::u16string>{u"\\\\?\\" + in_dir(u"a.bin")});
}

TEST_F(Wildcards, NoMatchIsEmptyAndAMissingFolderSaysWhy) {
    uint32_t error = 1;
    EXPECT_TRUE(expand_wildcards(in_dir(u"*.none"), error).empty());
    EXPECT_EQ(error, 0u);
    EXPECT_TRUE(expand_wildcards(in_dir(u"nosuch\\*.bin"), error).empty());
    // Both lists are empty, so only the error tells a missing folder from a pattern without
    // matches.
    EXPECT_NE(error, 0u);
}

TEST_F(Wildcards, FileArgumentsInNameOrderNoMatchKeptInItsPlace) {
    CliOptions options;
    options.files = {u"x", in_dir(u"*.none"), in_dir(u"*.bin"), in_dir(u"c.*")};
    expand_file_arguments(options);
    // Names are sorted within one pattern, while the arguments keep their typed order: c.txt comes
    // after sub.bin.
    EXPECT_EQ(options.files,
              (std::vector<std::u16string>{u"x", in_dir(u"*.none"), in_dir(u"B.bin"), in_dir(u"a.bin"),
                                           in_dir(u"sub.bin"), in_dir(u"\u00e9.bin"), in_dir(u"c.txt")}));
    EXPECT_EQ(options.unmatched, (std::map<size_t, uint32_t>{{1, 0}}));
    EXPECT_EQ(unmatched_line(u"*.iso", 0), "qln: *.iso: no file matches\n");
}
#else
TEST_F(Wildcards, TheShellExpandedAlreadyWhatReachesQlnIsAName) {
    CliOptions options;
    // These patterns would match files of the fixture, so getting them back unchanged shows that
    // nothing was expanded.
    options.files = {in_dir(u"*.bin"), in_dir(u"?.txt"), u"-"};
    const std::vector<std::u16string> typed = options.files;
    expand_file_arguments(options);
    EXPECT_EQ(options.files, typed);
    EXPECT_TRUE(options.unmatched.empty());
}
#endif

}  // namespace
}  // namespace qln
