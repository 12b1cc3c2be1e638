#include "core/algorithms/fast.h"

#include <bit>
#include <memory>

#include "core/algorithms/bytes.h"
#include "core/algorithms/factories.h"

namespace qln {
namespace {

// Appends `w` big-endian: each digest here is one or two integers written in their usual order.
template <typename Word>
void store_be(std::vector<uint8_t>& out, Word w) {
    uint8_t bytes[sizeof(Word)];
    store_word<std::endian::big>(bytes, w);
    out.insert(out.end(), bytes, bytes + sizeof(Word));
}

// ---- Adler-32 ----

constexpr uint32_t kAdlerModulus = 65521;
// The longest run for which b cannot overflow 32 bits before the reduction (zlib's NMAX):
// 255 n (n + 1) / 2 + (n + 1)(65521 - 1) < 2^32.
constexpr uint64_t kAdlerRun = 5552;

// ---- MurmurHash3 ----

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

// ---- xxHash ----

constexpr uint32_t kX32P1 = 0x9E3779B1u, kX32P2 = 0x85EBCA77u, kX32P3 = 0xC2B2AE3Du, kX32P4 = 0x27D4EB2Fu,
                   kX32P5 = 0x165667B1u;
constexpr uint64_t kX64P1 = 0x9E3779B185EBCA87ull, kX64P2 = 0xC2B2AE3D27D4EB4Full, kX64P3 = 0x165667B19E3779F9ull,
                   kX64P4 = 0x85EBCA77C2B2AE63ull, kX64P5 = 0x27D4EB2F165667C5ull;

// Without SSE4.1 the compiler's vectorised form of the four 32-bit lanes emulates each multiply with
// shuffles and runs several times slower than plain scalar code, so the lanes are kept in general
// registers where the compiler supports saying so.
inline uint32_t xxh32_round(uint32_t acc, uint32_t input) {
    acc = std::rotl(acc + input * kX32P2, 13) * kX32P1;
#if defined(__GNUC__)
    __asm__("" : "+r"(acc));
#endif
    return acc;
}
inline uint64_t xxh64_round(uint64_t acc, uint64_t input) { return std::rotl(acc + input * kX64P2, 31) * kX64P1; }
inline uint64_t xxh64_merge(uint64_t h, uint64_t lane) { return (h ^ xxh64_round(0, lane)) * kX64P1 + kX64P4; }

}  // namespace

// ---- Adler-32 ----

void Adler32::update(const uint8_t* data, uint64_t length) {
    uint32_t a = a_, b = b_;
    while (length != 0) {
        uint64_t run = length < kAdlerRun ? length : kAdlerRun;
        length -= run;
        for (; run >= 16; run -= 16, data += 16) {
            for (int i = 0; i < 16; ++i) {
                a += data[i];
                b += a;
            }
        }
        for (; run != 0; --run, ++data) {
            a += *data;
            b += a;
        }
        a %= kAdlerModulus;
        b %= kAdlerModulus;
    }
    a_ = a;
    b_ = b;
}

std::vector<uint8_t> Adler32::final() {
    std::vector<uint8_t> out;
    out.reserve(4);
    store_be(out, (b_ << 16) | a_);
    return out;
}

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
    for (uint64_t i = fill_; i != 0; --i) k = (k << 8) | buffer_[i - 1];
    if (fill_ != 0) h ^= murmur32_key(k);
    h ^= static_cast<uint32_t>(total_);
    std::vector<uint8_t> out;
    out.reserve(4);
    store_be(out, fmix32(h));
    return out;
}

// ---- MurmurHash3 x64 128-bit ----

void Murmur128::compress_blocks(const uint8_t* p, size_t n) {
    uint64_t h1 = h1_, h2 = h2_;
    for (; n != 0; --n, p += 16) {
        h1 ^= murmur128_key1(load_le64(p));
        h1 = (std::rotl(h1, 27) + h2) * 5 + 0x52dce729;
        h2 ^= murmur128_key2(load_le64(p + 8));
        h2 = (std::rotl(h2, 31) + h1) * 5 + 0x38495ab5;
    }
    h1_ = h1;
    h2_ = h2;
}

std::vector<uint8_t> Murmur128::final() {
    uint64_t h1 = h1_, h2 = h2_;
    uint64_t k1 = 0, k2 = 0;
    for (uint64_t i = fill_; i > 8; --i) k2 = (k2 << 8) | buffer_[i - 1];
    for (uint64_t i = fill_ < 8 ? fill_ : 8; i != 0; --i) k1 = (k1 << 8) | buffer_[i - 1];
    if (fill_ > 8) h2 ^= murmur128_key2(k2);
    if (fill_ != 0) h1 ^= murmur128_key1(k1);
    h1 ^= total_;
    h2 ^= total_;
    h1 += h2;
    h2 += h1;
    h1 = fmix64(h1);
    h2 = fmix64(h2);
    h1 += h2;
    h2 += h1;
    std::vector<uint8_t> out;
    out.reserve(16);
    store_be(out, h1);
    store_be(out, h2);
    return out;
}

// ---- xxHash32 ----

Xxh32::Xxh32() : lanes_{kX32P1 + kX32P2, kX32P2, 0, 0u - kX32P1} {}

void Xxh32::compress_blocks(const uint8_t* p, size_t n) {
    uint32_t v1 = lanes_[0], v2 = lanes_[1], v3 = lanes_[2], v4 = lanes_[3];
    for (; n != 0; --n, p += 16) {
        v1 = xxh32_round(v1, load_le32(p));
        v2 = xxh32_round(v2, load_le32(p + 4));
        v3 = xxh32_round(v3, load_le32(p + 8));
        v4 = xxh32_round(v4, load_le32(p + 12));
    }
    lanes_[0] = v1, lanes_[1] = v2, lanes_[2] = v3, lanes_[3] = v4;
}

std::vector<uint8_t> Xxh32::final() {
    uint32_t h = total_ >= 16 ? std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) +
                                    std::rotl(lanes_[3], 18)
                              : kX32P5;
    h += static_cast<uint32_t>(total_);
    const uint8_t* p = buffer_;
    const uint8_t* end = buffer_ + fill_;
    for (; end - p >= 4; p += 4) h = std::rotl(h + load_le32(p) * kX32P3, 17) * kX32P4;
    for (; p != end; ++p) h = std::rotl(h + *p * kX32P5, 11) * kX32P1;
    h ^= h >> 15;
    h *= kX32P2;
    h ^= h >> 13;
    h *= kX32P3;
    h ^= h >> 16;
    std::vector<uint8_t> out;
    out.reserve(4);
    store_be(out, h);
    return out;
}

// ---- xxHash64 ----

Xxh64::Xxh64() : lanes_{kX64P1 + kX64P2, kX64P2, 0, 0ull - kX64P1} {}

void Xxh64::compress_blocks(const uint8_t* p, size_t n) {
    uint64_t v1 = lanes_[0], v2 = lanes_[1], v3 = lanes_[2], v4 = lanes_[3];
    for (; n != 0; --n, p += 32) {
        v1 = xxh64_round(v1, load_le64(p));
        v2 = xxh64_round(v2, load_le64(p + 8));
        v3 = xxh64_round(v3, load_le64(p + 16));
        v4 = xxh64_round(v4, load_le64(p + 24));
    }
    lanes_[0] = v1, lanes_[1] = v2, lanes_[2] = v3, lanes_[3] = v4;
}

std::vector<uint8_t> Xxh64::final() {
    uint64_t h;
    if (total_ >= 32) {
        h = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) + std::rotl(lanes_[3], 18);
        for (uint64_t lane : lanes_) h = xxh64_merge(h, lane);
    } else {
        h = kX64P5;
    }
    h += total_;
    const uint8_t* p = buffer_;
    const uint8_t* end = buffer_ + fill_;
    for (; end - p >= 8; p += 8) h = std::rotl(h ^ xxh64_round(0, load_le64(p)), 27) * kX64P1 + kX64P4;
    if (end - p >= 4) {
        h = std::rotl(h ^ uint64_t(load_le32(p)) * kX64P1, 23) * kX64P2 + kX64P3;
        p += 4;
    }
    for (; p != end; ++p) h = std::rotl(h ^ *p * kX64P5, 11) * kX64P1;
    h ^= h >> 33;
    h *= kX64P2;
    h ^= h >> 29;
    h *= kX64P3;
    h ^= h >> 32;
    std::vector<uint8_t> out;
    out.reserve(8);
    store_be(out, h);
    return out;
}

HasherPtr make_adler32() { return std::make_unique<Adler32>(); }
HasherPtr make_fnv1_32() { return std::make_unique<Fnv<uint32_t, 0>>(); }
HasherPtr make_fnv1a_32() { return std::make_unique<Fnv<uint32_t, 1>>(); }
HasherPtr make_fnv1_64() { return std::make_unique<Fnv<uint64_t, 0>>(); }
HasherPtr make_fnv1a_64() { return std::make_unique<Fnv<uint64_t, 1>>(); }
HasherPtr make_murmur3_32() { return std::make_unique<Murmur32>(); }
HasherPtr make_murmur3_128() { return std::make_unique<Murmur128>(); }
HasherPtr make_xxh32() { return std::make_unique<Xxh32>(); }
HasherPtr make_xxh64() { return std::make_unique<Xxh64>(); }

}  // namespace qln
