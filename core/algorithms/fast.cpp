#include "core/algorithms/fast.h"

#include <bit>
#include <cstring>
#include <memory>

#include "core/algorithms/accel.h"
#include "core/algorithms/bytes.h"
#include "core/algorithms/factories.h"
#include "core/cpu_features.h"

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
inline uint64_t xxh64_avalanche(uint64_t h) {
    h ^= h >> 33;
    h *= kX64P2;
    h ^= h >> 29;
    h *= kX64P3;
    h ^= h >> 32;
    return h;
}

// ---- XXH3 ----

// The default secret: 192 pseudo-random bytes published with the algorithm.
alignas(64) constexpr uint8_t kXxh3Secret[192] = {
    0xb8, 0xfe, 0x6c, 0x39, 0x23, 0xa4, 0x4b, 0xbe, 0x7c, 0x01, 0x81, 0x2c, 0xf7, 0x21, 0xad, 0x1c, 0xde, 0xd4,
    0x6d, 0xe9, 0x83, 0x90, 0x97, 0xdb, 0x72, 0x40, 0xa4, 0xa4, 0xb7, 0xb3, 0x67, 0x1f, 0xcb, 0x79, 0xe6, 0x4e,
    0xcc, 0xc0, 0xe5, 0x78, 0x82, 0x5a, 0xd0, 0x7d, 0xcc, 0xff, 0x72, 0x21, 0xb8, 0x08, 0x46, 0x74, 0xf7, 0x43,
    0x24, 0x8e, 0xe0, 0x35, 0x90, 0xe6, 0x81, 0x3a, 0x26, 0x4c, 0x3c, 0x28, 0x52, 0xbb, 0x91, 0xc3, 0x00, 0xcb,
    0x88, 0xd0, 0x65, 0x8b, 0x1b, 0x53, 0x2e, 0xa3, 0x71, 0x64, 0x48, 0x97, 0xa2, 0x0d, 0xf9, 0x4e, 0x38, 0x19,
    0xef, 0x46, 0xa9, 0xde, 0xac, 0xd8, 0xa8, 0xfa, 0x76, 0x3f, 0xe3, 0x9c, 0x34, 0x3f, 0xf9, 0xdc, 0xbb, 0xc7,
    0xc7, 0x0b, 0x4f, 0x1d, 0x8a, 0x51, 0xe0, 0x4b, 0xcd, 0xb4, 0x59, 0x31, 0xc8, 0x9f, 0x7e, 0xc9, 0xd9, 0x78,
    0x73, 0x64, 0xea, 0xc5, 0xac, 0x83, 0x34, 0xd3, 0xeb, 0xc3, 0xc5, 0x81, 0xa0, 0xff, 0xfa, 0x13, 0x63, 0xeb,
    0x17, 0x0d, 0xdd, 0x51, 0xb7, 0xf0, 0xda, 0x49, 0xd3, 0x16, 0x55, 0x26, 0x29, 0xd4, 0x68, 0x9e, 0x2b, 0x16,
    0xbe, 0x58, 0x7d, 0x47, 0xa1, 0xfc, 0x8f, 0xf8, 0xb8, 0xd1, 0x7a, 0xd0, 0x31, 0xce, 0x45, 0xcb, 0x3a, 0x8f,
    0x95, 0x16, 0x04, 0x28, 0xaf, 0xd7, 0xfb, 0xca, 0xbb, 0x4b, 0x40, 0x7e,
};
constexpr size_t kXxh3SecretSize = sizeof kXxh3Secret;
constexpr size_t kXxh3MidsizeMax = 240;
constexpr uint64_t kXxh3Mx1 = 0x165667919E3779F9ull, kXxh3Mx2 = 0x9FB21C651E98DF25ull;
// Where the secret is read for the middle rounds of 129 to 240 bytes, the last 16 bytes of such
// an input, the last stripe of a long one, and the final merge of the accumulators.
constexpr size_t kXxh3MidsizeStart = 3, kXxh3MidsizeLast = 136 - 17, kXxh3LastStripe = kXxh3SecretSize - 64 - 7,
                 kXxh3MergeStart = 11;

struct U128 {
    uint64_t low, high;
};

#if defined(__SIZEOF_INT128__)
__extension__ using Uint128 = unsigned __int128;
#endif

inline U128 multiply_64x64(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
    const Uint128 product = static_cast<Uint128>(a) * b;
    return {static_cast<uint64_t>(product), static_cast<uint64_t>(product >> 64)};
#else
    const uint64_t lo_lo = (a & 0xFFFFFFFF) * (b & 0xFFFFFFFF), hi_lo = (a >> 32) * (b & 0xFFFFFFFF);
    const uint64_t lo_hi = (a & 0xFFFFFFFF) * (b >> 32), hi_hi = (a >> 32) * (b >> 32);
    const uint64_t cross = (lo_lo >> 32) + (hi_lo & 0xFFFFFFFF) + lo_hi;
    return {(cross << 32) | (lo_lo & 0xFFFFFFFF), hi_hi + (hi_lo >> 32) + (cross >> 32)};
#endif
}

// The 128-bit product folded to 64 bits by XOR of its halves.
inline uint64_t multiply_fold(uint64_t a, uint64_t b) {
    const U128 p = multiply_64x64(a, b);
    return p.low ^ p.high;
}

inline uint64_t xxh3_avalanche(uint64_t h) {
    h ^= h >> 37;
    h *= kXxh3Mx1;
    return h ^ (h >> 32);
}

// The stronger finish of 4 to 8 bytes, which mixes the length in.
inline uint64_t xxh3_rrmxmx(uint64_t h, uint64_t length) {
    h ^= std::rotl(h, 49) ^ std::rotl(h, 24);
    h *= kXxh3Mx2;
    h ^= (h >> 35) + length;
    h *= kXxh3Mx2;
    return h ^ (h >> 28);
}

inline uint64_t secret64(size_t offset) { return load_le64(kXxh3Secret + offset); }
inline uint32_t secret32(size_t offset) { return load_le32(kXxh3Secret + offset); }

inline uint64_t xxh3_mix16(const uint8_t* p, size_t secret_offset) {
    return multiply_fold(load_le64(p) ^ secret64(secret_offset), load_le64(p + 8) ^ secret64(secret_offset + 8));
}

// Two 16-byte inputs into a pair of 64-bit accumulators, each half also taking the other input's words.
inline void xxh3_mix32(U128& acc, const uint8_t* a, const uint8_t* b, size_t secret_offset) {
    acc.low += xxh3_mix16(a, secret_offset);
    acc.low ^= load_le64(b) + load_le64(b + 8);
    acc.high += xxh3_mix16(b, secret_offset + 16);
    acc.high ^= load_le64(a) + load_le64(a + 8);
}

// The three bytes that stand for an input of 1 to 3 bytes, and its length.
inline uint32_t xxh3_combined(const uint8_t* p, size_t n) {
    return (uint32_t(p[0]) << 16) | (uint32_t(p[n >> 1]) << 24) | p[n - 1] | (uint32_t(n) << 8);
}

uint64_t xxh3_64_short(const uint8_t* p, size_t n) {
    if (n == 0) return xxh64_avalanche(secret64(56) ^ secret64(64));
    if (n <= 3) return xxh64_avalanche(xxh3_combined(p, n) ^ uint64_t(secret32(0) ^ secret32(4)));
    if (n <= 8) {
        const uint64_t input = load_le32(p + n - 4) + (uint64_t(load_le32(p)) << 32);
        return xxh3_rrmxmx(input ^ (secret64(8) ^ secret64(16)), n);
    }
    if (n <= 16) {
        const uint64_t low = load_le64(p) ^ (secret64(24) ^ secret64(32));
        const uint64_t high = load_le64(p + n - 8) ^ (secret64(40) ^ secret64(48));
        return xxh3_avalanche(n + byteswap(low) + high + multiply_fold(low, high));
    }
    uint64_t acc = n * kX64P1;
    if (n <= 128) {
        // Pairs of 16 bytes from both ends, as many as the length reaches.
        for (size_t pair = (n - 1) / 32 + 1; pair-- != 0;)
            acc += xxh3_mix16(p + 16 * pair, 32 * pair) + xxh3_mix16(p + n - 16 * (pair + 1), 32 * pair + 16);
        return xxh3_avalanche(acc);
    }
    for (size_t i = 0; i < 8; ++i) acc += xxh3_mix16(p + 16 * i, 16 * i);
    acc = xxh3_avalanche(acc);
    uint64_t end = xxh3_mix16(p + n - 16, kXxh3MidsizeLast);
    for (size_t i = 8; i < n / 16; ++i) end += xxh3_mix16(p + 16 * i, 16 * (i - 8) + kXxh3MidsizeStart);
    return xxh3_avalanche(acc + end);
}

U128 xxh3_128_short(const uint8_t* p, size_t n) {
    if (n == 0) return {xxh64_avalanche(secret64(64) ^ secret64(72)), xxh64_avalanche(secret64(80) ^ secret64(88))};
    if (n <= 3) {
        const uint32_t low = xxh3_combined(p, n);
        const uint32_t high = std::rotl(byteswap(low), 13);
        return {xxh64_avalanche(low ^ uint64_t(secret32(0) ^ secret32(4))),
                xxh64_avalanche(high ^ uint64_t(secret32(8) ^ secret32(12)))};
    }
    if (n <= 8) {
        const uint64_t input = load_le32(p) + (uint64_t(load_le32(p + n - 4)) << 32);
        U128 m = multiply_64x64(input ^ (secret64(16) ^ secret64(24)), kX64P1 + (uint64_t(n) << 2));
        m.high += m.low << 1;
        m.low ^= m.high >> 3;
        m.low ^= m.low >> 35;
        m.low *= kXxh3Mx2;
        m.low ^= m.low >> 28;
        return {m.low, xxh3_avalanche(m.high)};
    }
    if (n <= 16) {
        const uint64_t first = load_le64(p), last = load_le64(p + n - 8);
        U128 m = multiply_64x64(first ^ last ^ (secret64(32) ^ secret64(40)), kX64P1);
        m.low += uint64_t(n - 1) << 54;
        const uint64_t keyed = last ^ (secret64(48) ^ secret64(56));
        m.high += keyed + uint64_t(uint32_t(keyed)) * (kX32P2 - 1);
        m.low ^= byteswap(m.high);
        U128 h = multiply_64x64(m.low, kX64P2);
        h.high += m.high * kX64P2;
        return {xxh3_avalanche(h.low), xxh3_avalanche(h.high)};
    }
    U128 acc{n * kX64P1, 0};
    if (n <= 128) {
        for (size_t pair = (n - 1) / 32 + 1; pair-- != 0;)
            xxh3_mix32(acc, p + 16 * pair, p + n - 16 * (pair + 1), 32 * pair);
    } else {
        for (size_t i = 0; i < 4; ++i) xxh3_mix32(acc, p + 32 * i, p + 32 * i + 16, 32 * i);
        acc = {xxh3_avalanche(acc.low), xxh3_avalanche(acc.high)};
        for (size_t i = 4; i < n / 32; ++i)
            xxh3_mix32(acc, p + 32 * i, p + 32 * i + 16, 32 * (i - 4) + kXxh3MidsizeStart);
        xxh3_mix32(acc, p + n - 16, p + n - 32, kXxh3MidsizeLast - 16);
    }
    const uint64_t low = acc.low + acc.high;
    const uint64_t high = acc.low * kX64P1 + acc.high * kX64P4 + n * kX64P2;
    return {xxh3_avalanche(low), 0 - xxh3_avalanche(high)};
}

// The portable form of the long-input loop (accel.h says what it does).
void xxh3_accumulate_portable(uint64_t acc[8], const uint8_t* data, size_t stripes, size_t first) {
    constexpr size_t kPerBlock = accel::kXxh3StripesPerBlock;
    for (; stripes != 0; --stripes, data += 64) {
        const uint8_t* secret = kXxh3Secret + 8 * first;
        for (size_t i = 0; i < 8; ++i) {
            const uint64_t input = load_le64(data + 8 * i);
            const uint64_t keyed = input ^ load_le64(secret + 8 * i);
            acc[i ^ 1] += input;
            acc[i] += (keyed & 0xFFFFFFFF) * (keyed >> 32);
        }
        if (++first == kPerBlock) {
            first = 0;
            for (size_t i = 0; i < 8; ++i) {
                uint64_t a = acc[i];
                a ^= a >> 47;
                a ^= secret64(kXxh3SecretSize - 64 + 8 * i);
                acc[i] = a * kX32P1;
            }
        }
    }
}

void xxh3_accumulate(uint64_t acc[8], const uint8_t* data, size_t stripes, size_t first) {
#ifdef QLN_X86_KERNELS
    if (cpu_has(kCpuAvx512)) return accel::xxh3_accumulate_avx512(acc, data, stripes, first, kXxh3Secret);
    if (cpu_has(kCpuAvx2)) return accel::xxh3_accumulate_avx2(acc, data, stripes, first, kXxh3Secret);
    if (cpu_has(kCpuSse2)) return accel::xxh3_accumulate_sse2(acc, data, stripes, first, kXxh3Secret);
#endif
    xxh3_accumulate_portable(acc, data, stripes, first);
}

// The last stripe of a long input, read with its own secret offset and never scrambled after.
void xxh3_last_stripe(uint64_t acc[8], const uint8_t* stripe) {
    for (size_t i = 0; i < 8; ++i) {
        const uint64_t input = load_le64(stripe + 8 * i);
        const uint64_t keyed = input ^ secret64(kXxh3LastStripe + 8 * i);
        acc[i ^ 1] += input;
        acc[i] += (keyed & 0xFFFFFFFF) * (keyed >> 32);
    }
}

uint64_t xxh3_merge(const uint64_t acc[8], size_t secret_offset, uint64_t start) {
    uint64_t h = start;
    for (size_t i = 0; i < 4; ++i)
        h += multiply_fold(acc[2 * i] ^ secret64(secret_offset + 16 * i),
                           acc[2 * i + 1] ^ secret64(secret_offset + 16 * i + 8));
    return xxh3_avalanche(h);
}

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
    std::vector<uint8_t> out;
    out.reserve(8);
    store_be(out, xxh64_avalanche(h));
    return out;
}

// ---- XXH3 ----

Xxh3::Xxh3(size_t digest_size)
    : digest_size_(digest_size), acc_{kX32P3, kX64P1, kX64P2, kX64P3, kX64P4, kX32P2, kX64P5, kX32P1} {}

void Xxh3::update(const uint8_t* data, uint64_t length) {
    total_ += length;
    if (fill_ + length <= kBufferSize) {
        if (length != 0) std::memcpy(buffer_ + fill_, data, static_cast<size_t>(length));
        fill_ += static_cast<size_t>(length);
        return;
    }
    // More follows a full buffer, so all of it can be taken in.
    if (fill_ != 0) {
        const size_t take = kBufferSize - fill_;
        std::memcpy(buffer_ + fill_, data, take);
        data += take;
        length -= take;
        xxh3_accumulate(acc_, buffer_, kBufferSize / kStripe, stripe_);
        stripe_ = (stripe_ + kBufferSize / kStripe) % accel::kXxh3StripesPerBlock;
        std::memcpy(last_stripe_, buffer_ + kBufferSize - kStripe, kStripe);
        fill_ = 0;
    }
    // Straight from the input, keeping back more than a stripe's worth for the buffer.
    if (length > kBufferSize) {
        const uint64_t stripes = (length - kBufferSize + kStripe - 1) / kStripe;
        xxh3_accumulate(acc_, data, static_cast<size_t>(stripes), stripe_);
        stripe_ = static_cast<size_t>((stripe_ + stripes) % accel::kXxh3StripesPerBlock);
        data += stripes * kStripe;
        length -= stripes * kStripe;
        std::memcpy(last_stripe_, data - kStripe, kStripe);
    }
    std::memcpy(buffer_, data, static_cast<size_t>(length));
    fill_ = static_cast<size_t>(length);
}

std::vector<uint8_t> Xxh3::final() {
    // The 64-bit value, or the 128-bit one high half first.
    uint8_t out[16];
    if (total_ <= kXxh3MidsizeMax) {
        if (digest_size_ == 8) {
            store_be64(out, xxh3_64_short(buffer_, fill_));
        } else {
            const U128 h = xxh3_128_short(buffer_, fill_);
            store_be64(out, h.high);
            store_be64(out + 8, h.low);
        }
        return std::vector<uint8_t>(out, out + digest_size_);
    }
    uint64_t acc[8];
    std::memcpy(acc, acc_, sizeof acc);
    // Every whole stripe but the last, then the last 64 bytes of the input, which may reach back
    // into what was taken in before.
    xxh3_accumulate(acc, buffer_, (fill_ - 1) / kStripe, stripe_);
    uint8_t last[kStripe];
    if (fill_ >= kStripe) {
        std::memcpy(last, buffer_ + fill_ - kStripe, kStripe);
    } else {
        std::memcpy(last, last_stripe_ + fill_, kStripe - fill_);
        std::memcpy(last + kStripe - fill_, buffer_, fill_);
    }
    xxh3_last_stripe(acc, last);
    const uint64_t low = xxh3_merge(acc, kXxh3MergeStart, total_ * kX64P1);
    if (digest_size_ == 8) {
        store_be64(out, low);
    } else {
        store_be64(out, xxh3_merge(acc, kXxh3SecretSize - 64 - kXxh3MergeStart, ~(total_ * kX64P2)));
        store_be64(out + 8, low);
    }
    return std::vector<uint8_t>(out, out + digest_size_);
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
HasherPtr make_xxh3_64() { return std::make_unique<Xxh3>(8); }
HasherPtr make_xxh3_128() { return std::make_unique<Xxh3>(16); }

}  // namespace qln
