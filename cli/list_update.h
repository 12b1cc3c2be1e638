// qln --check --unlisted --update: lines added to a checksum list for the files it does not name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "services/line_writer.h"

namespace qln {

// Lines added at the end of one checksum list that is a regular file. The list's bytes are copied
// unchanged to a new file beside it, with a line end after its last line when it has none; the new
// lines follow in the list's form, each naming its file from the list's folder, so that sha256sum
// -c run there finds it. Only commit puts the new file in the list's place, in one step; until then,
// and when the update is dropped, the list is as it was.
class ListUpdate {
public:
    explicit ListUpdate(std::u16string list_path) : list_(std::move(list_path)) {}
    ListUpdate(const ListUpdate&) = delete;
    ListUpdate& operator=(const ListUpdate&) = delete;
    ~ListUpdate() { drop(); }

    // Creates the new file and copies the list into it; false with the reason when it cannot.
    bool begin(const ListForm& form, std::string& reason);
    // The new file, for a walk to pass over.
    const std::u16string& temporary_path() const { return temporary_; }
    // Adds the line for the file at `path` (as a walk built it); false with the reason when it cannot.
    bool add(std::u16string_view path, const std::vector<uint8_t>& digest, std::string& reason);
    size_t added() const { return added_; }
    // Puts the new file in the list's place; false with the reason (the list stays as it was), as
    // when the list changed size since it was copied: what was written to it meanwhile would be lost.
    bool commit(std::string& reason);
    // Deletes the new file, if there is one.
    void drop();

private:
    // The name a line gives the file at `path`: relative to the list's folder.
    std::u16string listed_name(std::u16string_view path) const;

    std::u16string list_;
    std::u16string temporary_;
    std::unique_ptr<OutputFile> file_;
    ListForm form_;
    std::u16string current_;      // the current folder
    std::u16string list_folder_;  // the list's folder, a normal_path
    size_t added_ = 0;
    uint64_t copied_ = 0;  // bytes of the list copied to the new file
};

}  // namespace qln
