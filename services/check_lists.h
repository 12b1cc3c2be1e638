// Checksum lists read for verification (qln --check): every usable line of a list, with the
// algorithm that judges it, kept compact so that lists of millions of lines stay cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"

namespace qln {

// Lists larger than this are not read.
inline constexpr uint64_t kMaxCheckListSize = uint64_t(1) << 30;

// One usable line; its texts live in the CheckList.
struct CheckLine {
    uint32_t name = 0;  // offset of the name in CheckList::names
    uint32_t name_length = 0;
    uint32_t hash = 0;         // offset of the expected digest's bytes in CheckList::digests
    uint16_t hash_length = 0;  // bytes
    uint16_t algorithm = 0;    // position in the catalogue
    bool escaped = false;      // written in GNU's escaped form
};

struct CheckList {
    std::u16string names;
    std::string digests;
    std::vector<CheckLine> lines;  // list order
    size_t bad_lines = 0;          // lines that are neither blank, a comment nor usable

    std::u16string_view name_of(const CheckLine& l) const {
        return std::u16string_view(names).substr(l.name, l.name_length);
    }
    // The expected digest, as lower-case hexadecimal.
    std::string hash_of(const CheckLine& l) const;
    const AlgorithmInfo& algorithm_of(const CheckLine& l) const { return algorithm_catalogue()[l.algorithm]; }
};

// The algorithm a list's own file name implies: its extension (".sha256", ".md5", ".sfv", ".b3",
// ".b2", ...), else a well-known list name (SHA256SUMS, B3SUMS, ..., with or without ".txt", any
// ASCII case); "" for none.
std::string algorithm_for_list_name(std::u16string_view list_name);

// The algorithm that judges one parsed line, the first that applies: the line's own tag, what the
// list's name implies (`list_algorithm`), the one algorithm the user chose (`chosen`, may be null),
// the length of the hash. Null when none applies, when the tag names an algorithm we do not know,
// or when the hash's length does not fit the algorithm.
const AlgorithmInfo* algorithm_for_check_line(const std::string& line_algorithm, std::u16string_view line_tag,
                                              size_t hash_digits, const std::string& list_algorithm,
                                              const AlgorithmInfo* chosen);

// Hexadecimal digits of an algorithm's digest.
size_t digest_hex_length(const AlgorithmInfo& info);

// Reads the bytes of a list named `list_name` (its file name, without folder; empty for standard
// input): UTF-16 LE, UTF-8 or ANSI, any line ends, comments, GNU, BSD tag, SFV (".sfv" lists) and
// b3sum/b2sum lines. `chosen` is the single algorithm the user asked for, or null.
CheckList parse_check_list(std::string_view bytes, std::u16string_view list_name, const AlgorithmInfo* chosen);

}  // namespace qln
