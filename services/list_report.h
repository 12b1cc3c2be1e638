// The verdicts of a checked list written out: the JSON rows qln --check -f json prints and the
// viewer exports, and the viewer's text report and CSV. Written once here, so both say the same.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "services/list_checker.h"
#include "services/reports.h"
#include "services/verdicts.h"

namespace qln {

// The word a row's verdict is shown and written with: verdict_word, or "NOT CHECKED" for a row a
// cancelled or unfinished check did not reach.
std::string listed_verdict_word(Verdict verdict);

// One row of a checked list as one JSON object, indented, with no separator: its file (the name as
// the list writes it), algorithm, expected and actual hashes in lower-case hexadecimal (actual null
// where nothing was read) and verdict; for a line whose algorithm only its length suggested,
// "guessed": true and the algorithms "tried".
std::string list_json_row(const ListedRow& row, const ListedVerdict& verdict);
// A file of a folder walked that no list names, as the same array holds it.
std::string unlisted_json_row(std::u16string_view path);
// The same two objects, each on a line of its own with its line feed: JSON Lines, so that the
// output of checks run apart can be joined and read a line at a time.
std::string list_json_line(const ListedRow& row, const ListedVerdict& verdict);
std::string unlisted_json_line(std::u16string_view path);

// The verdicts of a checked list as a text report (kExportText: "VERDICT: name" lines, an error
// with its reason, a mismatch with the hashes, a name leading outside with where it points), CSV
// (kExportCsv) or JSON (kExportJson: the array of list_json_row). `base64` and `upper` choose the
// hash text of the text report and CSV. Written a row at a time: begin, row for each in order, end.
class ListVerdictWriter {
public:
    ListVerdictWriter(ExportKind kind, bool base64, bool upper) : kind_(kind), base64_(base64), upper_(upper) {}
    void begin(std::string& out, const std::u16string& list_path) const;
    void row(std::string& out, const ListedRow& row, const ListedVerdict& verdict);
    void end(std::string& out) const;

private:
    ExportKind kind_;
    bool base64_, upper_;
    size_t rows_ = 0;
};

}  // namespace qln
