// normalize_expected_hash against a plain reading of its rules, on any UTF-16 text.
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

std::string reference(const std::u16string& text) {
    size_t b = 0, e = text.size();
    while (b < e && is_space(text[b])) ++b;
    while (e > b && is_space(text[e - 1])) --e;
    const std::u16string trimmed = text.substr(b, e - b);

    // Four or more byte groups, all joined by ":" or all by runs of blanks, are one value.
    for (bool colon : {true, false}) {
        std::vector<std::u16string> parts(1);
        for (char16_t c : trimmed) {
            const bool joint = colon ? c == u':' : (c == u' ' || c == u'\t');
            if (!joint)
                parts.back().push_back(c);
            else if (colon || !parts.back().empty())
                parts.emplace_back();
        }
        bool groups = parts.size() >= 4;
        std::string joined;
        for (const std::u16string& p : parts) {
            groups = groups && p.size() == 2 && is_hex(p[0]) && is_hex(p[1]);
            for (char16_t c : p) joined.push_back(static_cast<char>(c >= u'A' && c <= u'F' ? c + 32 : c));
        }
        if (groups) return joined;
    }

    // Tokens end at white space and at ( ) * : =.
    std::vector<std::u16string> tokens(1);
    for (char16_t c : trimmed) {
        if (is_space(c) || c == u'(' || c == u')' || c == u'*' || c == u':' || c == u'=')
            tokens.emplace_back();
        else
            tokens.back().push_back(c);
    }
    std::u16string best;
    for (const std::u16string& t : tokens) {
        bool hex = !t.empty();
        for (char16_t c : t) hex = hex && is_hex(c);
        if (hex && t.size() > best.size()) best = t;
    }
    if (best.empty()) {
        for (char16_t c : trimmed) {
            if (is_hex(c))
                best.push_back(c);
            else if (c != u' ' && c != u'-' && c != u':')
                return {};
        }
    }
    std::string out;
    for (char16_t c : best) out.push_back(static_cast<char>(c >= u'A' && c <= u'F' ? c + 32 : c));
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
    FUZZ_CHECK(got == reference(text));
    // A normalised value reads as itself.
    if (!got.empty()) FUZZ_CHECK(normalize_expected_hash(std::u16string(got.begin(), got.end())) == got);
    // The length rule knows only the common digest sizes.
    if (auto id = algorithm_for_hash_length(got.size())) FUZZ_CHECK(find_algorithm(*id) != nullptr);
    return 0;
}
