#include "platform/ini_text.h"

#include <algorithm>

#include "core/text_rules.h"

namespace qln {
namespace {

bool same_text(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_fold(a[i]) != ascii_fold(b[i])) return false;
    return true;
}

// The profile functions trim only ASCII blanks, not white space in the wider sense of text people paste.
std::u16string_view trim(std::u16string_view s) {
    auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Calls `line` with each trimmed line of `text` that is neither empty nor a comment, and the
// offsets where the line starts and where the next one starts; stops when it returns true.
template <class Visit>
void for_each_line(std::u16string_view text, Visit line) {
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find(u'\n', pos);
        if (end == std::u16string_view::npos) end = text.size();
        std::u16string_view trimmed = trim(text.substr(pos, end - pos));
        const size_t start = pos;
        pos = end + 1;
        if (trimmed.empty() || trimmed.front() == u';') continue;
        if (line(trimmed, start, pos)) return;
    }
}

// The name of a section header line (a header needs its closing bracket, the last one on the
// line), or nothing when the line is no header.
std::optional<std::u16string_view> header_name(std::u16string_view line) {
    size_t close = line.front() == u'[' ? line.rfind(u']') : std::u16string_view::npos;
    if (close == std::u16string_view::npos) return std::nullopt;
    return trim(line.substr(1, close - 1));
}

}  // namespace

std::optional<IniRange> ini_find_section(std::u16string_view text, std::u16string_view section) {
    // As the profile functions do: only the first section of a name is searched, even when the
    // name comes back later.
    std::optional<IniRange> found;
    for_each_line(text, [&](std::u16string_view line, size_t start, size_t next) {
        std::optional<std::u16string_view> name = header_name(line);
        if (!name) return false;
        if (found) {
            found->end = start;
            return true;
        }
        if (same_text(*name, section)) found = IniRange{std::min(next, text.size()), text.size()};
        return false;
    });
    return found;
}

std::optional<std::u16string> ini_find_key(std::u16string_view body, std::u16string_view key) {
    std::optional<std::u16string> found;
    for_each_line(body, [&](std::u16string_view line, size_t, size_t) {
        size_t eq = line.find(u'=');
        if (eq == std::u16string_view::npos || !same_text(trim(line.substr(0, eq)), key)) return false;
        std::u16string_view value = trim(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        found = std::u16string(value);
        return true;
    });
    return found;
}

std::optional<std::u16string> ini_lookup(std::u16string_view text, std::u16string_view section,
                                         std::u16string_view key) {
    std::optional<IniRange> body = ini_find_section(text, section);
    if (!body) return std::nullopt;
    return ini_find_key(text.substr(body->begin, body->end - body->begin), key);
}

int32_t ini_parse_int(std::u16string_view value) {
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && value[i] == u'-') {
        negative = true;
        ++i;
    }
    int64_t v = 0;
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) {
        v = v * 10 + (value[i] - u'0');
        if (v > 0xFFFFFFFFll) v = 0xFFFFFFFFll;  // saturate; the platform wraps to 32 bits
    }
    uint32_t u = static_cast<uint32_t>(v);
    return static_cast<int32_t>(negative ? 0u - u : u);
}

}  // namespace qln
