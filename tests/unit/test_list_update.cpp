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

class ListUpdateTest : public FolderTest {};

// The list is replaced only as it was copied: lines another program appended while files were
// being added would otherwise be lost with the old file.
TEST_F(ListUpdateTest, ListThatChangedMeanwhileIsKept) {
    const std::string first = std::string(64, 'a') + "  old.txt\n";
    const std::string added = std::string(64, '0') + "  new.txt\n";
    const std::string appended = std::string(64, 'b') + "  other.txt\n";
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "appended meanwhile" : "unchanged");
        const std::filesystem::path list = dir_ / "SHA256SUMS";
        write_all(list, first);
        ListForm form;
        form.algorithm = find_algorithm("sha2-256");
        form.text = {ListEncoding::bytes, false};
        std::string reason;
        {
            ListUpdate update(list.u16string());
            ASSERT_TRUE(update.begin(form, reason)) << reason;
            ASSERT_TRUE(update.add((dir_ / "new.txt").u16string(), std::vector<uint8_t>(32, 0), reason)) << reason;
            if (changed) write_all(list, appended, true);
            EXPECT_EQ(update.commit(reason), !changed);
        }
        EXPECT_EQ(read_all(list), changed ? first + appended : first + added);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);  // no new file left beside it
    }
}

}  // namespace
}  // namespace qln
