// The text of a checksum list: its encoding and line ends, read line by line in bounded memory,
// and lines read again from where they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/system_text.h"

namespace qln {

// How the text of a list is written: its characters, and its line ends.
enum class ListEncoding { unknown, bytes, utf16le, utf16be };
struct TextForm {
    ListEncoding encoding = ListEncoding::unknown;  // bytes: a name's own bytes on POSIX, UTF-8 on Windows
    bool crlf = false;
};

inline bool is_utf16(ListEncoding encoding) {
    return encoding == ListEncoding::utf16le || encoding == ListEncoding::utf16be;
}
// The code unit of the two bytes at `bytes` in a UTF-16 list (utf16_unit in its byte order).
inline char16_t list_unit(const void* bytes, ListEncoding encoding) {
    return utf16_unit(bytes, encoding == ListEncoding::utf16be);
}
// Text in a list's encoding: UTF-16 in its byte order, else a name's own bytes (encode_native_name).
std::string encode_list_text(std::u16string_view text, ListEncoding encoding);
// The line end of a list of that form, as bytes.
std::string list_line_end(const TextForm& text);

// --- Reading a list -------------------------------------------------------------------------------

// A list file's lines, decoded, read piece by piece so that a list of any size costs the same
// memory. UTF-16 after FF FE (little-endian) or FE FF (big-endian); otherwise, after an optional
// UTF-8 signature, bytes: on POSIX a name's own bytes (decode_native_name), on Windows UTF-8 where
// a line is valid UTF-8, else the ANSI code page. Lines end at a line feed; in a list whose first
// line ends in CR LF, a carriage return at the end of each line is dropped.
class ListText {
public:
    explicit ListText(InputFile& file) : file_(file) {}
    // The next line, without its line end; false at the end of the list or when a read fails.
    // `ansi`, when given, receives the line read in the ANSI code page where that reading differs
    // from the first (POSIX, a line that is not UTF-8), else it is cleared.
    bool next(std::u16string& line, std::u16string* ansi = nullptr);
    bool failed() const { return failed_; }
    uint32_t error() const { return error_; }
    // How the lines are written, known once the first line was read.
    TextForm form() const { return {encoding_, crlf_ == 1}; }
    // A UTF-16 list whose last byte is half a character.
    bool odd_tail() const { return odd_tail_; }
    // The line just read was longer than any checksum line (1 MiB) and is given as empty.
    bool too_long() const { return too_long_; }
    // Where the line just read begins in the file, and its bytes without its line end: what
    // read_list_line reads again.
    uint64_t line_offset() const { return line_offset_; }
    size_t line_bytes() const { return raw_.size(); }

private:
    using Encoding = ListEncoding;
    bool fill();
    bool next_raw(std::string& raw);

    InputFile& file_;
    ReadBuffer buffer_;
    size_t start_ = 0, end_ = 0;
    bool eof_ = false, failed_ = false, odd_tail_ = false, too_long_ = false;
    uint32_t error_ = 0;
    Encoding encoding_ = Encoding::unknown;
    int crlf_ = -1;  // unknown until the first line end
    std::string raw_;
    uint64_t passed_ = 0;  // bytes of the file before the buffer's first
    uint64_t line_offset_ = 0;
};

// The line of `length` bytes at `offset` in a list of that encoding, read again and decoded as
// ListText decoded it; false when the file cannot be read there or ends before the line does.
bool read_list_line(InputFile& file, ListEncoding encoding, uint64_t offset, size_t length, std::u16string& line);

// An InputFile over bytes held in memory.
std::unique_ptr<InputFile> memory_input(std::string_view bytes);

}  // namespace qln
