// qln --check --unlisted --update: lines added to a checksum list for the files it does not name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/hasher.h"
#include "platform/platform.h"
#include "services/line_writer.h"
#include "services/listed_names.h"

namespace qln {

// Lines added at the end of one checksum list that is a regular file, in place: the list keeps its
// name, owner, group, mode, extended attributes and links, as rhash keeps them, and no file of
// qln's is ever made beside it for a walk to find or a signal to leave behind. The list is opened
// once, for the check to read through reader(), which keeps what it read (how much, a digest of
// it, its last bytes). The new lines wait in memory, or once they are many in a scratch file that
// no name leads to. commit() takes the list's lock, finds the same file under the list's name
// holding the same bytes the check read, and only then writes the lines after them, with the
// signals that end a process held off; a list changed or replaced meanwhile (an edit, sed -i, a
// second qln) is left as it now is, and the update refused.
class ListUpdate {
public:
    explicit ListUpdate(std::u16string list_path);
    ~ListUpdate();
    ListUpdate(const ListUpdate&) = delete;
    ListUpdate& operator=(const ListUpdate&) = delete;

    // Opens the list to be added to; false with `error` set when it cannot be.
    bool open(uint32_t& error);
    // The list's bytes for the check to read, once open() held; one reader, read from the start.
    std::unique_ptr<InputFile> reader();

    // Once the check passed: lines are to be written in the list's `form`, naming files from where
    // the list's own lines are found from (`base`). False with the reason when lines cannot be
    // added: the check did not read the list to its end, a UTF-16 list ends in half a character.
    bool begin(const ListForm& form, NameBase base, std::string& reason);
    // Adds the line for the file at `path` (as a walk built it); false with the reason when it
    // cannot: the list's form cannot hold the name.
    bool add(std::u16string_view path, const std::vector<uint8_t>& digest, std::string& reason);
    size_t added() const { return added_; }
    // Writes the lines at the list's end; false with the reason (the list stays as it is).
    bool commit(std::string& reason);

private:
    class Reader;
    // The name a line gives the file at `path`: from the base the list's lines take.
    std::u16string listed_name(std::u16string_view path) const;
    bool keep(std::string_view bytes, std::string& reason);
    // The bytes the list now holds up to what the check read, as the check read them.
    bool unchanged(std::string& reason);

    std::u16string list_;
    std::unique_ptr<FileInPlace> file_;
    // What the check read.
    uint64_t read_ = 0;
    bool read_to_end_ = false;
    HasherPtr digest_;
    std::vector<uint8_t> read_digest_;
    std::string tail_;  // its last two bytes
    // What is added.
    ListForm form_;
    NameBase base_ = NameBase::list_folder;
    std::u16string current_;      // the current folder
    std::u16string list_folder_;  // the list's folder, a normal_path
    std::string lines_;           // the new lines not yet in the scratch file
    std::unique_ptr<ScratchFile> scratch_;
    uint64_t scratched_ = 0;  // bytes of new lines in the scratch file
    size_t added_ = 0;
};

}  // namespace qln
