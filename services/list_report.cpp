/*
 * Writes the verdicts of a checked list as JSON, CSV or a text report. One builder makes the JSON
 * object of a row, and the array form, the JSON Lines form and ListVerdictWriter all wrap it, so
 * their fields agree. The writer appends to the caller's string and keeps only a row count between
 * calls, which places the commas of the JSON array. It is not reset, so each list needs its own
 * writer.
 */
#include "services/list_report.h"

#include "platform/platform.h"

namespace qln {
namespace {

// The id of the algorithm a row was judged by, or is to be judged by first.
std::string judged_by(const ListedRow& row, const ListedVerdict& v) {
    // The verdict's algorithm wins over the line's candidates; without one the first candidate
    // stands in, and with no candidates the result is an empty string.
    if (v.algorithm != nullptr) return v.algorithm->id;
    return row.line.candidates().empty() ? std::string() : std::string(row.line.candidates().front()->id);
}

// A row's object, without indentation.
std::string json_object(const ListedRow& row, const ListedVerdict& v) {
    // The hashes here are hexadecimal whatever the writer's base64_ and upper_ say. An empty
    // actual becomes a bare null, not a quoted string.
    const ChecksumLine& line = row.line;
    std::string object = "{\"file\": \"" + json_name(line.name) + "\", \"algorithm\": \"" +
                         judged_by(row, v) + "\", \"expected\": \"" + line.hex() + "\", \"actual\": " +
                         (v.actual.empty() ? std::string("null") : "\"" + to_hex(v.actual, false) + "\"") +
                         ", \"verdict\": \"" + listed_verdict_word(v.verdict) + "\"";
    // Candidates with the ids a and b add "guessed": true, "tried": ["a", "b"]; the object stays
    // open until the return below adds its brace.
    if (line.guessed()) {
        object += ", \"guessed\": true, \"tried\": [";
        bool first = true;
        for (const AlgorithmInfo* info : line.candidates()) {
            object += std::string(first ? "" : ", ") + "\"" + info->id + "\"";
            first = false;
        }
        object += "]";
    }
    return object + "}";
}

// Has the same first five keys as json_object, in the same order, so a reader of the array can
// treat both kinds alike.
std::string unlisted_object(std::u16string_view path) {
    return "{\"file\": \"" + json_name(path) +
           "\", \"algorithm\": null, \"expected\": null, \"actual\": null, \"verdict\": \"UNLISTED\"}";
}

}  // namespace

// Verdict::none is caught here and does not reach verdict_word.
std::string listed_verdict_word(Verdict verdict) {
    return verdict == Verdict::none ? std::string("NOT CHECKED") : verdict_word(verdict);
}

std::string list_json_row(const ListedRow& row, const ListedVerdict& v) { return "  " + json_object(row, v); }

std::string unlisted_json_row(std::u16string_view path) { return "  " + unlisted_object(path); }

std::string list_json_line(const ListedRow& row, const ListedVerdict& v) { return json_object(row, v) + "\n"; }

std::string unlisted_json_line(std::u16string_view path) { return unlisted_object(path) + "\n"; }

void ListVerdictWriter::begin(std::string& out, const std::u16string& list_path) const {
    switch (kind_) {
        case kExportText: out += "List: " + display_utf8(list_path) + "\r\n\r\n"; break;
        case kExportCsv: out += "file,algorithm,expected,actual,verdict\r\n"; break;
        case kExportJson: out += "[\n"; break;
        default: break;
    }
}

void ListVerdictWriter::row(std::string& out, const ListedRow& row, const ListedVerdict& v) {
    const std::vector<uint8_t>& expected = row.line.expected;
    switch (kind_) {
        case kExportText:
            out += listed_verdict_word(v.verdict) + ": " + display_utf8(row.line.name);
            // Only an error carries its reason, and only a mismatch its hashes; the actual one is
            // left out when nothing was computed.
            if (v.verdict == Verdict::error) out += ": " + display_utf8(v.reason);
            if (v.verdict == Verdict::mismatch) {
                out += " (expected " + hash_text(expected, base64_, upper_);
                if (!v.actual.empty()) out += ", actual " + hash_text(v.actual, base64_, upper_);
                out += ")";
            }
            if (row.outside) out += " [points to " + display_utf8(row.path) + "]";
            out += "\r\n";
            break;
        case kExportCsv:
            // The name comes from the list and may hold commas or quotes, so it alone goes through
            // csv_field.
            out += csv_field(display_utf8(row.line.name)) + "," + judged_by(row, v) + "," +
                   hash_text(expected, base64_, upper_) + "," +
                   (v.actual.empty() ? std::string() : hash_text(v.actual, base64_, upper_)) + "," +
                   listed_verdict_word(v.verdict) + "\r\n";
            break;
        case kExportJson:
            // The separator goes before each row but the first, since a row can't know whether
            // another follows. Two rows give "[", row, ",", row, "]" with no trailing comma.
            if (rows_ != 0) out += ",\n";
            out += list_json_row(row, v);
            break;
        default: break;
    }
    ++rows_;
}

void ListVerdictWriter::end(std::string& out) const {
    // The line feed ends the last row, which was written without one. With no rows the brackets
    // still make a valid empty array.
    if (kind_ == kExportJson) out += "\n]\n";
}

}  // namespace qln
