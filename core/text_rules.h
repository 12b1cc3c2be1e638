// Character rules shared by everything that reads text people type or paste and text files hold:
// what counts as white space, and what a hexadecimal digit is. Written once so that a value
// pasted into the viewer, given to qln and found in a checksum file is read alike.
#pragma once

#include <array>
#include <cstdint>
#include <string>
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

// The same for a byte of ASCII or UTF-8 text: no byte of a multi-byte character ever folds.
constexpr char ascii_fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `text` with A to Z as a to z.
inline std::u16string ascii_lower(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) c = ascii_fold(c);
    return out;
}
inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_fold(c);
    return out;
}

// A blank inside a line: space or tab. Checksum lines and grouped digits are separated by these,
// never by the rest of white space.
constexpr bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

// 0-9, a-f, A-F; no other digit of Unicode.
constexpr bool is_hex_digit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The values of the hexadecimal digits among the ASCII characters, -1 for the others: a lookup
// without a branch on which kind of digit it is, which random digits (a hash) mispredict half the time.
inline constexpr std::array<int8_t, 128> kHexValues = [] {
    std::array<int8_t, 128> values{};
    for (int c = 0; c < 128; ++c)
        values[c] = static_cast<int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                               : -1);
    return values;
}();

// The value of a hexadecimal digit, or -1 for any other character.
constexpr int hex_value(char16_t c) { return c < 128 ? kHexValues[c] : -1; }

// Whether `text` is one or more hexadecimal digits and nothing else.
constexpr bool is_hex_text(std::u16string_view text) {
    if (text.empty()) return false;
    for (char16_t c : text)
        if (!is_hex_digit(c)) return false;
    return true;
}

// What may stand between groups of digits in a hash typed or pasted by hand ("12 ab", "12:ab",
// "12-ab"): a space, a colon or a dash.
constexpr bool is_digit_group_mark(char16_t c) { return c == u' ' || c == u':' || c == u'-'; }

}  // namespace qln
