// Where the file a listed name stands for is looked for, and where a name leads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/system_text.h"
#include "services/listed_names.h"
#include "test_helpers.h"

namespace qln {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A fresh folder of the test's own as the current folder, with a subfolder "dist".
class ListedNamesTest : public test::FolderTest {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "dist");
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override { fs::current_path(old_); }
    void touch(const fs::path& p) { std::ofstream(dir_ / p) << "x"; }
    fs::path old_;
};

TEST_F(ListedNamesTest, ListFolderThenCurrentFolderThenFallbacks) {
    const bool windows = path_separator() == u'\\';
    touch("dist/SUMS");
    touch("dist/here.iso");
    touch("dist/both.iso");
    touch("both.iso");
    touch("dist/a.iso");
    touch("spaced");
    if (!windows) {
        touch("dist/trailing ");
        touch("dist/trailing");
    }
    fs::create_directories(dir_ / "sub");
    touch("sub/inner");
    const std::u16string sep(1, path_separator());
    const ListedNames names = ListedNames::for_list(u"dist" + sep + u"SUMS");
    ASSERT_EQ(names.list_folder, u"dist" + sep);

    struct Case {
        std::u16string name;
        bool escaped;
        bool found;
        std::u16string path;
    };
    std::vector<Case> cases = {
        {u"here.iso", false, true, u"dist" + sep + u"here.iso"},
        {u"both.iso", false, true, u"dist" + sep + u"both.iso"},  // the list's folder first
        {u"dist/a.iso", false, true, u"dist/a.iso"},              // as sha256sum dist/a.iso wrote it
        // Trailing blanks dropped when nothing else is there (Windows drops them when it opens).
        {u"spaced  ", false, true, windows ? u"spaced  " : u"spaced"},
        {u"gone", false, false, u"dist" + sep + u"gone"},
    };
    if (!windows) {
        cases.push_back({u"trailing ", false, true, u"dist/trailing "});    // the exact name wins
        cases.push_back({u"sub\\inner", false, true, u"sub/inner"});        // a list made on Windows
        cases.push_back({u"sub\\inner", true, false, u"dist/sub\\inner"});  // an escaped backslash is the name's
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(display_utf8(c.name));
        bool found = false;
        EXPECT_EQ(names.resolve(c.name, c.escaped, found), c.path);
        EXPECT_EQ(found, c.found);
    }

    // Standard input and a list in the current folder resolve against the current folder only.
    EXPECT_TRUE(ListedNames::for_list(u"-").list_folder.empty());
    EXPECT_TRUE(ListedNames::for_list(u"SUMS").list_folder.empty());
    bool found = false;
    EXPECT_EQ(ListedNames{}.resolve(u"here.iso", false, found), u"here.iso");
    EXPECT_FALSE(found);
    // An absolute name is taken as it is.
    const std::u16string absolute = (dir_ / "both.iso").u16string();
    EXPECT_EQ(names.resolve(absolute, false, found), absolute);
    EXPECT_TRUE(found);
}

TEST(ListedNames, NamesOfPipesResolveInTheCurrentFolder) {
    if (path_separator() == u'\\') GTEST_SKIP() << "no /dev here";
    EXPECT_TRUE(ListedNames::for_list(u"/dev/stdin").list_folder.empty());
    EXPECT_TRUE(ListedNames::for_list(u"/dev/null").list_folder.empty());
}

TEST(ListedNames, NamesThatLeadOutside) {
    struct Case {
        std::u16string name;
        bool outside;
    };
    std::vector<Case> cases = {
        {u"a.txt", false},         {u"sub/a.txt", false},  {u"sub/../a.txt", false}, {u"./a.txt", false},
        {u"../a.txt", true},       {u"sub/../../a", true}, {u"/etc/passwd", true},   {u"..", true},
        {u"sub\\..\\..\\a", true},  // lists made on Windows separate with backslashes
        {u"a..b", false},
    };
    if (path_separator() == u'\\') cases.push_back({u"C:\\x", true});
    for (const Case& c : cases) EXPECT_EQ(leads_outside(c.name, false), c.outside) << display_utf8(c.name);
}

}  // namespace
}  // namespace qln
