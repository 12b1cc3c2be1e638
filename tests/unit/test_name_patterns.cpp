// The patterns --exclude takes: fnmatch's rules, matched against names and paths of a walk.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fnmatch.h>
#endif

#include <random>

#include "cli/name_patterns.h"
#include "platform/platform.h"
#include "platform/system_text.h"

namespace qln {
namespace {

struct GlobCase {
    const char* pattern;
    const char* text;
    bool plain;     // without FNM_PATHNAME
    bool pathname;  // with it
};

// Written from fnmatch(3); on POSIX the C library says the same of each (ExcludePatterns.AgreeWithFnmatch).
constexpr GlobCase kGlobCases[] = {
    {"*.tmp", "a.tmp", true, true},
    {"*.tmp", ".tmp", true, true},  // no FNM_PERIOD: a leading dot is any character
    {"*.tmp", "a.tmp.x", false, false},
    {"*", "", true, true},
    {"", "", true, true},
    {"", "a", false, false},
    {"?", "", false, false},
    {"?", "é", true, true},  // one character, two bytes in UTF-8
    {"a?c", "abc", true, true},
    {"a?c", "a/c", true, false},
    {"a*c", "a/b/c", true, false},
    {"a/*/c", "a/b/c", true, true},
    {"a/*/c", "a/b/x/c", true, false},
    {"*/*.o", "build/x.o", true, true},
    {"*/*.o", "build/sub/x.o", true, false},
    {"*b*b*", "abab", true, true},
    {"*ab", "aab", true, true},
    {"a*b*c", "axxbyyc", true, true},
    {"a*b*c", "axxbyy", false, false},
    {"[abc]", "b", true, true},
    {"[!abc]", "b", false, false},
    {"[^abc]", "d", true, true},
    {"[a-c]x", "bx", true, true},
    {"[a-c]x", "dx", false, false},
    {"[]]", "]", true, true},
    {"[!]]", "a", true, true},
    {"[a-]", "-", true, true},
    {"[/]", "/", true, false},
    {"a[/]b", "a/b", true, false},
    {"[!a]", "/", true, false},
    {"[ab", "[ab", true, true},  // not closed: a literal "["
    {"\\*", "*", true, true},
    {"\\*", "a", false, false},
    {"\\[a]", "[a]", true, true},
    {"[\\]]", "]", true, true},
    {"*.[ch]", "main.c", true, true},
    {"[[:digit:]]*", "7up", true, true},
    {"[![:digit:]]*", "7up", false, false},
    {"[[:alpha:][:digit:]]", "x", true, true},
    {"[[:upper:]]", "x", false, false},
    {"[[:space:]]", "\t", true, true},
    {"[[:punct:]]", "/", true, false},
    {"[[:xdigit:]][[:xdigit:]]", "fF", true, true},
    {"*.[ch]", "main.o", false, false},
    {"**", "a/b", true, false},
    {"a/**/b", "a/x/b", true, true},
    {"*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, false},
};

TEST(ExcludePatterns, GlobRules) {
    for (const GlobCase& c : kGlobCases) {
        const std::u16string pattern = utf8_to_utf16(c.pattern), text = utf8_to_utf16(c.text);
        EXPECT_EQ(glob_match(pattern, text, {.pathname = false}), c.plain) << c.pattern << " " << c.text;
        EXPECT_EQ(glob_match(pattern, text, {.pathname = true}), c.pathname) << c.pattern << " " << c.text;
    }
    // Without escapes, "\" is a character like another (Windows' separator, turned to "/" first).
    EXPECT_TRUE(glob_match(u"a\\*", u"a\\bc", {.escapes = false}));
    EXPECT_FALSE(glob_match(u"a\\*", u"a*", {.escapes = false}));
    EXPECT_TRUE(glob_match(u"a\\*", u"a*"));
    // A character beyond the first plane is one character, its surrogate pair never split.
    EXPECT_TRUE(glob_match(u"?.txt", u"\U0001F600.txt"));
    EXPECT_FALSE(glob_match(u"??.txt", u"\U0001F600.txt"));
    EXPECT_TRUE(glob_match(u"[\U0001F600-\U0001F64F]", u"\U0001F601"));
}

#ifndef _WIN32
// The C library's fnmatch as the oracle, over the table and over random patterns of the characters
// that matter, with and without FNM_PATHNAME.
TEST(ExcludePatterns, AgreeWithFnmatch) {
    for (const GlobCase& c : kGlobCases) {
        // The C locale's fnmatch takes bytes, not characters.
        if (std::string_view(c.text).find('\xC3') != std::string_view::npos) continue;
        EXPECT_EQ(fnmatch(c.pattern, c.text, 0) == 0, c.plain) << c.pattern << " " << c.text;
        EXPECT_EQ(fnmatch(c.pattern, c.text, FNM_PATHNAME) == 0, c.pathname) << c.pattern << " " << c.text;
    }
    std::mt19937 random(20261215);
    const std::string pattern_alphabet = "ab/*?[]!-\\";
    const std::string text_alphabet = "ab/-";
    auto pick = [&](const std::string& alphabet, size_t most) {
        std::string s;
        const size_t n = random() % (most + 1);
        for (size_t i = 0; i < n; ++i) s.push_back(alphabet[random() % alphabet.size()]);
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string pattern = pick(pattern_alphabet, 7), text = pick(text_alphabet, 7);
        // glibc's "*" never tries the rest of the pattern at a "/" unless that rest starts with a
        // plain "/", so "*\/" matches no path there; an escaped "/" is no pattern anyone writes.
        if (pattern.find("\\/") != std::string::npos) continue;
        for (const int flags : {0, FNM_PATHNAME}) {
            const bool expected = fnmatch(pattern.c_str(), text.c_str(), flags) == 0;
            EXPECT_EQ(glob_match(utf8_to_utf16(pattern), utf8_to_utf16(text), {.pathname = flags != 0}), expected)
                << "'" << pattern << "' '" << text << "' " << flags;
        }
    }
}
#endif

TEST(ExcludePatterns, NamesAtAnyDepthPathsFromTheTop) {
    const char16_t sep = path_separator();
    auto path = [&](std::u16string p) {
        for (char16_t& c : p)
            if (c == u'/') c = sep;
        return p;
    };
    const WalkExclusions exclusions({u"*.tmp", u".git", u"build/*.o", u"/dist", u"cache/"});
    struct Case {
        std::u16string path;
        bool folder;
        bool excluded;
    } cases[] = {
        {u"a.tmp", false, true},
        {u"x/y/a.tmp", false, true},
        {u"a.tmpx", false, false},
        {u".git", true, true},
        {u"sub/.git", true, true},
        {u"sub/.gitignore", false, false},
        {u"build/x.o", false, true},
        {u"build/sub/x.o", false, false},  // "*" crosses no "/"
        {u"src/build/x.o", false, false},  // a path is matched from the top
        {u"dist", true, true},
        {u"sub/dist", true, false},
        {u"cache", true, true},
        {u"cache", false, false},  // a file named cache stays
        {u"sub/cache", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exclusions.excludes(path(c.path), c.folder), c.excluded) << utf16_to_utf8(c.path);
    EXPECT_FALSE(WalkExclusions().excludes(u"a.tmp", false));
}

TEST(ExcludePatterns, WindowsFoldsCaseAndTakesBackslashesAsSeparators) {
    const WalkExclusions exclusions({u"*.TMP", u"Build\\*.o", u"\\*.log"});
    const bool windows = backslash_separates();
    EXPECT_EQ(exclusions.excludes(u"a.tmp", false), windows);
    EXPECT_TRUE(exclusions.excludes(u"a.TMP", false));
    EXPECT_EQ(exclusions.excludes(windows ? u"build\\X.O" : u"Build/x.o", false), windows);
    // On POSIX "\*" is a literal "*"; on Windows "\" anchors the pattern at the top.
    EXPECT_EQ(exclusions.excludes(u"*.log", false), true);
    EXPECT_EQ(exclusions.excludes(u"x.log", false), windows);
}

}  // namespace
}  // namespace qln
