// Character rules shared by everything that reads text people type or paste and text files hold:
// what counts as white space, and what a hexadecimal digit is. Written once so that a value
// pasted into the viewer, given to qln and found in a checksum file is read alike.
#pragma once

#include <string_view>

namespace qln {

// Unicode White_Space, plus U+FEFF: a byte-order mark left at the start of pasted text or of a
// line of concatenated files is no part of a value. Fixed here rather than taken from the C
// library, whose wide-character tables differ between platforms.
constexpr bool is_white_space(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
           c == 0xFEFF;
}

// `text` without the white space at either end.
constexpr std::u16string_view trim_white_space(std::u16string_view text) {
    while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
    return text;
}

// A to Z as a to z; every other character as it is, so accented letters never fold.
constexpr char16_t ascii_fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// 0-9, a-f, A-F; no other digit of Unicode.
constexpr bool is_hex_digit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace qln
