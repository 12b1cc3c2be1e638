// The checksum lines qln writes: its own "sum" lines, and lines added to a list in that list's form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "services/checksum_line.h"
#include "services/list_text.h"

namespace qln {

// The hash as a plain line of `algorithm` holds it: behind the algorithm's hash prefix where it has
// one ("XXH3_", so that xxhsum tells the line from XXH64), else as it is; `algorithm` may be null.
std::string hash_in_line(const AlgorithmInfo* algorithm, std::string_view hash);

// How a line qln writes ends: with a line feed, its name escaped where it needs it; or, as
// sha256sum -z writes its records, with a NUL and the name as it is.
enum class RecordEnd : uint8_t { line_feed, nul };

// A checksum line as coreutils writes it, "<hash> *<name><suffix>\n": the name's own bytes, so that
// sha256sum -c and qln find the file; a name holding a backslash (where it is no separator), a line
// feed or a carriage return is escaped ("\\", "\n", "\r") and its line starts with a backslash.
std::string checksum_line(std::string_view hash, std::u16string_view name, std::string_view suffix = {},
                          RecordEnd end = RecordEnd::line_feed);

// A BSD line as coreutils --tag writes it, "<tag> (<name>) = <hash>\n", the name as checksum_line
// writes it.
std::string tagged_line(std::string_view tag, std::u16string_view name, std::string_view hash,
                        RecordEnd end = RecordEnd::line_feed);

// What lines added to a list look like: those of the line that sets its form, with its algorithm.
struct ListForm {
    LineForm line;
    std::u16string tag;                        // tagged lines: the tag as the list writes it
    const AlgorithmInfo* algorithm = nullptr;  // the lines' algorithm
    TextForm text;
};

// Whether a list in `encoding` can hold `name` as it is: a name with a lone surrogate (on POSIX, a
// name that is not UTF-8) only where the list is a name's own bytes, on POSIX. UTF-16 cannot hold
// one, nor can UTF-8, which Windows lists are: the line would name another file.
bool list_text_holds(std::u16string_view name, ListEncoding encoding);

// The bytes of one line for `name` with `digest` in a list of that form, its line end included:
// GNU's escaped form where the name holds a line feed, a carriage return or (where it is no
// separator) a backslash; encoded as the list is. Nothing when the form cannot hold the name (an
// SFV line cannot escape a line break, and one that starts with ";", "#", "*" or a blank, or ends in
// a blank, reads back as a comment or as another name), or the list's text cannot (list_text_holds).
std::optional<std::string> list_line(const ListForm& form, std::u16string_view name,
                                     const std::vector<uint8_t>& digest);

}  // namespace qln
