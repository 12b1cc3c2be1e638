// Names inside checksum lists: what separates their folders, where they lead, and where the file a
// name stands for is looked for.
#pragma once

#include <string>
#include <string_view>

namespace qln {

// Inside checksum files both "/" and "\" separate folders: lists made on Windows rely on it. The
// one exception is a backslash that GNU's escaped form spelled out on POSIX, where it belongs to
// the name ('back\slash.txt').
bool is_listed_separator(char16_t c, bool escaped);

// Whether a listed name leads out of the folder it is looked up in: absolute, or more ".." than
// folders before them. `escaped` as the line was written (is_listed_separator).
bool leads_outside(std::u16string_view name, bool escaped);

// Where a listed name was found from: the list's folder (also where that is the current folder),
// the current folder, where sha256sum looks (the fallback), or nowhere, for an absolute name.
enum class NameBase : uint8_t { list_folder, current_folder, absolute };

// Names of a list that is a regular file are looked for in the list's folder, then in the current
// one, as sha256sum, rhash and b3sum look in the current folder; names of standard input, a pipe
// or a device only in the current one. An absolute name is taken as it is.
struct ListedNames {
    std::u16string list_folder;  // with its final separator; empty: the current folder only
    // Names are looked for in the list's folder and nowhere else: for a viewer, whose current
    // folder means nothing. Only when `list_folder` is not empty.
    bool list_folder_only = false;

    // `list_path` as the user gave it; "-" is standard input.
    static ListedNames for_list(const std::u16string& list_path);
    // Names of the list at `list_path` looked for in its folder alone.
    static ListedNames in_list_folder(const std::u16string& list_path);

    // The path a listed name opens. Tried in turn, in the list's folder and then in the current
    // one: the name as it is; on POSIX, with "\" (outside GNU's escaped form) as a folder separator;
    // without its trailing blanks (Windows drops them from names). `found` tells whether anything
    // of that name is there; when nothing is, the path of the name as it is is returned. `base`, when
    // given, says where the path starts from.
    std::u16string resolve(std::u16string_view name, bool escaped, bool& found, NameBase* base = nullptr) const;
};

}  // namespace qln
