// normalize_expected_hash against a plain reading of its rules, on any UTF-16 text; and the
// properties that keep a pasted value from ever being called a mismatch when it is right: what is
// read is the digits of one stretch of the text, every hash-like word of the text is part of it,
// and a hash read once is read again from every line a tool writes around it.
#include <algorithm>

#include "core/catalogue.h"
#include "fuzz_support.h"

using namespace qln;

namespace {

// White space is the implementer's classification beyond ASCII; this is the one the catalogue
// uses (Unicode White_Space, plus the byte-order mark that pasted texts carry).
bool is_space(char16_t c) {
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x0085 || c == 0x00A0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
           c == 0xFEFF;
}
bool is_hex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool all_hex(const std::u16string& s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_hex); }

std::u16string trim(const std::u16string& s) {
    size_t b = 0, e = s.size();
    while (b < e && is_space(s[b])) ++b;
    while (e > b && is_space(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string lower(const std::u16string& digits) {
    std::string out;
    for (char16_t c : digits) out.push_back(static_cast<char>(c >= u'A' && c <= u'F' ? c + 32 : c));
    return out;
}

// The words of a text between white space and ( ) * = : , (what tools put around names and hashes).
std::vector<std::u16string> words(const std::u16string& s) {
    std::vector<std::u16string> out(1);
    for (char16_t c : s) {
        if (is_space(c) || c == u'(' || c == u')' || c == u'*' || c == u'=' || c == u':' || c == u',')
            out.emplace_back();
        else
            out.back().push_back(c);
    }
    return out;
}

bool hash_like(const std::u16string& w) { return w.size() >= 8 && all_hex(w); }

bool has_hash_word(const std::u16string& s) {
    const std::vector<std::u16string> ws = words(s);
    return std::any_of(ws.begin(), ws.end(), hash_like);
}

// A hash alone: hex digits, or groups of 2, 4 or 8 digits of one length and one joint throughout
// (":", "-", or runs of white space); at least two byte groups or four longer ones.
std::u16string alone(const std::u16string& v) {
    if (all_hex(v)) return v;
    for (int joint = 0; joint < 3; ++joint) {
        std::vector<std::u16string> parts(1);
        for (char16_t c : v) {
            const bool is_joint = joint == 0 ? c == u':' : joint == 1 ? c == u'-' : is_space(c);
            if (!is_joint)
                parts.back().push_back(c);
            else if (joint != 2 || !parts.back().empty())
                parts.emplace_back();
        }
        const size_t width = parts[0].size();
        if (width != 2 && width != 4 && width != 8) continue;
        if (parts.size() < (width == 2 ? 2u : 4u)) continue;
        std::u16string joined;
        bool ok = true;
        for (const std::u16string& p : parts) {
            ok = ok && p.size() == width && all_hex(p);
            joined += p;
        }
        if (ok) return joined;
    }
    return {};
}

std::u16string after_label(const std::u16string& v, size_t mark) {
    const std::u16string label = trim(v.substr(0, mark));
    if (label.empty() || has_hash_word(label)) return {};
    return alone(trim(v.substr(mark + 1)));
}

bool name_beside(const std::u16string& name) {
    if (name.empty() || has_hash_word(name)) return false;
    if (name == u"-") return true;
    for (char16_t c : name)
        if (!is_hex(c) && c != u' ' && c != u':' && c != u'-' && !is_space(c)) return true;
    return false;
}

bool decimal(const std::u16string& w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

std::u16string unprefixed(std::u16string w) {
    if (w.size() > 5 && (w[0] == u'X' || w[0] == u'x') && (w[1] == u'X' || w[1] == u'x') &&
        (w[2] == u'H' || w[2] == u'h') && w[3] == u'3' && w[4] == u'_')
        w.erase(0, 5);
    return w;
}

std::u16string reference(const std::u16string& text) {
    const std::u16string v = trim(text);
    if (v.empty()) return {};
    if (std::u16string h = alone(v); !h.empty()) return h;
    if (v.find_first_of(u" \t") == std::u16string::npos)
        if (std::u16string h = alone(unprefixed(v)); !h.empty()) return h;
    if (const size_t eq = v.rfind(u'='); eq != std::u16string::npos)
        if (std::u16string h = after_label(v, eq); !h.empty()) return h;
    for (size_t i = v.size(); i-- > 1;) {
        if (is_space(v[i]) && v[i - 1] == u':') {
            if (std::u16string h = after_label(v, i - 1); !h.empty()) return h;
            break;
        }
    }
    // hash, white space, name (a "*" before it, a "\" before the hash)
    size_t gap = 0;
    while (gap < v.size() && !is_space(v[gap])) ++gap;
    if (gap < v.size()) {
        std::u16string hash = v.substr(0, gap);
        if (hash[0] == u'\\') hash.erase(0, 1);
        hash = unprefixed(hash);
        std::u16string name = trim(v.substr(gap));
        if (!name.empty() && name[0] == u'*') name.erase(0, 1);
        // POSIX cksum and BSD sum: a decimal sum, then a decimal size, then the name.
        const size_t size_end = std::find_if(name.begin(), name.end(), is_space) - name.begin();
        const bool sum_and_size = decimal(hash) && size_end < name.size() && decimal(name.substr(0, size_end));
        if (all_hex(hash) && name_beside(name) && !sum_and_size) return hash;
    }
    // name, white space, hash
    size_t start = v.size();
    while (start > 0 && !is_space(v[start - 1])) --start;
    if (start > 0 && all_hex(v.substr(start)) && name_beside(trim(v.substr(0, start)))) return v.substr(start);
    return {};
}

// The text with everything but hexadecimal digits, white space, ":" and "-" as breaks: what is
// read must be the digits of one stretch between breaks.
bool digits_of_one_stretch(const std::u16string& text, const std::string& got) {
    std::string stretch;
    auto holds = [&] { return stretch.find(got) != std::string::npos; };
    for (char16_t c : text) {
        if (is_hex(c)) {
            stretch.push_back(static_cast<char>(c >= u'A' && c <= u'F' ? c + 32 : c));
        } else if (!is_space(c) && c != u':' && c != u'-') {
            if (holds()) return true;
            stretch.clear();
        }
    }
    return holds();
}

std::u16string widened(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// `hex` in groups of `width` joined by `joint`.
std::string grouped(const std::string& hex, size_t width, const char* joint) {
    std::string out;
    for (size_t i = 0; i < hex.size(); i += width) out += (i ? joint : "") + hex.substr(i, width);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view bytes = fuzz::as_view(data + 1, size - 1);
    // The first byte picks how the rest becomes text: raw UTF-16 units, or bytes widened one by
    // one (which keeps the fuzzer's ASCII mutations readable).
    std::u16string text;
    if (data[0] & 1)
        text = fuzz::as_utf16(bytes);
    else
        for (char c : bytes) text.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));

    const std::string got = normalize_expected_hash(text);
    FUZZ_CHECK(fuzz::is_lower_hex(got));
    FUZZ_CHECK(got == lower(reference(text)));
    // The length rule knows only the common digest sizes.
    if (auto id = algorithm_for_hash_length(got.size())) FUZZ_CHECK(find_algorithm(*id) != nullptr);
    if (got.empty()) return 0;

    // A normalised value reads as itself, and is the digits of one stretch of the text in order.
    FUZZ_CHECK(normalize_expected_hash(widened(got)) == got);
    FUZZ_CHECK(digits_of_one_stretch(text, got));
    // Never a value beside a second hash: every hash-like word of the text is part of what was read.
    for (const std::u16string& w : words(text))
        if (hash_like(w)) FUZZ_CHECK(got.find(lower(w)) != std::string::npos);

    // Read again from every line a tool writes around it.
    std::vector<std::string> lines = {
        "SHA256 (file.bin) = " + got, "SHA2-256(file.bin)= " + got, got + "  file.bin",
        got + " *file.bin",           "\\" + got + "  a\\nb",       "file.bin " + got,
        "SHA2 256: " + got,           "XXH3_" + got + "  file.bin",
    };
    if (got.size() % 2 == 0 && got.size() >= 4) {
        lines.push_back("sha256 Fingerprint=" + grouped(got, 2, ":"));
        lines.push_back("SHA2-256(file.bin)= " + grouped(got, 2, ":"));
        lines.push_back("file.bin: " + grouped(got, 2, " "));
    }
    if (got.size() % 4 == 0 && got.size() >= 16) lines.push_back("file.bin: " + grouped(got, 4, " "));
    if (got.size() % 8 == 0 && got.size() >= 32) lines.push_back("file.bin: " + grouped(got, 8, "\n  "));
    for (const std::string& line : lines) FUZZ_CHECK(normalize_expected_hash(widened(line)) == got);
    return 0;
}
