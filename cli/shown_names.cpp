#include "cli/shown_names.h"

#include "platform/platform.h"
#include "platform/system_text.h"

namespace qln {
namespace {

// `text` with control characters (C0 but those `kept` lets through, DEL, C1) as '?'.
template <class Kept>
std::string controls_shown(std::string_view text, Kept kept) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && !kept(c)) || c == 0x7F) {
            out.push_back('?');
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out.push_back('?');  // U+0080..U+009F
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace

std::string shown_name(const std::u16string& name) { return encode_native_name(name); }

std::string shown_line(std::string_view line) {
    if (line.find_first_of("\n\r") == std::string_view::npos) return std::string(line).append(1, '\n');
    // On Windows "\\" separates folders and is written as it is, as GNU's escaped names have it there.
    const bool double_backslashes = !backslash_separates();
    std::string out = "\\";
    out.reserve(line.size() + 8);
    for (char c : line) {
        if (c == '\\' && double_backslashes)
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out.push_back(c);
    }
    return out.append(1, '\n');
}

std::string progress_name(const std::u16string& name) {
    return controls_shown(display_utf8(name), [](unsigned char) { return false; });
}

std::string terminal_safe(std::string_view bytes) {
    return controls_shown(bytes, [](unsigned char c) { return c == '\t' || c == '\n' || c == '\r'; });
}

}  // namespace qln
