#include "services/line_writer.h"

#include "core/text_rules.h"
#include "platform/platform.h"
#include "platform/system_text.h"

namespace qln {
namespace {

// Whether an SFV line reads back with `name` whole: a line that starts with ";" or "#" is a
// comment, and rhash drops blanks around the name and a "*" before it.
bool sfv_holds(std::u16string_view name) {
    return !name.empty() && name.front() != u';' && name.front() != u'#' && name.front() != u'*' &&
           !is_white_space(name.front()) && !is_white_space(name.back());
}

}  // namespace

bool list_text_holds(std::u16string_view name, ListEncoding encoding) {
    if (encoding == ListEncoding::bytes && !backslash_separates()) return true;
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c < 0xD800 || c > 0xDFFF) continue;
        if (c > 0xDBFF || i + 1 == name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
        ++i;
    }
    return true;
}

std::string hash_in_line(const AlgorithmInfo* algorithm, std::string_view hash) {
    std::string text = algorithm != nullptr ? algorithm->names.hash_prefix : "";
    return text.append(hash);
}

namespace {

// A record of a line qln writes: `before` the name, the name, `after` it and the record's end:
// GNU's escaped form where the name needs it when the record ends in a line feed, the name as it
// is when it ends in a NUL.
std::string written_record(std::string_view before, std::u16string_view name, std::string_view after,
                           RecordEnd end) {
    const bool escape = end == RecordEnd::line_feed && needs_gnu_escape(name);
    const std::string bytes = escape ? encode_native_name(gnu_escaped(name)) : encode_native_name(name);
    std::string line;
    line.reserve(before.size() + bytes.size() + after.size() + 4);
    if (escape) line.push_back('\\');
    line.append(before).append(bytes).append(after).push_back(end == RecordEnd::nul ? '\0' : '\n');
    return line;
}

}  // namespace

std::string checksum_line(std::string_view hash, std::u16string_view name, std::string_view suffix, RecordEnd end) {
    std::string before(hash);
    before += " *";
    return written_record(before, name, suffix, end);
}

std::string tagged_line(std::string_view tag, std::u16string_view name, std::string_view hash, RecordEnd end) {
    std::string before(tag);
    before += " (";
    std::string after = ") = ";
    after += hash;
    return written_record(before, name, after, end);
}

std::optional<std::string> list_line(const ListForm& form, std::u16string_view name,
                                     const std::vector<uint8_t>& digest) {
    const LineForm& f = form.line;
    if (!list_text_holds(name, form.text.encoding)) return std::nullopt;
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
            if (f.display_suffix && form.algorithm != nullptr)
                line += u"  (" + wide(form.algorithm->display_name) + u")";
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
