// qln --check --unlisted: which files of a tree no checksum list names.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/platform.h"

namespace qln {

// The files checksum lists name, each in the one form every spelling of its path shares
// (path_key), so that a walk can ask of each file it finds whether a list names it. Memory grows
// with the lists, never with the walk.
class ListedPaths {
public:
    ListedPaths();
    // A listed name as --check resolved it, or a list's own path.
    void add(std::u16string_view path);
    // Whether a path, as a walk built it, names a file that was added: by its path, or, reached by
    // another one (a link to a listed folder, a second hard link), by what the file is.
    bool contains(std::u16string_view path) const;

private:
    struct IdentityHash {
        size_t operator()(const FileIdentity& id) const {
            return std::hash<uint64_t>()(id.file * 0x9E3779B97F4A7C15ull ^ id.device);
        }
    };
    std::string key(std::u16string_view path) const;
    // The identities of the files added, asked of the system only once a walk finds a path the
    // lists do not name: a walk of listed files alone costs nothing more.
    void learn_identities() const;

    std::u16string current_;                // the folder relative paths start from
    std::unordered_set<std::string> keys_;  // path_key as bytes
    mutable bool identities_known_ = false;
    mutable std::unordered_set<FileIdentity, IdentityHash> identities_;
};

}  // namespace qln
