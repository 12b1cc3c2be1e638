// The ordered, immutable list of algorithm variants (and, through hash_text.h, the text forms of
// hashes).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/hash_text.h"
#include "core/hasher.h"

namespace qln {

using HasherFactory = HasherPtr (*)();

// A few names of a row, in the order the row lists them.
class NameList {
public:
    static constexpr size_t kCapacity = 6;
    constexpr NameList() = default;
    constexpr NameList(std::initializer_list<const char*> names) {
        if (names.size() > kCapacity) throw "a catalogue row lists more names than a NameList holds";
        for (const char* name : names) names_[count_++] = name;
    }
    constexpr const char* const* begin() const { return names_; }
    constexpr const char* const* end() const { return names_ + count_; }
    constexpr bool empty() const { return count_ == 0; }
    // Whether `name` is one of them, byte for byte.
    bool holds(std::string_view name) const;

private:
    const char* names_[kCapacity] = {};
    size_t count_ = 0;
};

// What checksum lists, other tools and people know an algorithm by, beyond its id.
struct KnownNames {
    // Tags other tools write before "(name) = hash" (rhash --bsd, cksum --tag, openssl dgst,
    // xxhsum --tag), compared with ASCII case and every "-" ignored; the id itself always counts.
    NameList tags = {};
    // Further names -a takes for it, in lower case ("sha256", "sha-256").
    NameList aliases = {};
    // Extensions of per-file lists that hold only this algorithm, lower case with the dot (".sha256").
    NameList extensions = {};
    // Names of folder-wide lists that hold only this algorithm, lower case, without ".txt" or ".asc"
    // ("sha256sums").
    NameList list_names = {};
    // What a tool writes right before the hash in its plain lines, to tell this algorithm from
    // another of the same digest size (xxhsum's "XXH3_"), compared with ASCII case ignored; "" for
    // none. A plain line with it is this algorithm's, and qln writes it in its own plain lines.
    const char* hash_prefix = "";
    // Where a hash's algorithm is known only from its length (a checksum line without a tag, a
    // --compare value), the algorithms of that digest size with a rank here are taken, rank 1
    // first; 0: never guessed. Ranked are the algorithms tools write without a tag and fast enough
    // not to slow the common case down many times (Snefru, GOST and Whirlpool would, at 28 to
    // 200 MB/s).
    uint8_t guess_rank = 0;
    // What people call this row or its family that -a does not take, because it is not exact
    // enough or names a standard rather than a variant ("gost2012", "crc64-ecma"): -a suggests this
    // row for them. Compared with ASCII case and every character but letters and digits ignored.
    NameList common_names = {};
};

// Rows whose objects go through the same states until final(): Tiger and HAVAL at one pass count,
// whatever their output length, and the Keccak sponge at one rate, whatever its domain bits. Two
// rows share when both have the same `take` and `key`; `take` makes a fresh object of such a row
// continue from where another one stands.
struct SharedRunningState {
    void (*take)(const Hasher& from, Hasher& to) = nullptr;
    uint32_t key = 0;
};

// How qln runs an algorithm, beyond creating it.
struct RunFacts {
    // HMAC is offered over it, with its hasher's block_size() as the HMAC block.
    bool hmac = false;
    // Its kernel outruns reading a cached file on any processor the accelerated paths serve
    // (xxHash's 64-bit and XXH3 stripes, several GB/s): alone in a run, it is fed on the reading
    // thread where no helper can read ahead of it.
    bool outruns_reading = false;
    // Its kernel outruns one thread reading a cached file (xxHash, the CRCs folded with carry-less
    // multiplication): alone over a large file, it is hashed while helpers read ahead. Any other
    // algorithm loses by that against the one reading thread that hands it chunks.
    bool outruns_one_reader = false;
    SharedRunningState shares_state = {};
};

struct AlgorithmInfo {
    const char* id;            // short lower-case id, unique: "sha2-256"
    const char* display_name;  // shown to users: "SHA2 256"
    const char* group;         // family label: "SHA2"
    HasherFactory factory;     // creates a fresh object in its initial state
    bool default_enabled;      // selected when the settings hold no choice for this id
    size_t digest_size = 0;    // bytes of every digest final() returns
    KnownNames names = {};
    RunFacts run = {};
};

// The catalogue, built once on first use under thread-safe initialisation; never changes afterwards.
const std::vector<AlgorithmInfo>& algorithm_catalogue();

// Appends a record; only the catalogue's own table is appended, row by row, while it is being built.
void register_algorithm(std::vector<AlgorithmInfo>& catalogue, const AlgorithmInfo& info);

// The tag qln writes before "(name) = hash" for a row (--tag): the first of its tags, which other
// tools write and read ("SHA256", "BLAKE2b", "CRC32"), else its id in upper case ("SHA3-256").
std::string bsd_tag(const AlgorithmInfo& info);

// The first record whose id equals `id` byte for byte, or nullptr.
const AlgorithmInfo* find_algorithm(std::string_view id);

// The rows a digest of `bytes` bytes may be when nothing but its length says, by their guess rank:
// for 32 bytes sha2-256, blake3, sha3-256, blake2s-256, sm3. Empty for other sizes.
std::span<const AlgorithmInfo* const> guessed_algorithms(size_t bytes);

// The id a hex value of `digits` digits is taken to be: the first of guessed_algorithms for its
// bytes (8 digits crc32b, 16 xxh64, 32 md5, 40 sha1, 48 tiger-192-3, 56 sha2-224, 64 sha2-256,
// 96 sha2-384, 128 sha2-512), or nothing.
std::optional<std::string> algorithm_for_hash_length(size_t digits);

}  // namespace qln
