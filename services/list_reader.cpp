/*
 * Turns a checksum list's text into events one line at a time, rereads a single row later, and
 * tallies the lines that are no rows. ListReader::next draws a line from text_, notes its place
 * and number, and judge has parser_ sort it into a row, an improper line or an unknown algorithm.
 * The parser carries its spacing from line to line, so a line's meaning can depend on those read
 * before it.
 */
#include "services/list_reader.h"

#include <algorithm>

namespace qln {

bool names_a_file(const ChecksumLine& line) {
    return !line.name.empty() && line.name.find(u'\0') == std::u16string::npos;
}

// `file` must outlive the reader: text_ goes on reading from it with each call of next.
ListReader::ListReader(InputFile& file, const ListRules& rules, ListReaderOptions options)
    : text_(file), parser_(rules), options_(std::move(options)) {}

bool ListReader::judge(const std::u16string& line, ListEvent& event) {
    event.place = place_;
    // Taken before parse, which may change it: read_row_again needs the spacing as it stood when
    // this line was reached.
    event.place.spacing = parser_.spacing();
    event.number = number_ - 1;
    switch (parser_.parse(line, event.line)) {
        case LineKind::blank: return false;
        case LineKind::malformed: event.kind = ListEventKind::improper; return true;
        case LineKind::unknown_algorithm: event.kind = ListEventKind::unknown_algorithm; return true;
        case LineKind::usable: break;
    }
    // With bare_hashes an empty name passes, but a name holding U+0000 stays improper.
    const bool row = names_a_file(event.line) || (options_.bare_hashes && event.line.name.empty());
    event.kind = row ? ListEventKind::row : ListEventKind::improper;
    return true;
}

bool ListReader::next(ListEvent& event) {
    for (;;) {
        if (ansi_waiting_) {
            ansi_waiting_ = false;
            // The other reading of a line counts only where it is a row: it is the same line.
            if (judge(ansi_, event) && event.kind == ListEventKind::row) {
                event.alternative = true;
                return true;
            }
        }
        event.alternative = false;
        // True after 1023, 2047, 3071 lines and so on, which keeps the flag from being loaded for
        // each line.
        if (options_.cancel && (number_ & 1023) == 1023 && options_.cancel->load()) {
            cancelled_ = true;
            return false;
        }
        if (!text_.next(line_, options_.ansi_too ? &ansi_ : nullptr)) {
            // A last byte that is half a character was cut off a line.
            if (text_.failed() || !text_.odd_tail() || tail_told_) return false;
            // Told once, and not counted in number_: after three whole lines the tail gets number
            // 3, and the following call ends the list.
            tail_told_ = true;
            event.kind = ListEventKind::improper;
            event.line.name.clear();
            event.place = LinePlace{};
            event.number = number_;
            return true;
        }
        ++number_;
        place_.offset = text_.line_offset();
        place_.length = static_cast<uint32_t>(text_.line_bytes());
        ansi_waiting_ = options_.ansi_too && !ansi_.empty() && ansi_ != line_;
        // The text of such a line was let go and line_ is empty, so it is reported here instead of
        // being parsed.
        if (text_.too_long()) {
            event.kind = ListEventKind::improper;
            event.line.name.clear();
            event.place = place_;
            event.number = number_ - 1;
            return true;
        }
        if (judge(line_, event)) return true;
    }
}

bool read_row_again(InputFile& file, ListEncoding encoding, const ListRules& rules, const LinePlace& place,
                    ChecksumLine& line) {
    std::u16string text;
    if (!read_list_line(file, encoding, place.offset, place.length, text)) return false;
    // A fresh parser knows nothing of the earlier lines; the stored spacing stands in for them.
    ChecksumLineParser parser(rules, place.spacing);
    return parser.parse(text, line) == LineKind::usable && names_a_file(line);
}

void ListCounts::count(const ListEvent& event) {
    if (event.alternative) return;
    if (event.kind == ListEventKind::improper) ++improper;
    if (event.kind != ListEventKind::unknown_algorithm) return;
    // A linear search keeps the tags in first-seen order: lines tagged X, Y, X give {X, 2}, {Y,
    // 1}.
    auto seen = std::find_if(unknown.begin(), unknown.end(), [&](const auto& u) { return u.first == event.line.tag; });
    if (seen == unknown.end())
        unknown.emplace_back(event.line.tag, 1);
    else
        ++seen->second;
}

size_t ListCounts::unusable() const {
    size_t n = improper;
    for (const auto& [tag, lines] : unknown) n += lines;
    return n;
}

}  // namespace qln
