// INI layouts where a hand-made reader easily parts ways with the platform's profile functions.
// Every case reads a real file through ini_read_string / ini_read_int, so natively it checks the
// POSIX reader and under Windows or Wine the profile functions, against the same expectations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "test_helpers.h"

namespace qln {
namespace {

namespace fs = std::filesystem;

struct Lookup {
    const char* what;
    const char16_t* section;
    const char16_t* key;
    const char16_t* expected;  // nullptr: absent, the fallback comes back
};

TEST(IniLayouts, ReadLikeTheProfileFunctions) {
    const test::TempFolder folder;
    const fs::path path = folder.path() / "layouts.ini";
    std::ofstream(path, std::ios::binary)
        << "[Font]\r\nSize=5\r\n"
           "[Other]\r\nx=1\r\n"
           "[font]\r\nFace=second\r\nSize=6\r\n"  // the name again: never searched
           "[Brackets]with]more]\r\nk=last\r\n"   // the last bracket closes the name
           "[Open\r\nk=open\r\n"                  // no closing bracket: not a header
           "[Quotes]\r\nd=\"double\"\r\ns='single'\r\nm='mixed\"\r\nin=a\"b\"\r\none=\"\r\n"
           "\x0b v =\x0c"
           "vt\x0b\r\n"       // vertical tab and form feed are blanks
           "#hash=kept\r\n";  // only ';' starts a comment
    const std::u16string p = path.u16string();
    const Lookup cases[] = {
        {"first section of a name wins", u"Font", u"Size", u"5"},
        {"keys of a repeated section are not found", u"FONT", u"Face", nullptr},
        {"header closed by the last bracket", u"Brackets]with]more", u"k", u"last"},
        {"not by the first one", u"Brackets", u"k", nullptr},
        {"an unclosed header is no section", u"Open", u"k", nullptr},
        {"double quotes", u"Quotes", u"d", u"double"},
        {"single quotes", u"Quotes", u"s", u"single"},
        {"unmatched quotes stay", u"Quotes", u"m", u"'mixed\""},
        {"inner quotes stay", u"Quotes", u"in", u"a\"b\""},
        {"a lone quote stays", u"Quotes", u"one", u"\""},
        {"control blanks are trimmed", u"Quotes", u"v", u"vt"},
        {"a hash mark is part of the key", u"Quotes", u"#hash", u"kept"},
    };
    for (const Lookup& c : cases) {
        const std::u16string got = ini_read_string(p, c.section, c.key, u"<absent>");
        EXPECT_EQ(utf16_to_utf8(got), utf16_to_utf8(c.expected ? c.expected : u"<absent>")) << c.what;
    }
    EXPECT_EQ(ini_read_int(p, u"Font", u"Size", -1), 5);
    EXPECT_EQ(ini_read_int(p, u"font", u"Face", -1), -1);
}

}  // namespace
}  // namespace qln
