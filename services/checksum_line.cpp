#include "services/checksum_line.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/text_rules.h"
#include "platform/system_text.h"

namespace qln {
namespace {

// Part of a word: anything but white space (printable ASCII answered at once).
bool is_word(char16_t c) { return (c > u' ' && c < 0x7F) || (c >= 0x7F && !is_white_space(c)) || c == 0x7F; }

// Hexadecimal digits, an even number of them, as bytes.
bool hex_bytes(std::u16string_view text, std::vector<uint8_t>& out) {
    if (text.empty() || text.size() % 2 != 0) return false;
    out.resize(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = hex_value(text[i]), low = hex_value(text[i + 1]);
        if ((high | low) < 0) return false;
        out[i / 2] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

// Base64 as qln -b writes it: padded to a multiple of four characters.
bool base64_bytes(std::u16string_view text, std::vector<uint8_t>& out) {
    if (text.empty() || text.size() % 4 != 0) return false;
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t c : text) {
        if (c > 0x7F) return false;
        narrow.push_back(static_cast<char>(c));
    }
    std::optional<std::vector<uint8_t>> bytes = from_base64(narrow);
    if (!bytes || to_base64(*bytes) != narrow) return false;  // only the one canonical spelling
    out = std::move(*bytes);
    return true;
}

// How a line's hash is written: Base64 when it was not read as hexadecimal, upper case when its
// letters are.
void note_hash_form(std::u16string_view hash, bool hex, LineForm& form) {
    form.base64 = !hex;
    form.upper = hex && std::any_of(hash.begin(), hash.end(), [](char16_t c) { return c >= u'A' && c <= u'F'; });
}

}  // namespace

bool gnu_unescape(std::u16string& name) {
    std::u16string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != u'\\') {
            out.push_back(name[i]);
            continue;
        }
        if (++i == name.size()) return false;
        switch (name[i]) {
            case u'\\': out.push_back(u'\\'); break;
            case u'n': out.push_back(u'\n'); break;
            case u'r': out.push_back(u'\r'); break;
            default: return false;
        }
    }
    name = std::move(out);
    return true;
}

bool needs_gnu_escape(std::u16string_view name) {
    return name.find_first_of(backslash_separates() ? u"\n\r" : u"\\\n\r") != std::u16string_view::npos;
}

std::u16string gnu_escaped(std::u16string_view name) {
    const bool backslash_in_name = !backslash_separates();
    std::u16string out;
    out.reserve(name.size() + 2);
    for (char16_t c : name) {
        if (c == u'\\' && backslash_in_name)
            out += u"\\\\";
        else if (c == u'\n')
            out += u"\\n";
        else if (c == u'\r')
            out += u"\\r";
        else
            out.push_back(c);
    }
    return out;
}

// The algorithm of an untagged line: the list's, the user's, else a guess from the length. False
// when the digest's length fits none of them.
bool ChecksumLineParser::settle_algorithm(ChecksumLine& out) const {
    const AlgorithmInfo* fixed = rules_.fixed != nullptr ? rules_.fixed : rules_.chosen;
    if (fixed != nullptr) {
        out.algorithm = fixed;
        return out.expected.size() == fixed->digest_size;
    }
    out.algorithm = nullptr;
    return !guessed_algorithms(out.expected.size()).empty();
}

// "TAG (name) = hash" and openssl's "TAG(name)= hash". The name runs from the first "(" to the
// last ")"; the tag is one word.
bool ChecksumLineParser::parse_tagged(std::u16string_view rest, ChecksumLine& out, LineKind& kind) const {
    // The tag is one word, then blanks or nothing, then "(".
    constexpr size_t kLongestTag = 40;
    // No tag begins with nine hexadecimal digits; a hash does.
    if (rest.size() >= 9 && std::all_of(rest.begin(), rest.begin() + 9, [](char16_t c) { return hex_value(c) >= 0; }))
        return false;
    size_t open = 0;
    while (open < rest.size() && rest[open] != u'(' && is_word(rest[open])) {
        if (++open > kLongestTag) return false;
    }
    while (open < rest.size() && is_blank(rest[open])) ++open;
    if (open == rest.size() || rest[open] != u'(') return false;
    const size_t close = rest.rfind(u')');
    if (open == std::u16string_view::npos || close == std::u16string_view::npos || close < open) return false;
    std::u16string_view tag = rest.substr(0, open);
    while (!tag.empty() && is_blank(tag.back())) tag.remove_suffix(1);  // rhash --bsd pads short tags
    if (tag.empty() || tag.size() > 40) return false;
    bool all_hex = true;
    for (char16_t c : tag) {
        if (is_white_space(c)) return false;
        all_hex = all_hex && is_hex_digit(c);
    }
    if (all_hex) return false;  // a hash, not a tag
    std::u16string_view after = rest.substr(close + 1);
    while (!after.empty() && is_blank(after.front())) after.remove_prefix(1);
    if (after.empty() || after.front() != u'=') return false;
    const std::u16string_view hash = trim_white_space(after.substr(1));
    if (hash.empty()) return false;
    for (char16_t c : hash)
        if (is_white_space(c)) return false;

    out.tag = std::u16string(tag);
    out.name = std::u16string(rest.substr(open + 1, close - open - 1));
    if (out.escaped && !gnu_unescape(out.name)) {
        out.name.clear();
        kind = LineKind::malformed;
        return true;
    }
    out.form.layout = LineForm::Layout::tagged;
    out.form.tag_blanks = static_cast<uint8_t>(std::min<size_t>(open - tag.size(), 255));
    out.form.equals_before = static_cast<uint8_t>(std::min<size_t>(rest.size() - close - 1 - after.size(), 255));
    const std::u16string_view after_equals = after.substr(1);
    out.form.equals_after = static_cast<uint8_t>(std::min<size_t>(
        std::find_if(after_equals.begin(), after_equals.end(), [](char16_t c) { return !is_white_space(c); }) -
            after_equals.begin(),
        255));
    out.algorithm = algorithm_for_tag(tag);
    if (out.algorithm == nullptr) {
        kind = hex_bytes(hash, out.expected) || base64_bytes(hash, out.expected) ? LineKind::unknown_algorithm
                                                                                 : LineKind::malformed;
        return true;
    }
    // A word of hexadecimal digits alone is hexadecimal, whatever its length: of the wrong length
    // for its tag it makes the line improperly formatted, as sha384sum -c finds it, and is never
    // read as Base64 of some other digest.
    const bool hex_word = is_hex_text(hash);
    const bool hex = hex_word && hex_bytes(hash, out.expected) && out.expected.size() == out.algorithm->digest_size;
    const bool read =
        hex || (!hex_word && base64_bytes(hash, out.expected) && out.expected.size() == out.algorithm->digest_size);
    note_hash_form(hash, hex, out.form);
    kind = read ? LineKind::usable : LineKind::malformed;
    return true;
}

namespace {

// The digest a word holds for an algorithm of `size` bytes: hexadecimal digits, or (a word that is
// not all hexadecimal digits) Base64 as qln -b writes it.
bool digest_for(std::u16string_view word, size_t size, std::vector<uint8_t>& out) {
    if (is_hex_text(word)) return hex_bytes(word, out) && out.size() == size;
    return base64_bytes(word, out) && out.size() == size;
}

// qln's own sum lines for several algorithms: "hash *name  (Display Name)", the display name of the
// algorithm (or "HMAC-" and one) in parentheses after two blanks. Taken for that only where the
// hash is a digest of that algorithm, so that a file really named "x  (MD5)" reads as itself
// unless its line holds an MD5. Cuts the suffix off `name` and gives its algorithm.
// `prefixed` is the algorithm a hash prefix named, which the suffix must name too.
const AlgorithmInfo* own_suffix(std::u16string& name, std::u16string_view hash, const AlgorithmInfo* prefixed,
                                ChecksumLine& out, bool& hmac) {
    hmac = false;
    if (name.size() < 5 || name.back() != u')') return nullptr;
    const size_t open = name.rfind(u"  (");
    if (open == std::u16string::npos || open == 0) return nullptr;
    std::u16string_view shown = std::u16string_view(name).substr(open + 3, name.size() - open - 4);
    constexpr std::u16string_view kHmac = u"HMAC-";
    const bool keyed = shown.starts_with(kHmac);
    if (keyed) shown.remove_prefix(kHmac.size());
    const AlgorithmInfo* info = algorithm_for_display_name(shown);
    if (info == nullptr || (prefixed != nullptr && info != prefixed) ||
        !digest_for(hash, info->digest_size, out.expected))
        return nullptr;
    hmac = keyed;
    out.tag = std::u16string(keyed ? kHmac : std::u16string_view()) + std::u16string(shown);
    name.resize(open);
    return info;
}

}  // namespace

// "hash  name", "hash *name", "hash name" or a bare "hash"; the hash may follow an algorithm's
// hash prefix ("XXH3_hash  name"), and the name qln's display name of the line's algorithm
// ("hash *name  (MD5)").
LineKind ChecksumLineParser::parse_hash_first(std::u16string_view rest, ChecksumLine& out) {
    size_t cut = 0;
    while (cut < rest.size() && is_word(rest[cut])) ++cut;
    std::u16string_view hash = rest.substr(0, cut);
    size_t prefix_length = 0;
    const AlgorithmInfo* prefixed = algorithm_for_hash_prefix(hash, prefix_length);
    hash.remove_prefix(prefix_length);

    // The name, as the list's spacing reads it; the spacing is the list's only once the line is one.
    const bool bare = cut == rest.size() || (cut + 1 == rest.size() && is_blank(rest[cut]));
    if (!bare && !is_blank(rest[cut])) return LineKind::malformed;
    Spacing spacing = spacing_;
    char16_t mode = u'\0';
    out.name.clear();
    if (!bare) {
        size_t name = cut + 1;
        const bool mode_character = rest[name] == u' ' || rest[name] == u'*';
        if (spacing == Spacing::unknown) spacing = mode_character ? Spacing::two : Spacing::one;
        mode = spacing == Spacing::two && mode_character ? rest[name] : u'\0';
        if (mode != u'\0') ++name;
        out.name = std::u16string(rest.substr(name));
        if (out.escaped && !gnu_unescape(out.name)) return LineKind::malformed;
    }

    bool hmac = false;
    const AlgorithmInfo* suffixed = own_suffix(out.name, hash, prefixed, out, hmac);
    const bool hex = is_hex_text(hash);
    if (suffixed != nullptr) {
        out.algorithm = suffixed;
    } else {
        // Base64 only where the algorithm is known: a word of letters and digits is Base64 of some
        // length too, and a guess would take it for a digest.
        const bool fixed = prefixed != nullptr || rules_.fixed != nullptr || rules_.chosen != nullptr;
        if (!hex_bytes(hash, out.expected) && !(fixed && !hex && base64_bytes(hash, out.expected)))
            return LineKind::malformed;
        if (prefixed != nullptr) {
            out.algorithm = prefixed;
            if (out.expected.size() != prefixed->digest_size) return LineKind::malformed;
        } else if (!settle_algorithm(out)) {
            return LineKind::malformed;
        }
    }
    spacing_ = spacing;
    out.form.layout = LineForm::Layout::hash_first;
    out.form.hash_prefix = prefixed != nullptr;
    out.form.display_suffix = suffixed != nullptr;
    out.form.mode = mode;
    note_hash_form(hash, hex, out.form);
    // Only a key judges an HMAC, and a check has none: the line is of an algorithm qln does not
    // compute here.
    if (hmac) {
        out.algorithm = nullptr;
        return LineKind::unknown_algorithm;
    }
    out.tag.clear();
    return LineKind::usable;
}

// "name crc": the last blank separates, so names may hold blanks.
bool ChecksumLineParser::parse_sfv(std::u16string_view line, ChecksumLine& out) const {
    if (!line.empty() && line.front() == u'\xFEFF') line.remove_prefix(1);
    size_t end = line.size();
    while (end > 0 && is_white_space(line[end - 1])) --end;
    size_t cut = end;
    while (cut > 0 && !is_blank(line[cut - 1])) --cut;
    if (cut <= 1) return false;
    if (!hex_bytes(line.substr(cut, end - cut), out.expected) || out.expected.size() != 4) return false;
    if (!settle_algorithm(out)) return false;
    out.form.layout = LineForm::Layout::sfv;
    note_hash_form(line.substr(cut, end - cut), true, out.form);
    out.name = std::u16string(line.substr(0, cut - 1));
    out.tag.clear();
    out.escaped = false;
    return true;
}

LineKind ChecksumLineParser::parse(std::u16string_view line, ChecksumLine& out) {
    const LineKind kind = parse_line(line, out);
    if (kind == LineKind::usable)
        out.form.separator_backslash = backslash_separates() && out.name.find(u'/') == std::u16string::npos &&
                                       out.name.find(u'\\') != std::u16string::npos;
    return kind;
}

LineKind ChecksumLineParser::parse_line(std::u16string_view line, ChecksumLine& out) {
    out.name.clear();
    out.expected.clear();
    out.tag.clear();
    out.algorithm = nullptr;
    out.escaped = false;
    out.form = LineForm{};
    const std::u16string_view trimmed = trim_white_space(line);
    if (trimmed.empty() || trimmed.front() == u'#' || trimmed.front() == u';') return LineKind::blank;

    size_t start = 0;
    while (start < line.size() && is_white_space(line[start])) ++start;
    std::u16string_view rest = line.substr(start);
    if (rest.front() == u'\\') {
        out.escaped = true;
        rest.remove_prefix(1);
    }
    LineKind kind = LineKind::malformed;
    if (parse_tagged(rest, out, kind)) return kind;
    out.tag.clear();
    out.name.clear();
    if (rules_.sfv && parse_sfv(line, out)) return LineKind::usable;
    out.escaped = line.substr(start).front() == u'\\';
    if (const LineKind first = parse_hash_first(rest, out); first != LineKind::malformed) return first;
    if (!rules_.sfv && parse_sfv(line, out)) return LineKind::usable;
    out.name.clear();  // what a failed form took for a name is none
    return LineKind::malformed;
}

}  // namespace qln
