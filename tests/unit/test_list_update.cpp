#include <gtest/gtest.h>

#include <fstream>

#include "cli/list_update.h"
#include "core/catalogue.h"
#include "test_helpers.h"

namespace qln {
namespace {

using test::FolderTest;

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_all(const std::filesystem::path& path, const std::string& bytes, bool append = false) {
    std::ofstream(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc)) << bytes;
}

// What the check does with the list: reads it all through the update.
void read_as_the_check(ListUpdate& update) {
    std::unique_ptr<InputFile> reader = update.reader();
    std::vector<uint8_t> buffer(7);  // small pieces: the reader keeps what it read across them
    size_t got = 0;
    uint32_t error = 0;
    do {
        ASSERT_TRUE(reader->read(buffer.data(), buffer.size(), got, error));
    } while (got != 0);
}

class ListUpdateTest : public FolderTest {};

// The lines are added in place only to the list the check read, as it read it: what another
// program did to it meanwhile (lines appended, an edit of the same size, a new file put in its
// place) is kept, and the update refused.
TEST_F(ListUpdateTest, ListThatChangedMeanwhileIsKept) {
    const std::string first = std::string(64, 'a') + "  old.txt\n";
    const std::string added = std::string(64, '0') + "  new.txt\n";
    const std::string appended = std::string(64, 'b') + "  other.txt\n";
    std::string edited = first;
    edited[3] = 'c';
    const std::filesystem::path list = dir_ / "SHA256SUMS";
#ifdef _WIN32
    const bool windows = true;
#else
    const bool windows = false;
#endif
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        std::string after;   // the list's bytes once the update is over
        const char* reason;  // "" for an update that went through
    } cases[] = {
        {"unchanged", [] {}, first + added, ""},
        {"lines appended", [&] { write_all(list, appended, true); }, first + appended,
         "the list changed while files were added"},
        {"an edit of the same size, in place",
         [&] {
             std::fstream f(list, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(3);
             f.put('c');
         },
         edited, "the list changed while files were added"},
        // Windows lets no file take the name of one that is open, as the list is while files are
        // added: there the other program's save is refused, and its scratch file is its own to remove.
        {"a new file in its place, as sed -i puts it",
         [&] {
             write_all(dir_ / "sed-tmp", edited);
             std::error_code error;
             std::filesystem::rename(dir_ / "sed-tmp", list, error);
             if (error && windows) std::filesystem::remove(dir_ / "sed-tmp");
             ASSERT_TRUE(!error || windows) << error.message();
         },
         windows ? first + added : edited, windows ? "" : "the list was replaced while files were added"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_all(list, first);
        ListForm form;
        form.algorithm = find_algorithm("sha2-256");
        form.text = {ListEncoding::bytes, false};
        std::string reason;
        {
            ListUpdate update(list.u16string());
            uint32_t error = 0;
            ASSERT_TRUE(update.open(error));
            read_as_the_check(update);
            ASSERT_TRUE(update.begin(form, NameBase::list_folder, reason)) << reason;
            ASSERT_TRUE(update.add((dir_ / "new.txt").u16string(), std::vector<uint8_t>(32, 0), reason)) << reason;
            c.meanwhile();
            EXPECT_EQ(update.commit(reason), *c.reason == '\0');
            EXPECT_EQ(reason, c.reason);
        }
        EXPECT_EQ(read_all(list), c.after);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);  // nothing left beside it
    }
}

// Many lines wait in a scratch file no name leads to, and arrive whole and in order.
TEST_F(ListUpdateTest, ManyLinesArriveWholeAndNothingIsLeftBeside) {
    const std::filesystem::path list = dir_ / "MD5SUMS";
    const std::string first = std::string(32, 'a') + "  old.txt\n";  // 42 bytes a line
    write_all(list, first.substr(0, first.size() - 1));              // without its line feed
    ListForm form;
    form.algorithm = find_algorithm("md5");
    form.text = {ListEncoding::bytes, false};
    std::string reason;
    ListUpdate update(list.u16string());
    uint32_t error = 0;
    ASSERT_TRUE(update.open(error));
    read_as_the_check(update);
    ASSERT_TRUE(update.begin(form, NameBase::list_folder, reason)) << reason;
    const size_t lines = 300000;  // past the lines kept in memory
    std::string expected = first;
    for (size_t i = 0; i < lines; ++i) {
        const std::string name = "n" + std::to_string(i + 100000);
        ASSERT_TRUE(update.add((dir_ / name).u16string(), std::vector<uint8_t>(16, 0), reason)) << reason;
        expected += std::string(32, '0') + "  " + name + "\n";
    }
    ASSERT_TRUE(update.commit(reason)) << reason;
    EXPECT_EQ(update.added(), lines);
    EXPECT_TRUE(read_all(list) == expected);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

// A UTF-16 list that ends in half a character takes no line: it would be read a byte out of step.
TEST_F(ListUpdateTest, HalfACharacterAtTheEndIsRefused) {
    const std::filesystem::path list = dir_ / "SUMS";
    write_all(list, std::string("\xFF\xFE"
                                "a\0b",
                                5));
    ListForm form;
    form.algorithm = find_algorithm("md5");
    form.text = {ListEncoding::utf16le, false};
    ListUpdate update(list.u16string());
    uint32_t error = 0;
    ASSERT_TRUE(update.open(error));
    read_as_the_check(update);
    std::string reason;
    EXPECT_FALSE(update.begin(form, NameBase::list_folder, reason));
    EXPECT_EQ(reason, "the list ends in half a character");
}

}  // namespace
}  // namespace qln
