// The names qln takes for algorithms after -a: catalogue ids in any letter case, and the names
// other tools use for the common ones.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"

namespace qln {

// The catalogue record `name` stands for: a catalogue id, letter case ignored, or a familiar name
// a record lists among its aliases (also in any case); nullptr when it is neither. They are:
//
//   sha224 sha256 sha384 sha512, sha-224 sha-256 sha-384 sha-512  -> sha2-224 ... sha2-512
//   sha-1                                                          -> sha1
//   sha512-224 sha512-256, sha-512/224 sha-512/256                 -> sha2-512-224, sha2-512-256
//   blake2b blake2b512, blake2s blake2s256                         -> blake2b-512, blake2s-256
//   ripemd160 rmd160                                               -> ripemd-160
//   tiger (rhash --tiger, Tiger/192 in 3 passes)                   -> tiger-192-3
//
// "crc32" stays the catalogue's own CRC-32; the CRC-32 of zip, SFV and rhash is "crc32b".
const AlgorithmInfo* algorithm_by_name(std::string_view name);

// The further names algorithm_by_name takes besides the ids, in catalogue order (for the shell
// completions).
std::vector<std::string> familiar_algorithm_names();

// True when the -a value is "all", in any letter case: every catalogue algorithm.
bool means_all_algorithms(std::string_view list);

// The catalogue id to suggest for a name that matched nothing (letter case ignored), the first of:
// a common name of a row or its family ("gost2012", "CRC-64/ECMA-182"); an id or familiar name
// written with other marks ("sha2_256"); a family, list extension or tag it is ("sha-3", "b3",
// "rmd160"), these compared as letters and digits only; an id, familiar or common name it begins
// (two characters at least); the nearest of them within two edits (insert, delete, replace a
// character, swap two), or at any distance among the ids of the family written before its last "-"
// ("blake2b-256" -> blake2b-512); one of them it begins with ("sha256sum"). Where several rows fit
// alike, the one computed by default, else the first. Nothing when none is close.
std::optional<std::string> suggest_algorithm(std::string_view name);

}  // namespace qln
