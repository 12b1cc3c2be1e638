#include "core/hash_text.h"

#include <algorithm>
#include <cstring>

#include "core/catalogue.h"
#include "core/text_rules.h"

namespace qln {
namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// ---- Reading a hash a user typed or pasted ----
//
// A value is read as the one hash it carries, or refused; it is never pieced together from parts
// that are not one hash, which would make a correct value compare as a mismatch.

std::string lower_ascii(std::u16string_view digits) {
    std::string out;
    out.reserve(digits.size());
    for (char16_t c : digits) out.push_back(static_cast<char>(ascii_fold(c)));
    return out;
}

std::u16string_view trim_left(std::u16string_view text) {
    while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
    return text;
}

// Where the words of a label end: white space and the marks tools put around names and hashes.
bool ends_label_word(char16_t c) {
    return is_white_space(c) || c == u'(' || c == u')' || c == u'*' || c == u'=' || c == u':' || c == u',';
}

// Whether the text beside a hash holds a second one: a word of eight or more hexadecimal digits
// alone, as long as a CRC-32 or longer. Two hashes in one value are no value to compare.
bool holds_a_hash(std::u16string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && ends_label_word(text[pos])) ++pos;
        const size_t start = pos;
        while (pos < text.size() && !ends_label_word(text[pos])) ++pos;
        if (pos - start >= 8 && is_hex_text(text.substr(start, pos - start))) return true;
    }
    return false;
}

// The digits of a hash written whole, or in groups of 2, 4 or 8 digits all as long and joined all by
// ":", all by "-" or all by white space (bytes, as openssl dgst -c, fingerprints and gpg print them;
// fours and eights, as gpg prints longer hashes). Two byte groups at least, four longer groups: two
// or three CRC-32s side by side are no one hash. "" for anything else.
std::u16string hash_digits(std::u16string_view text) {
    if (is_hex_text(text)) return std::u16string(text);
    size_t width = 0;
    while (width < text.size() && is_hex_digit(text[width])) ++width;
    if (width != 2 && width != 4 && width != 8) return {};
    const char16_t joint = text[width];
    const bool spaced = is_white_space(joint);
    if (!spaced && joint != u':' && joint != u'-') return {};
    std::u16string digits;
    size_t groups = 0;
    for (size_t pos = 0;;) {
        if (pos + width > text.size() || !is_hex_text(text.substr(pos, width))) return {};
        digits.append(text.substr(pos, width));
        ++groups;
        pos += width;
        if (pos == text.size()) break;
        if (spaced ? !is_white_space(text[pos]) : text[pos] != joint) return {};
        ++pos;
        while (spaced && pos < text.size() && is_white_space(text[pos])) ++pos;
    }
    return groups >= (width == 2 ? 2u : 4u) ? digits : std::u16string();
}

// A hash after a label that `mark` ends: "SHA256 (f) = hash", "SHA2-256(f)= 95:7e:...", "sha256
// Fingerprint=95:7E:...", "SHA2 256: hash", "f: C87D55ED 22D6C027 ...".
std::u16string hash_after_label(std::u16string_view text, size_t mark) {
    const std::u16string_view label = trim_white_space(text.substr(0, mark));
    if (label.empty() || holds_a_hash(label)) return {};
    return hash_digits(trim_left(text.substr(mark + 1)));
}

// The last ":" with white space after it, or npos.
size_t title_colon(std::u16string_view text) {
    for (size_t i = text.size(); i-- > 1;)
        if (is_white_space(text[i]) && text[i - 1] == u':') return i - 1;
    return std::u16string_view::npos;
}

// Whether `name` can be the file name beside a hash: something other than digits and the marks
// that join them ("-" is standard input), and no second hash.
bool is_file_name(std::u16string_view name) {
    if (name.empty() || holds_a_hash(name)) return false;
    return name == u"-" || std::any_of(name.begin(), name.end(), [](char16_t c) {
               return !is_hex_digit(c) && !is_digit_group_mark(c) && !is_white_space(c);
           });
}

bool is_decimal(std::u16string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// `word` without the prefix a tool writes before a hash to tell its algorithm (xxhsum's "XXH3_").
std::u16string_view without_hash_prefix(std::u16string_view word) {
    for (const AlgorithmInfo& info : algorithm_catalogue()) {
        const std::string_view prefix = info.names.hash_prefix;
        if (prefix.empty() || word.size() <= prefix.size()) continue;
        if (std::equal(prefix.begin(), prefix.end(), word.begin(),
                       [](char p, char16_t c) { return ascii_fold(static_cast<char16_t>(p)) == ascii_fold(c); }))
            return word.substr(prefix.size());
    }
    return word;
}

// "hash  name" and "hash *name" (sha256sum, b3sum, rhash, cksum --untagged, openssl dgst -r), with
// GNU's "\" before a hash whose name it escaped and xxhsum's prefix, which `prefix` receives.
std::u16string hash_before_name(std::u16string_view text, std::u16string_view& prefix) {
    size_t end = 0;
    while (end < text.size() && !is_white_space(text[end])) ++end;
    std::u16string_view word = text.substr(0, end);
    if (!word.empty() && word.front() == u'\\') word.remove_prefix(1);
    const std::u16string_view whole = word;
    word = without_hash_prefix(word);
    prefix = whole.substr(0, whole.size() - word.size());
    std::u16string_view name = trim_left(text.substr(end));
    if (!name.empty() && name.front() == u'*') name.remove_prefix(1);
    if (!is_hex_text(word) || !is_file_name(name)) return {};
    // POSIX cksum and BSD sum: "4220768011 765 name", a decimal sum and the size.
    size_t size_end = 0;
    while (size_end < name.size() && !is_white_space(name[size_end])) ++size_end;
    if (is_decimal(word) && size_end < name.size() && is_decimal(name.substr(0, size_end))) return {};
    return std::u16string(word);
}

// What the label before "=" names: the tag of "TAG (name)" and "TAG(name)", the digest of
// "sha256 Fingerprint"; `named(label, name)` receives it. Any other label names nothing.
template <class Named>
void name_from_label(std::u16string_view label, Named&& named) {
    const size_t open = label.find(u'(');
    if (open != std::u16string_view::npos && open != 0 && label.back() == u')') {
        named(PastedHash::Label::tag, label.substr(0, open));
        return;
    }
    constexpr std::u16string_view kFingerprint = u"fingerprint";
    const size_t blank = label.find_last_of(u" \t");
    if (blank == std::u16string_view::npos || label.size() - blank - 1 != kFingerprint.size()) return;
    const std::u16string_view last = label.substr(blank + 1);
    if (!std::equal(last.begin(), last.end(), kFingerprint.begin(),
                    [](char16_t a, char16_t b) { return ascii_fold(a) == b; }))
        return;
    named(PastedHash::Label::fingerprint, label.substr(0, blank));
}

// "name hash", as SFV lists and rhash's default output write it.
std::u16string hash_after_name(std::u16string_view text) {
    size_t start = text.size();
    while (start > 0 && !is_white_space(text[start - 1])) --start;
    const std::u16string_view word = text.substr(start);
    if (start == 0 || !is_hex_text(word) || !is_file_name(trim_white_space(text.substr(0, start)))) return {};
    return std::u16string(word);
}

}  // namespace

std::string to_hex(const std::vector<uint8_t>& bytes, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string to_base64(const std::vector<uint8_t>& bytes) {
    const char* alphabet = kBase64Alphabet;
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        out.push_back(alphabet[(v >> 6) & 63]);
        out.push_back(alphabet[v & 63]);
    }
    size_t rest = bytes.size() - i;
    if (rest != 0) {
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (rest == 2) v |= uint32_t(bytes[i + 1]) << 8;
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? alphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<std::vector<uint8_t>> from_base64(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const char* at = c == '\0' ? nullptr : std::strchr(kBase64Alphabet, c);
        if (at == nullptr) return std::nullopt;
        acc = (acc << 6) | static_cast<uint32_t>(at - kBase64Alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    return out;
}

std::string hash_text(const std::vector<uint8_t>& digest, bool base64, bool upper) {
    return base64 ? to_base64(digest) : to_hex(digest, upper);
}

std::string normalize_expected_hash(std::u16string_view text) { return read_pasted_hash(text).hex; }

PastedHash read_pasted_hash(std::u16string_view text) {
    PastedHash pasted;
    const std::u16string_view value = trim_white_space(text);
    if (value.empty()) return pasted;
    auto named = [&](PastedHash::Label label, std::u16string_view name) {
        pasted.label = label;
        pasted.name = std::u16string(trim_white_space(name));
    };
    std::u16string digits = hash_digits(value);
    if (digits.empty() && value.find_first_of(u" \t") == std::u16string_view::npos) {
        const std::u16string_view unprefixed = without_hash_prefix(value);
        digits = hash_digits(unprefixed);
        if (!digits.empty() && unprefixed.size() != value.size())
            named(PastedHash::Label::prefix, value.substr(0, value.size() - unprefixed.size()));
    }
    if (digits.empty() && value.find(u'=') != std::u16string_view::npos) {
        const size_t equals = value.rfind(u'=');
        digits = hash_after_label(value, equals);
        if (!digits.empty()) name_from_label(trim_white_space(value.substr(0, equals)), named);
    }
    if (digits.empty() && title_colon(value) != std::u16string_view::npos) {
        digits = hash_after_label(value, title_colon(value));
        if (!digits.empty()) named(PastedHash::Label::title, value.substr(0, title_colon(value)));
    }
    if (digits.empty()) {
        std::u16string_view prefix;
        digits = hash_before_name(value, prefix);
        if (!digits.empty() && !prefix.empty()) named(PastedHash::Label::prefix, prefix);
    }
    if (digits.empty()) digits = hash_after_name(value);
    pasted.hex = lower_ascii(digits);
    if (pasted.hex.empty()) pasted = PastedHash{};
    return pasted;
}

}  // namespace qln
