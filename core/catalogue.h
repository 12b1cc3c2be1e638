// The ordered, immutable list of algorithm variants, and the text forms of hashes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/hasher.h"

namespace qln {

using HasherFactory = HasherPtr (*)();

// What checksum lists and the command line know an algorithm by, beyond its id. Each text is a
// list of words separated by single blanks; "" for none.
struct KnownNames {
    // Tags other tools write before "(name) = hash" (rhash --bsd, cksum --tag, openssl dgst,
    // xxhsum --tag), compared with ASCII case and every "-" ignored; the id itself always counts.
    const char* tags = "";
    // Further names -a takes for it, in lower case ("sha256 sha-256").
    const char* aliases = "";
    // Extensions of per-file lists that hold only this algorithm, lower case with the dot (".sha256").
    const char* extensions = "";
    // Names of folder-wide lists that hold only this algorithm, lower case, without ".txt" or ".asc"
    // ("sha256sums").
    const char* list_names = "";
    // What a tool writes right before the hash in its plain lines, to tell this algorithm from
    // another of the same digest size (xxhsum's "XXH3_"), compared with ASCII case ignored; "" for
    // none. A plain line with it is this algorithm's, and qln writes it in its own plain lines.
    const char* hash_prefix = "";
    // Where a line's algorithm is known only from its hash's length, the algorithms of that digest
    // size with a rank here are tried, rank 1 first, all in the one read of the file; 0: never
    // guessed. Ranked are the algorithms tools write without a tag and fast enough not to slow
    // the common case down many times (Snefru, GOST and Whirlpool would, at 28 to 200 MB/s).
    uint8_t guess_rank = 0;
};

struct AlgorithmInfo {
    const char* id;            // short lower-case id, unique: "sha2-256"
    const char* display_name;  // shown to users: "SHA2 256"
    const char* group;         // family label: "SHA2"
    HasherFactory factory;     // creates a fresh object in its initial state
    bool default_enabled;      // selected when the settings hold no choice for this id
    size_t digest_size = 0;    // bytes of every digest final() returns
    KnownNames names = {};
};

// The catalogue, built once on first use under thread-safe initialisation; never changes afterwards.
const std::vector<AlgorithmInfo>& algorithm_catalogue();

// Appends a record; only the catalogue's own registration blocks call it, while it is being built.
void register_algorithm(std::vector<AlgorithmInfo>& catalogue, const AlgorithmInfo& info);

// The first record whose id equals `id` byte for byte, or nullptr.
const AlgorithmInfo* find_algorithm(std::string_view id);

// Lower- or upper-case hexadecimal, two digits per byte, high nibble first.
std::string to_hex(const std::vector<uint8_t>& bytes, bool upper);

// RFC 4648 Base64 with '=' padding and no line breaks.
std::string to_base64(const std::vector<uint8_t>& bytes);
// The bytes of Base64 text as to_base64 writes it; the final '=' padding may be missing. Nothing
// when a character is outside the alphabet (line breaks and blanks included).
std::optional<std::vector<uint8_t>> from_base64(std::string_view text);

// The text form every hash is shown and written in: Base64 when `base64`, else hex.
std::string hash_text(const std::vector<uint8_t>& digest, bool base64, bool upper);

// Reads the hash a user typed or pasted; lower-case hex, or empty when it is not a hash.
std::string normalize_expected_hash(std::u16string_view text);

// The id a hex value of `digits` digits is taken to be: 8 crc32b, 32 md5, ... or nothing.
std::optional<std::string> algorithm_for_hash_length(size_t digits);

}  // namespace qln
