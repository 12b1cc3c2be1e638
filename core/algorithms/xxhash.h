// xxHash32 and xxHash64, seed 0, and the primes XXH3 shares with them. Input goes through the
// block engine in 16- or 32-byte stripes of four lanes; the bytes left in its buffer are consumed by
// final(). The digest is the final integer big-endian, so its hex text reads like the usual written
// form of the value; final() leaves the object unchanged.
#pragma once

#include <cstdint>

#include "core/block_base.h"
#include "core/hasher.h"

namespace qln {

namespace xxhash_detail {

// The published primes of the 32- and 64-bit forms.
inline constexpr uint32_t kX32P1 = 0x9E3779B1u, kX32P2 = 0x85EBCA77u, kX32P3 = 0xC2B2AE3Du, kX32P4 = 0x27D4EB2Fu,
                          kX32P5 = 0x165667B1u;
inline constexpr uint64_t kX64P1 = 0x9E3779B185EBCA87ull, kX64P2 = 0xC2B2AE3D27D4EB4Full,
                          kX64P3 = 0x165667B19E3779F9ull, kX64P4 = 0x85EBCA77C2B2AE63ull,
                          kX64P5 = 0x27D4EB2F165667C5ull;

// The 64-bit finish, which XXH3 uses for its shortest inputs too.
inline constexpr uint64_t xxh64_avalanche(uint64_t h) {
    h ^= h >> 33;
    h *= kX64P2;
    h ^= h >> 29;
    h *= kX64P3;
    h ^= h >> 32;
    return h;
}

}  // namespace xxhash_detail

class Xxh32 : public BlockHasher<Xxh32, 16> {
public:
    Xxh32();
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 4; }
    void compress_blocks(const uint8_t* data, size_t count);

private:
    uint32_t lanes_[4];
};

class Xxh64 : public BlockHasher<Xxh64, 32> {
public:
    Xxh64();
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 8; }
    void compress_blocks(const uint8_t* data, size_t count);

private:
    uint64_t lanes_[4];
};

}  // namespace qln
