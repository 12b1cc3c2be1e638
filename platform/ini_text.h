// Reading INI text by the rules of the Windows profile functions, for platforms without them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qln {

// The file's bytes are read as every text file is (decode_text_file, platform/system_text.h).

// Offsets of the body of a section in an INI text: from the line after its header to the next
// header (or the end).
struct IniRange {
    size_t begin;
    size_t end;
};
// The body of the first section named `section` (matched without regard to ASCII case); the
// profile functions never look at a later section of the same name.
std::optional<IniRange> ini_find_section(std::u16string_view text, std::u16string_view section);
// The value of the first `key` (matched without regard to ASCII case) in a section body, trimmed
// of blanks and of one pair of enclosing quotes (double or single).
std::optional<std::u16string> ini_find_key(std::u16string_view body, std::u16string_view key);

// The value of `key` in `section` (both matched without regard to ASCII case), trimmed of blanks
// and of one pair of enclosing quotes (double or single); nothing when absent.
std::optional<std::u16string> ini_lookup(std::u16string_view text, std::u16string_view section,
                                         std::u16string_view key);

// Leading decimal digits (after an optional '-'); 0 when there are none.
int32_t ini_parse_int(std::u16string_view value);

}  // namespace qln
