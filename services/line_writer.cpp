#include "services/line_writer.h"

#include "core/text_rules.h"
#include "platform/platform.h"

namespace qln {
namespace {

// Whether an SFV line reads back with `name` whole: a line that starts with ";" or "#" is a
// comment, and rhash drops blanks around the name and a "*" before it.
bool sfv_holds(std::u16string_view name) {
    return !name.empty() && name.front() != u';' && name.front() != u'#' && name.front() != u'*' &&
           !is_white_space(name.front()) && !is_white_space(name.back());
}

}  // namespace

std::string hash_in_line(const AlgorithmInfo* algorithm, std::string_view hash) {
    std::string text = algorithm != nullptr ? algorithm->names.hash_prefix : "";
    return text.append(hash);
}

std::string checksum_line(std::string_view hash, std::u16string_view name, std::string_view suffix) {
    const bool escape = needs_gnu_escape(name);
    const std::string bytes = escape ? encode_native_name(gnu_escaped(name)) : encode_native_name(name);
    std::string line;
    line.reserve(hash.size() + bytes.size() + suffix.size() + 4);
    if (escape) line.push_back('\\');
    line.append(hash).append(" *").append(bytes).append(suffix).push_back('\n');
    return line;
}

std::optional<std::string> list_line(const ListForm& form, std::u16string_view name,
                                     const std::vector<uint8_t>& digest) {
    const LineForm& f = form.line;
    const bool escape = needs_gnu_escape(name);
    if (f.layout == LineForm::Layout::sfv && (escape || !sfv_holds(name))) return std::nullopt;
    const std::u16string shown = escape ? gnu_escaped(name) : std::u16string(name);
    const std::string hash = f.base64 ? to_base64(digest) : to_hex(digest, f.upper);
    auto wide = [](const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); };
    std::u16string line = escape ? u"\\" : u"";
    switch (f.layout) {
        case LineForm::Layout::hash_first:
            line += wide(hash_in_line(f.hash_prefix ? form.algorithm : nullptr, hash)) + u' ';
            if (f.mode != u'\0') line.push_back(f.mode);
            line += shown;
            break;
        case LineForm::Layout::tagged:
            line += form.tag + std::u16string(f.tag_blanks, u' ') + u'(' + shown + u')' +
                    std::u16string(f.equals_before, u' ') + u'=' + std::u16string(f.equals_after, u' ') + wide(hash);
            break;
        case LineForm::Layout::sfv: line += shown + u' ' + wide(hash); break;
    }
    line += form.text.crlf ? u"\r\n" : u"\n";
    return encode_list_text(line, form.text.encoding);
}

}  // namespace qln
