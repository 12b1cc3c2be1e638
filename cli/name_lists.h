// The names --files-from and --files0-from read: one a line, or each ended by a NUL, read one at a
// time so that a list of any length costs the same memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "services/list_text.h"

namespace qln {

// How the names of a list are separated.
enum class NameSeparator : uint8_t {
    // One a line, as xxhsum --files-from reads them: the text of a list file (UTF-16 after its byte
    // order mark, else bytes; on Windows UTF-8, else the ANSI code page), lines ending at a line
    // feed, a carriage return before it dropped when the first line ends so (CR LF lists); empty
    // lines are passed over. A name holding a line feed needs the other form.
    line,
    // Each name ended by a NUL, the last perhaps by the end of the list, as du and wc read the output
    // of find -print0: the name's bytes as they are (UTF-8 on Windows).
    nul,
};

// One thing a list gives.
enum class ListRecord : uint8_t {
    name,       // a name to hash
    empty,      // a NUL-separated list held an empty name
    too_long,   // a record longer than any path (1 MiB), passed over
    holds_nul,  // a line of a line list holds a NUL (a list meant for --files0-from?)
    end,        // the list is over
    failed,     // a read failed: error() says why
};

class NameListReader {
public:
    NameListReader(std::unique_ptr<InputFile> file, NameSeparator separator);
    // The next record; `name` is set for ListRecord::name.
    ListRecord next(std::u16string& name);
    // The number of the record just read, from 1: its line, or its place among the NUL-ended names.
    uint64_t record_number() const { return number_; }
    uint32_t error() const { return error_; }

private:
    ListRecord next_nul(std::u16string& name);

    std::unique_ptr<InputFile> file_;
    NameSeparator separator_;
    std::unique_ptr<ListText> text_;  // for line lists
    std::vector<uint8_t> buffer_;     // for NUL lists
    size_t start_ = 0, end_ = 0;
    bool eof_ = false;
    uint64_t number_ = 0;
    uint32_t error_ = 0;
};

}  // namespace qln
