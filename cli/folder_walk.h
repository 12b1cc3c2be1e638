// The walk qln -r makes through a folder named on the command line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/name_patterns.h"
#include "platform/platform.h"

namespace qln {

// The files under a folder, one at a time, so that a tree of any size costs only the entries of the
// folders on the way down to the current one. Paths are built from `root` as typed, joined with the
// separator the user typed in it (the platform's when none). Each folder's entries come in the byte
// order of their names (UTF-8 on Windows); a sub-folder is walked where its name falls in that
// order, depth first. Links and junctions to folders are not entered; links to files are files.
// Entries `exclusions` leaves out are passed over, and an excluded folder is not entered.
class FolderWalk {
public:
    explicit FolderWalk(std::u16string root, WalkExclusions exclusions = {});

    enum class Step : uint8_t {
        file,        // `path` is a file of the tree
        unreadable,  // `path` is a folder (the root, or one below it) that cannot be listed: `error`
        end,
    };
    Step next(std::u16string& path, uint32_t& error);

private:
    struct Folder {
        std::u16string prefix;                                     // its path with the separator that ends it
        std::u16string relative;                                   // its path below the root, empty for the root
        std::vector<std::pair<std::string, FolderEntry>> entries;  // by the bytes of their names
        size_t at = 0;
    };

    char16_t separator_;
    WalkExclusions exclusions_;
    std::vector<Folder> folders_;  // the folders on the way down
    std::u16string pending_;       // a folder to list next, with its path below the root
    std::u16string pending_relative_;
    bool has_pending_ = true;
};

// Calls `file(path)` for every file under `root` and `unreadable(path, error)` for every folder
// (the root included) that cannot be listed, going on with the rest: FolderWalk's files in its order.
void walk_folder(const std::u16string& root, const std::function<void(const std::u16string& path)>& file,
                 const std::function<void(const std::u16string& path, uint32_t error)>& unreadable,
                 const WalkExclusions& exclusions = {});

}  // namespace qln
