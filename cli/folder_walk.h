// The walk qln -r makes through a folder named on the command line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qln {

// Calls `file(path)` for every file under `root` and `unreadable(path, error)` for every folder
// (the root included) that cannot be listed, going on with the rest. Paths are built from `root`
// as typed, joined with the separator the user typed in it (the platform's when none). Each
// folder's entries come in the byte order of their names (UTF-8 on Windows); a sub-folder is
// walked where its name falls in that order, depth first. Links and junctions to folders are not
// entered; links to files are files.
void walk_folder(const std::u16string& root, const std::function<void(const std::u16string& path)>& file,
                 const std::function<void(const std::u16string& path, uint32_t error)>& unreadable);

}  // namespace qln
