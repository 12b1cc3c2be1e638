// Rules for what the system hands over as text: the parts of a path, and the bytes of a text file
// (a checksum file, the INI file). Written once, on top of the platform's own primitives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// --- The same place spelled two ways -------------------------------------------------------------

// `path` as an absolute path in one spelling: relative paths taken from `current` (an absolute
// folder, such as current_directory()); every separator "/"; "." parts and repeated separators
// dropped; ".." taking off the part before it (never the root). On Windows a part also loses its
// trailing dots and blanks, as the system drops them, and a path from the root of the current drive
// gets that drive. The folder's own links are not followed: two paths that reach one file through
// different links stay different.
inline std::u16string normal_path(std::u16string_view path, std::u16string_view current) {
    const bool windows = backslash_separates();
    auto separator_at = [](std::u16string_view p, size_t i) { return i < p.size() && is_path_separator(p[i]); };
    std::u16string root;
    std::u16string_view rest = path;
    if (windows && path.size() >= 2 && path[1] == u':' && separator_at(path, 2)) {
        root = std::u16string(path.substr(0, 2)) + u'/';  // "C:\..."
        rest = path.substr(3);
    } else if (windows && separator_at(path, 0) && separator_at(path, 1)) {
        root = u"//";  // "\\server\share\..."
        rest = path.substr(2);
    } else if (separator_at(path, 0)) {
        if (windows && current.size() >= 2 && current[1] == u':') root = std::u16string(current.substr(0, 2));
        root += u'/';
        rest = path.substr(1);
    } else {
        std::u16string joined = std::u16string(current) + u'/' + std::u16string(path);
        if (!current.empty() && (separator_at(current, 0) || (current.size() >= 2 && current[1] == u':')))
            return normal_path(joined, {});
        root = u"/";  // no absolute folder to start from: the path's own parts, as if from a root
        rest = path;
    }
    std::u16string out = root;
    const size_t root_size = root.size();
    size_t at = 0;
    while (at <= rest.size()) {
        size_t end = at;
        while (end < rest.size() && !is_path_separator(rest[end])) ++end;
        std::u16string_view part = rest.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == u".") continue;
        if (part == u"..") {
            if (out.size() > root_size) {
                size_t cut = out.size();
                while (cut > root_size && out[cut - 1] != u'/') --cut;
                out.resize(cut > root_size ? cut - 1 : root_size);
            }
            continue;
        }
        if (windows)
            while (part.size() > 1 && (part.back() == u'.' || part.back() == u' ')) part.remove_suffix(1);
        if (out.size() > root_size) out += u'/';
        out += part;
    }
    return out;
}

// What two spellings of the same path have in common, and two different paths do not: the
// normal_path, with the letter case folded where the system ignores it (name_case_key).
inline std::u16string path_key(std::u16string_view path, std::u16string_view current) {
    return name_case_key(normal_path(path, current));
}

// The path of `to` seen from the folder `from`, both normal_path results: its parts after those
// the two share, each part of `from` beyond them a "..", joined with `separator` ("a/b.txt",
// "../c/d.txt"); `to` itself when they share no root (another drive).
inline std::u16string relative_path(std::u16string_view from, std::u16string_view to, char16_t separator) {
    auto parts = [](std::u16string_view p) {
        std::vector<std::u16string_view> out;
        size_t at = 0;
        while (at < p.size()) {
            size_t end = p.find(u'/', at);
            if (end == std::u16string_view::npos) end = p.size();
            out.push_back(p.substr(at, end - at));
            at = end + 1;
        }
        return out;
    };
    auto root_of = [](std::u16string_view p) {
        // A network path's root is its server and share: "//server/share/".
        size_t slash = p.find(u'/', p.starts_with(u"//") ? 2 : 0);
        if (p.starts_with(u"//") && slash != std::u16string_view::npos) slash = p.find(u'/', slash + 1);
        return p.substr(0, slash == std::u16string_view::npos ? p.size() : slash + 1);
    };
    const std::u16string_view from_root = root_of(from), to_root = root_of(to);
    if (name_case_key(from_root) != name_case_key(to_root)) return std::u16string(to);
    const std::vector<std::u16string_view> a = parts(from.substr(from_root.size()));
    const std::vector<std::u16string_view> b = parts(to.substr(to_root.size()));
    size_t shared = 0;
    while (shared < a.size() && shared < b.size() && name_case_key(a[shared]) == name_case_key(b[shared])) ++shared;
    std::u16string out;
    for (size_t i = shared; i < a.size(); ++i) out += std::u16string(u"..") + separator;
    for (size_t i = shared; i < b.size(); ++i) {
        out += b[i];
        if (i + 1 < b.size()) out += separator;
    }
    return out;
}

// --- Text files ------------------------------------------------------------------------------

// UTF-16 in either byte order, the one home of the byte order: the code unit of the two bytes at
// `bytes`, and the two bytes of a unit appended to `out`.
inline char16_t utf16_unit(const void* bytes, bool big_endian) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    return big_endian ? static_cast<char16_t>(b[1] | b[0] << 8) : static_cast<char16_t>(b[0] | b[1] << 8);
}
inline void append_utf16_unit(std::string& out, char16_t unit, bool big_endian) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    out.push_back(big_endian ? high : low);
    out.push_back(big_endian ? low : high);
}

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
            for (size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(utf16_unit(bytes.data() + i, false));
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
