#include "core/algorithms/xxhash.h"

#include "core/algorithms/bytes.h"

namespace qln {
namespace {

using namespace xxhash_detail;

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
    std::vector<uint8_t> out(4);
    store_be32(out.data(), h);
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
    std::vector<uint8_t> out(8);
    store_be64(out.data(), xxh64_avalanche(h));
    return out;
}

}  // namespace qln
