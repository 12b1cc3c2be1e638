/*
 * Computes the 32-bit and 128-bit MurmurHash3 variants. Full blocks are mixed into the running
 * state by compress_blocks(), and final() works on local copies: it mixes in the buffered tail,
 * then the length, then scrambles the bits. Input words are read little-endian, but the digest is
 * written big-endian.
 */
#include "core/algorithms/murmur.h"

#include "core/algorithms/bytes.h"

namespace qln {
namespace {

constexpr uint32_t kM32C1 = 0xcc9e2d51, kM32C2 = 0x1b873593;
constexpr uint64_t kM128C1 = 0x87c37b91114253d5ull, kM128C2 = 0x4cf5ad432745937full;

inline uint32_t murmur32_key(uint32_t k) { return std::rotl(k * kM32C1, 15) * kM32C2; }
inline uint64_t murmur128_key1(uint64_t k) { return std::rotl(k * kM128C1, 31) * kM128C2; }
inline uint64_t murmur128_key2(uint64_t k) { return std::rotl(k * kM128C2, 33) * kM128C1; }

inline uint32_t fmix32(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

inline uint64_t fmix64(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ull;
    k ^= k >> 33;
    return k;
}

}  // namespace

// ---- MurmurHash3 x86 32-bit ----

void Murmur32::compress_blocks(const uint8_t* p, size_t n) {
    uint32_t h = h_;
    for (; n != 0; --n, p += 4) {
        h ^= murmur32_key(load_le32(p));
        h = std::rotl(h, 13) * 5 + 0xe6546b64;
    }
    h_ = h;
}

std::vector<uint8_t> Murmur32::final() {
    uint32_t h = h_;
    uint32_t k = 0;
    // Going from the last byte to the first puts buffer_[0] lowest, matching a little-endian load:
    // a tail of 01 02 03 gives 0x030201.
    for (uint64_t i = fill_; i != 0; --i) k = (k << 8) | buffer_[i - 1];
    if (fill_ != 0) h ^= murmur32_key(k);
    // The cast keeps the length modulo 2^32.
    h ^= static_cast<uint32_t>(total_);
    std::vector<uint8_t> out(4);
    store_be32(out.data(), fmix32(h));
    return out;
}

// ---- MurmurHash3 x64 128-bit ----

void Murmur128::compress_blocks(const uint8_t* p, size_t n) {
    uint64_t h1 = h1_, h2 = h2_;
    for (; n != 0; --n, p += 16) {
        h1 ^= murmur128_key1(load_le64(p));
        h1 = (std::rotl(h1, 27) + h2) * 5 + 0x52dce729;
        h2 ^= murmur128_key2(load_le64(p + 8));
        // This uses the h1 just updated above, so the two halves cannot be swapped or computed
        // independently.
        h2 = (std::rotl(h2, 31) + h1) * 5 + 0x38495ab5;
    }
    h1_ = h1;
    h2_ = h2;
}

std::vector<uint8_t> Murmur128::final() {
    uint64_t h1 = h1_, h2 = h2_;
    uint64_t k1 = 0, k2 = 0;
    // Bytes from index 8 up go to k2 and the first eight to k1. With fill_ = 10, k2 is built from
    // bytes 9 and 8, and k1 from bytes 7 down to 0.
    for (uint64_t i = fill_; i > 8; --i) k2 = (k2 << 8) | buffer_[i - 1];
    for (uint64_t i = fill_ < 8 ? fill_ : 8; i != 0; --i) k1 = (k1 << 8) | buffer_[i - 1];
    if (fill_ > 8) h2 ^= murmur128_key2(k2);
    if (fill_ != 0) h1 ^= murmur128_key1(k1);
    h1 ^= total_;
    h2 ^= total_;
    // The second sum uses the new h1. Adding before and after fmix64() makes both output halves
    // depend on both state words.
    h1 += h2;
    h2 += h1;
    h1 = fmix64(h1);
    h2 = fmix64(h2);
    h1 += h2;
    h2 += h1;
    std::vector<uint8_t> out(16);
    store_be64(out.data(), h1);
    store_be64(out.data() + 8, h2);
    return out;
}

}  // namespace qln
