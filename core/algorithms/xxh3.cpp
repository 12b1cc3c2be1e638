#include "core/algorithms/xxh3.h"

#include <cstring>

#include "core/algorithms/accel.h"
#include "core/algorithms/bytes.h"
#include "core/algorithms/kernels.h"
#include "core/algorithms/xxhash.h"

namespace qln {
namespace {

using namespace xxhash_detail;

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
    if (const auto kernel = kernels().xxh3) return kernel(acc, data, stripes, first, kXxh3Secret);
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

}  // namespace qln
