// qln --check --unlisted: which files of a tree no checksum list names.
#pragma once

#include <cstddef>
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
    // Whether a path, as a walk built it, names a file that was added.
    bool contains(std::u16string_view path) const;

private:
    std::string key(std::u16string_view path) const;
    std::u16string current_;                // the folder relative paths start from
    std::unordered_set<std::string> keys_;  // path_key as bytes
};

}  // namespace qln
