// Rules for what the system hands over as text: the parts of a path, and the bytes of a text file
// (a checksum file, the INI file). Written once, on top of the platform's own primitives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace qln {

// --- Paths as the system takes them ------------------------------------------------------------
// A folder separator is what is_path_separator says: "/" or "\" on Windows, only "/" on POSIX,
// where a name may hold a backslash. (Names listed inside checksum files follow a rule of their
// own: there both separate folders, since lists made on Windows rely on it.)

// Whether "\" separates folders here (Windows), or may be part of a name (POSIX).
inline bool backslash_separates() {
    static const bool separates = is_path_separator(u'\\');
    return separates;
}

// Where the file name of a path starts: just after its last folder separator, or 0 when it has none.
inline size_t file_name_start(std::u16string_view path) {
    size_t start = path.size();
    while (start > 0 && !is_path_separator(path[start - 1])) --start;
    return start;
}

// The file name of a path: what follows its last folder separator, or all of it.
inline std::u16string_view base_name(std::u16string_view path) { return path.substr(file_name_start(path)); }

// The folder of a path, without the separator that ends it; empty when the path has none.
inline std::u16string_view parent_folder(std::u16string_view path) {
    const size_t start = file_name_start(path);
    return start == 0 ? std::u16string_view() : path.substr(0, start - 1);
}

// The folder of a path with the separator that ends it ("dir/" of "dir/a.txt"), ready to have a
// name appended; empty when the path has no folder part.
inline std::u16string_view folder_with_separator(std::u16string_view path) {
    return path.substr(0, file_name_start(path));
}

// Whether a path names a folder at all, rather than a bare name in the current one.
inline bool has_folder_part(std::u16string_view path) { return file_name_start(path) != 0; }

// --- Text files ------------------------------------------------------------------------------

// How the bytes of a text file are read: UTF-16 LE after FF FE; otherwise, after an optional UTF-8
// signature, UTF-8 when the bytes are valid UTF-8, else the ANSI code page. A big-endian UTF-16
// mark is not recognised.
enum class TextEncoding { utf16le, utf8, ansi };
struct TextFileLayout {
    TextEncoding encoding;
    std::string_view body;  // the bytes after the mark
};
inline TextFileLayout text_file_layout(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE)
        return {TextEncoding::utf16le, bytes.substr(2)};
    if (bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xEF && static_cast<uint8_t>(bytes[1]) == 0xBB &&
        static_cast<uint8_t>(bytes[2]) == 0xBF)
        bytes.remove_prefix(3);
    return {is_valid_utf8(bytes) ? TextEncoding::utf8 : TextEncoding::ansi, bytes};
}

// The text of a file so laid out; an odd last byte of UTF-16 is dropped.
inline std::u16string decode_text(const TextFileLayout& layout) {
    const std::string_view bytes = layout.body;
    switch (layout.encoding) {
        case TextEncoding::utf16le: {
            std::u16string text;
            text.reserve(bytes.size() / 2);
            for (size_t i = 0; i + 1 < bytes.size(); i += 2)
                text.push_back(
                    static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
            return text;
        }
        case TextEncoding::utf8: return utf8_to_utf16(bytes);
        case TextEncoding::ansi: break;
    }
    return ansi_to_utf16(bytes);
}

// The bytes of a text file as text.
inline std::u16string decode_text_file(std::string_view bytes) { return decode_text(text_file_layout(bytes)); }

}  // namespace qln
