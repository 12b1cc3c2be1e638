// Names as the console shows them to people: as the bytes they are, so that two names stay two.
#pragma once

#include <string>
#include <string_view>

namespace qln {

// A file name as qln writes it: its own bytes (POSIX; a name that is not UTF-8 keeps its bytes, as
// sha256sum writes them), or its UTF-8 (Windows, where a lone surrogate, which UTF-8 cannot hold,
// is written as U+FFFD).
std::string shown_name(const std::u16string& name);

// A line for people, given without its line end, with it: as it is, or, where a name in it holds a
// line feed or a carriage return that would start a line of its own (one reading "OK: ..."), in
// GNU's escaped form, as sha256sum writes such a line: "\" first, then "\\", "\n" and "\r" for a
// backslash (on POSIX, where it is part of a name), a line feed and a carriage return. qln's own
// words hold none of them, so only the names change.
std::string shown_line(std::string_view line);

// A name in the progress line, which "\r" rewrites in place: valid UTF-8, on one line, control
// characters (C0, DEL and C1) shown as '?'.
std::string progress_name(const std::u16string& name);

// What a terminal is given of a stream: control characters (C0 but tab, line feed and carriage
// return, which qln's own output holds, DEL and C1) shown as '?', so that a name's escape sequence
// can neither recolour nor rewrite the terminal. A file or a pipe gets the bytes as they are.
std::string terminal_safe(std::string_view bytes);

}  // namespace qln
