// Checksum-file text: decoding of the bytes, then every line in the md5sum, BSD and SFV readings.
#include "core/catalogue.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "services/checksum_files.h"

using namespace qln;

namespace {

bool is_space(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool known_algorithm(const std::string& id) { return id.empty() || find_algorithm(id) != nullptr; }

void check_decoding(std::string_view bytes, const std::u16string& text) {
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        FUZZ_CHECK(text.size() == (bytes.size() - 2) / 2);
        FUZZ_CHECK(text == fuzz::as_utf16(bytes.substr(2)));
        return;
    }
    std::string_view body = bytes;
    if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    if (is_valid_utf8(body))
        FUZZ_CHECK(utf16_to_utf8(text) == body);  // UTF-8 round-trips exactly
    else
        FUZZ_CHECK(text.size() == body.size());  // one unit per byte in the 8-bit code page
}

void check_line(std::u16string_view line, bool sfv) {
    ChecksumLine out;
    out.name = u"stale";
    bool accepted = parse_checksum_line(line, sfv, out);
    if (!accepted) return;
    FUZZ_CHECK(is_hex_text(out.hash));
    FUZZ_CHECK(known_algorithm(out.algorithm));
    FUZZ_CHECK(out.algorithm.empty() || !out.tag.empty());
    FUZZ_CHECK(line.find(out.hash) != std::u16string_view::npos);
    if (out.tag.empty() && !out.escaped) {
        // md5sum and SFV names are trimmed (an md5sum name may start with a blank that followed
        // its binary mark); only the BSD name is kept as written, and an escaped name may end in
        // a line break it spelled out.
        FUZZ_CHECK(out.name.empty() || !is_space(out.name.back()));
        if (sfv) FUZZ_CHECK(out.name.empty() || !is_space(out.name.front()));
        if (sfv) FUZZ_CHECK(out.hash.size() == 8);
    } else {
        FUZZ_CHECK(out.algorithm == algorithm_for_tag(out.tag));
    }
    // A line never names a file through a comment mark at its start.
    size_t first = 0;
    while (first < line.size() && is_space(line[first])) ++first;
    FUZZ_CHECK(first < line.size() && line[first] != u'#' && line[first] != u';');

    // Written back in the md5sum layout, a plain line reads the same.
    if (out.tag.empty() && !out.escaped && !sfv && !out.name.empty() && out.name.front() != u'*' &&
        !is_space(out.name.front())) {
        ChecksumLine again;
        std::u16string rewritten = out.hash + u"  " + out.name;
        FUZZ_CHECK(parse_checksum_line(rewritten, false, again));
        if (again.tag.empty()) FUZZ_CHECK(again.hash == out.hash && again.name == out.name);
    }
    // Written back the way coreutils escapes a name, any md5sum name without blanks at its ends
    // (other than the line breaks the escape spells out) reads the same.
    auto blank_end = [](char16_t c) { return is_space(c) && c != u'\n' && c != u'\r'; };
    if (out.tag.empty() && !sfv && !out.name.empty() && out.name.front() != u'*' && !blank_end(out.name.front()) &&
        !blank_end(out.name.back())) {
        std::u16string rewritten = u"\\" + out.hash + u"  ";
        for (char16_t c : out.name)
            rewritten += c == u'\\' ? u"\\\\" : c == u'\n' ? u"\\n" : c == u'\r' ? u"\\r" : std::u16string(1, c);
        ChecksumLine again;
        FUZZ_CHECK(parse_checksum_line(rewritten, false, again));
        if (again.tag.empty()) FUZZ_CHECK(again.escaped && again.hash == out.hash && again.name == out.name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes = fuzz::as_view(data, size);
    const std::u16string text = decode_text_file(bytes);
    check_decoding(bytes, text);

    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find_first_of(u"\r\n", pos);
        if (end == std::u16string::npos) end = text.size();
        std::u16string_view line = std::u16string_view(text).substr(pos, end - pos);
        check_line(line, false);
        check_line(line, true);
        pos = end + 1;
    }

    // The name tables take any text.
    const std::u16string lower = ascii_lower(text);
    FUZZ_CHECK(lower.size() == text.size());
    FUZZ_CHECK(ascii_lower(lower) == lower);
    FUZZ_CHECK(is_checksum_list_name(text) == is_checksum_list_name(lower));
    FUZZ_CHECK(algorithm_for_extension(text) == algorithm_for_extension(lower));
    FUZZ_CHECK(known_algorithm(algorithm_for_tag(text)));
    return 0;
}
