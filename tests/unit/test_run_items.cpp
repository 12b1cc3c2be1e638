// What a hashing run reads, in its order: names typed and listed, folders walked, what the
// exclusions leave and the shard takes, and the problems of lists in their places.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/run_items.h"
#include "cli/shards.h"
#include "platform/platform.h"
#include "test_helpers.h"

namespace qln {
namespace {

namespace fs = std::filesystem;

class RunItems : public test::FolderTest {
protected:
    void SetUp() override {
        for (const char* name : {"a.txt", "b.txt", "t/x.tmp", "t/y.txt", "t/.git/c", "t/s/z.txt"}) {
            const fs::path path = dir_ / name;
            fs::create_directories(path.parent_path());
            std::ofstream(path) << name;
        }
    }
    std::u16string at(std::u16string_view name) const {
        std::u16string path = dir_.u16string() + path_separator() + std::u16string(name);
        for (char16_t& c : path)
            if (c == u'/') c = path_separator();
        return path;
    }
    void list(const char* name, std::string_view bytes) { std::ofstream(dir_ / name, std::ios::binary) << bytes; }

    // Every item the source gives, as "kind:path" (the path below dir_, "/" between folders) or,
    // for a list's problem, its message.
    std::vector<std::string> items(const CliOptions& options) {
        // RunInputs keeps a reference to its opener, so the empty one must outlive it.
        const FileOpener no_opener;
        RunInputs inputs(no_opener);
        RunItemSource source(options, inputs);
        std::vector<std::string> out;
        const std::string prefix = utf16_to_utf8(dir_.u16string()) + utf16_to_utf8(std::u16string(1, path_separator()));
        for (RunItem item; source.next(item);) {
            std::string path = utf16_to_utf8(item.path);
            if (path.starts_with(prefix)) path.erase(0, prefix.size());
            for (char& c : path)
                if (c == '\\') c = '/';
            static const char* kinds[] = {"file", "walked", "stdin", "unreadable", "unmatched", "problem"};
            out.push_back(item.kind == RunItem::Kind::list_problem
                              ? item.message
                              : std::string(kinds[static_cast<int>(item.kind)]) + ":" + path);
        }
        return out;
    }
};

using Items = std::vector<std::string>;

TEST_F(RunItems, NamesAndListsInCommandLineOrderFoldersWalkedInPlace) {
    list("one", utf16_to_utf8(at(u"b.txt")) + "\n" + utf16_to_utf8(at(u"t")) + "\n");
    list("two", utf16_to_utf8(at(u"a.txt")) + '\0');
    CliOptions options;
    options.recursive = true;
    options.files = {at(u"a.txt"), at(u"b.txt")};
    // "one" before the second name, "two" at the end, after everything typed.
    options.name_lists = {{at(u"one"), false, 1}, {at(u"two"), true, 2}};
    EXPECT_EQ(items(options), (Items{"file:a.txt", "file:b.txt", "walked:t/.git/c", "walked:t/s/z.txt",
                                     "walked:t/x.tmp", "walked:t/y.txt", "file:b.txt", "file:a.txt"}));
    // Without -r a folder is a name like another, which the run then fails to read.
    options.recursive = false;
    EXPECT_EQ(items(options)[2], "file:t");
}

TEST_F(RunItems, ExclusionsAndShardsChooseWhatIsRead) {
    CliOptions options;
    options.recursive = true;
    options.files = {at(u"t"), at(u"a.txt")};
    options.exclude = {u"*.tmp", u".git"};
    EXPECT_EQ(items(options), (Items{"walked:t/s/z.txt", "walked:t/y.txt", "file:a.txt"}));
    // The shards together give every file once, each in the run's order.
    options.exclude.clear();
    const Items whole = items(options);
    Items joined;
    for (uint64_t k = 1; k <= 3; ++k) {
        options.shard = {k, 3};
        for (const std::string& item : items(options)) {
            EXPECT_EQ(shard_of(at(utf8_to_utf16(item.substr(item.find(':') + 1))), 3), k) << item;
            joined.push_back(item);
        }
    }
    std::sort(joined.begin(), joined.end());
    Items sorted = whole;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(joined, sorted);
}

TEST_F(RunItems, ProblemsOfListsInTheirPlaces) {
    list("zero", std::string("\0", 1) + utf16_to_utf8(at(u"a.txt")));
    CliOptions options;
    options.files = {at(u"b.txt")};
    options.name_lists = {{at(u"missing"), false, 0}, {at(u"zero"), true, 0}};
    const Items got = items(options);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got[0].starts_with("qln: ") && got[0].find("missing: ") != std::string::npos) << got[0];
    EXPECT_TRUE(got[1].ends_with("zero:1: invalid zero-length file name\n")) << got[1];
    EXPECT_EQ(got[2], "file:a.txt");
    EXPECT_EQ(got[3], "file:b.txt");
}

}  // namespace
}  // namespace qln
