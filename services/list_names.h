// What a checksum list's own name and a line's tag or hash prefix say about the algorithm of its
// lines, read from the catalogue's names columns.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/catalogue.h"

namespace qln {

// The algorithm a per-file list extension (".sha256", ".b3", any ASCII case) fixes; null for none.
const AlgorithmInfo* algorithm_for_extension(std::u16string_view extension);
// The algorithm a folder-wide list name fixes ("SHA256SUMS", "b3sums.txt", BagIt's
// "manifest-sha256.txt" and "tagmanifest-md5.txt"); null for lists that may hold any algorithm
// ("checksums.txt") and for names that are no list.
const AlgorithmInfo* algorithm_for_list_name(std::u16string_view name);
// Whether a file name is a folder-wide checksum list ("SHA256SUMS", "B3SUMS", "checksums.txt", a
// BagIt manifest, ...), with or without ".txt" or ".asc", in any ASCII case.
bool is_checksum_list_name(std::u16string_view name);
// The algorithm a tag names (what precedes "(name) = hash"), with blanks around it, ASCII case and
// every "-" ignored: "SHA256", "SHA-256" and "SHA2-256" give sha2-256, "CRC32" crc32b, "GOST12-256"
// streebog-256; null for a tag that names nothing qln computes ("BLAKE2b-256").
const AlgorithmInfo* algorithm_for_tag(std::u16string_view tag);
// The algorithm whose display name is `name` exactly ("SHA2 256", "CRC32b"), as qln prints it; null
// for none.
const AlgorithmInfo* algorithm_for_display_name(std::u16string_view name);
// The algorithm whose hash prefix (xxhsum's "XXH3_", any ASCII case) starts `word`, with the
// prefix's length; null when none does or nothing follows the prefix.
const AlgorithmInfo* algorithm_for_hash_prefix(std::u16string_view word, size_t& prefix_length);

// What a hash typed or pasted says of its algorithm (read_pasted_hash).
struct PastedAlgorithm {
    // The algorithm its tag, openssl's label, a fingerprint's digest name, qln's own label ("SHA2
    // 256: ...") or a hash prefix names: it judges the value. Null when the text names none (a
    // label may be a file's name, "f: hash"): then its length guesses.
    const AlgorithmInfo* algorithm = nullptr;
    bool hmac = false;       // named "HMAC-...": a keyed digest of `algorithm`
    std::u16string unknown;  // an algorithm qln does not compute, named where only an algorithm stands
};
PastedAlgorithm pasted_algorithm(const PastedHash& pasted);

// What a list's own file name says about its lines, and the one algorithm the user named.
struct ListRules {
    const AlgorithmInfo* fixed = nullptr;   // from the extension or the list name
    bool sfv = false;                       // an ".sfv" list: "name crc" lines first
    const AlgorithmInfo* chosen = nullptr;  // for lines that nothing else decides
};
// `file_name` is the list's name without its folder; empty for standard input.
ListRules list_rules(std::u16string_view file_name, const AlgorithmInfo* chosen = nullptr);

}  // namespace qln
