// The one reader of checksum lists: a list's lines as events, in list order, for everything that
// reads lists (qln --check and its count ahead, --verify's index of checksum files, the viewer's
// list check). What each event is comes from one set of rules here, so every reader agrees on
// which lines are rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "services/checksum_line.h"
#include "services/file_hashing.h"
#include "services/list_text.h"

namespace qln {

// What one line of a list is. Blank lines and comments are no event.
enum class ListEventKind : uint8_t {
    row,                // a usable line that names a file (or, where they are taken, a bare hash)
    improper,           // improperly formatted: no checksum line, longer than any, naming no file, or
                        // half a character at the end of a UTF-16 list
    unknown_algorithm,  // a checksum line whose tag names an algorithm qln does not compute
};

// Where a line is in its list, and what reading it again takes.
struct LinePlace {
    uint64_t offset = 0;                                                         // of the line's first byte
    uint32_t length = 0;                                                         // its bytes, line end excluded
    ChecksumLineParser::Spacing spacing = ChecksumLineParser::Spacing::unknown;  // as the lines before it set it
};

struct ListEvent {
    ListEventKind kind = ListEventKind::row;
    LinePlace place;
    uint32_t number = 0;       // the line's place among all the list's lines, from 0
    bool alternative = false;  // another reading of the line just given (the ANSI code page)
    // The line as parsed, for a row and a line of an unknown algorithm, and the name of an improper
    // line where its form leaves no doubt of it (ChecksumLineParser::parse), else none; the reader
    // parses the next line into it, so a taker may move from it.
    ChecksumLine line;
};

// The one rule for which usable line is a row: it names a file, by a name that holds no U+0000
// (which would name another file than it says).
bool names_a_file(const ChecksumLine& line);

struct ListReaderOptions {
    // Lines without a name are rows too: in a file's own checksum file (image.iso.md5) a bare hash
    // is the file's.
    bool bare_hashes = false;
    // Where names are bytes (POSIX), a line that is not UTF-8 is also given as it reads in the ANSI
    // code page, for lists made on Windows that name files by their letters; the two readings are
    // one line (the second an `alternative` row, when it is one).
    bool ansi_too = false;
    CancelFlag cancel;  // heard every thousand lines or so
};

class ListReader {
public:
    ListReader(InputFile& file, const ListRules& rules, ListReaderOptions options = {});
    // The next event; false at the end of the list, when a read failed or the cancel was heard.
    bool next(ListEvent& event);
    bool failed() const { return text_.failed(); }
    uint32_t error() const { return text_.error(); }
    bool cancelled() const { return cancelled_; }
    // How the list is written, known once its first line was read.
    TextForm form() const { return text_.form(); }

private:
    // The event of one reading of a line; false for a line that makes none.
    bool judge(const std::u16string& line, ListEvent& event);

    ListText text_;
    ChecksumLineParser parser_;
    ListReaderOptions options_;
    std::u16string line_, ansi_;
    bool ansi_waiting_ = false;  // ansi_ is the other reading of the line last given
    bool tail_told_ = false;
    bool cancelled_ = false;
    uint32_t number_ = 0;  // lines read
    LinePlace place_;
};

// The row at `place` of a list of that encoding, read again as the reader read it there; false
// when the file no longer holds a row there.
bool read_row_again(InputFile& file, ListEncoding encoding, const ListRules& rules, const LinePlace& place,
                    ChecksumLine& line);

// The lines of a list that are no rows, counted as its reader tells them.
struct ListCounts {
    size_t improper = 0;
    std::vector<std::pair<std::u16string, size_t>>
        unknown;  // tags qln does not compute and their lines, first seen first
    void count(const ListEvent& event);
    // Every line that could not be checked.
    size_t unusable() const;
};

}  // namespace qln
