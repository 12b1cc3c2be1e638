#include "cli/name_patterns.h"

#include <optional>

#include "platform/platform.h"
#include "platform/system_text.h"

namespace qln {
namespace {

// UTF-16 as code points; a lone surrogate stays the unit it is.
std::u32string code_points(std::u16string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Whether `c` is in the POSIX class `name` ("alpha", "digit", ...) as the C locale has it; nothing
// for a name that is no class.
std::optional<bool> in_class(const std::u32string& name, char32_t c) {
    const bool upper = c >= U'A' && c <= U'Z', lower = c >= U'a' && c <= U'z', digit = c >= U'0' && c <= U'9';
    const bool alpha = upper || lower, print = c >= 0x20 && c < 0x7F;
    const bool space = c == U' ' || (c >= U'\t' && c <= U'\r');
    if (name == U"alpha") return alpha;
    if (name == U"digit") return digit;
    if (name == U"alnum") return alpha || digit;
    if (name == U"upper") return upper;
    if (name == U"lower") return lower;
    if (name == U"space") return space;
    if (name == U"blank") return c == U' ' || c == U'\t';
    if (name == U"punct") return print && c != U' ' && !alpha && !digit;
    if (name == U"print") return print;
    if (name == U"graph") return print && c != U' ';
    if (name == U"cntrl") return c < 0x20 || c == 0x7F;
    if (name == U"xdigit") return digit || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
    return std::nullopt;
}

// Matches one bracket expression starting at pattern[at] == '[' against `c`. Sets `end` just past
// the closing "]"; false, with `end` unchanged, when the bracket is not closed (it is then a
// literal "[").
bool bracket(const std::u32string& pattern, size_t at, char32_t c, const GlobRules& rules, bool& matched, size_t& end) {
    size_t i = at + 1;
    bool negated = false;
    if (i < pattern.size() && (pattern[i] == U'!' || pattern[i] == U'^')) {
        negated = true;
        ++i;
    }
    bool hit = false;
    bool first = true;
    for (;;) {
        if (i >= pattern.size()) return false;
        char32_t low = pattern[i];
        if (low == U']' && !first) break;
        first = false;
        // A class, "[:digit:]"; a "[:" that is no class stands for "[".
        if (low == U'[' && i + 1 < pattern.size() && pattern[i + 1] == U':') {
            const size_t close = pattern.find(U":]", i + 2);
            if (close != std::u32string::npos) {
                const std::u32string name = pattern.substr(i + 2, close - i - 2);
                if (const std::optional<bool> in = in_class(name, c)) {
                    hit = hit || *in;
                    i = close + 2;
                    continue;
                }
            }
        }
        if (low == U'\\' && rules.escapes && i + 1 < pattern.size()) low = pattern[++i];
        ++i;
        char32_t high = low;
        // "a-z"; a "-" just before the "]" stands for itself.
        if (i + 1 < pattern.size() && pattern[i] == U'-' && pattern[i + 1] != U']') {
            high = pattern[i + 1];
            i += 2;
            if (high == U'\\' && rules.escapes) {
                if (i >= pattern.size()) return false;
                high = pattern[i++];
            }
        }
        if (low <= c && c <= high) hit = true;
    }
    end = i + 1;
    matched = (rules.pathname && c == U'/') ? false : hit != negated;
    return true;
}

}  // namespace

bool glob_match(std::u16string_view pattern_text, std::u16string_view text_units, GlobRules rules) {
    const std::u32string pattern = code_points(pattern_text);
    const std::u32string text = code_points(text_units);
    size_t p = 0, t = 0;
    // The last "*" seen, and where in the text it stopped; its match grows one character at a time
    // when what follows it fails. Only the last one matters: what an earlier one could take, the
    // later one can take too, and with `pathname` neither crosses a "/" the pattern matched.
    size_t star = std::u32string::npos, star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            while (p < pattern.size() && pattern[p] == U'*') ++p;
            star = p;
            star_text = t;
            continue;
        }
        if (p < pattern.size()) {
            const char32_t c = text[t];
            bool matched = false;
            size_t next = p + 1;
            const char32_t token = pattern[p];
            if (token == U'?') {
                matched = !(rules.pathname && c == U'/');
            } else if (token == U'[' && bracket(pattern, p, c, rules, matched, next)) {
                // matched and next are set
            } else if (token == U'\\' && rules.escapes) {
                // A "\" that ends the pattern escapes nothing and matches nothing, as in glibc.
                matched = p + 1 < pattern.size() && pattern[p + 1] == c;
                next = p + 2;
            } else {
                matched = token == c;
            }
            if (matched) {
                p = next;
                ++t;
                continue;
            }
        }
        if (star == std::u32string::npos || (rules.pathname && text[star_text] == U'/')) return false;
        p = star;
        t = ++star_text;
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

WalkExclusions::WalkExclusions(const std::vector<std::u16string>& patterns) {
    const bool windows = backslash_separates();
    for (const std::u16string& given : patterns) {
        std::u16string glob = windows ? name_case_key(given) : given;
        if (windows)
            for (char16_t& c : glob)
                if (c == u'\\') c = u'/';
        Pattern pattern{std::move(glob), false, false};
        while (pattern.glob.size() > 1 && pattern.glob.back() == u'/') {
            pattern.glob.pop_back();
            pattern.folders_only = true;
        }
        if (pattern.glob.find(u'/') != std::u16string::npos) {
            pattern.whole_path = true;
            if (pattern.glob.front() == u'/') pattern.glob.erase(0, 1);
        }
        patterns_.push_back(std::move(pattern));
    }
}

bool WalkExclusions::excludes(std::u16string_view relative_path, bool folder) const {
    if (patterns_.empty()) return false;
    const bool windows = backslash_separates();
    std::u16string path = windows ? name_case_key(relative_path) : std::u16string(relative_path);
    if (windows)
        for (char16_t& c : path)
            if (c == u'\\') c = u'/';
    const size_t slash = path.rfind(u'/');
    const std::u16string_view name =
        slash == std::u16string::npos ? std::u16string_view(path) : std::u16string_view(path).substr(slash + 1);
    const GlobRules rules{.pathname = true, .escapes = !windows};
    for (const Pattern& pattern : patterns_) {
        if (pattern.folders_only && !folder) continue;
        if (glob_match(pattern.glob, pattern.whole_path ? std::u16string_view(path) : name, rules)) return true;
    }
    return false;
}

}  // namespace qln
