// --shard K/N: which of N machines hashes a file, so that they share one run without talking.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qln {

// The part of a run one machine takes: shard `index` of `count` (1 <= index <= count).
struct Shard {
    uint64_t index = 1;
    uint64_t count = 1;
    bool whole_run() const { return count <= 1; }
};

// "K/N" with 1 <= K <= N, both in decimal digits only; nothing for anything else.
std::optional<Shard> parse_shard(std::u16string_view text);

// The shard (1..count) a path belongs to: XXH64 (seed 0) of the path's bytes (UTF-8, or on POSIX
// the name's own bytes), with "\" between folders written "/" on Windows, taken modulo `count`,
// plus 1. The same path gives the same shard on every system, build and run.
uint64_t shard_of(std::u16string_view path, uint64_t count);

// Whether `path` is this shard's.
inline bool in_shard(std::u16string_view path, const Shard& shard) {
    return shard.whole_run() || shard_of(path, shard.count) == shard.index;
}

}  // namespace qln
