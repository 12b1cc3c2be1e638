#include "core/algorithms/ripemd.h"

#include <utility>

#include "core/algorithms/bytes.h"

namespace qln {
namespace {

// Word orders, rotation amounts and round constants of the two lines, from "RIPEMD-160: A
// Strengthened Version of RIPEMD" (Dobbertin, Bosselaers, Preneel, FSE 1996), which also defines
// RIPEMD-128, -256 and -320 over the first four (128/256) or all five (160/320) rounds.
constexpr uint8_t kOrderLeft[80] = {0, 1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15,  //
                                    7, 4,  13, 1,  10, 6,  15, 3,  12, 0, 9,  5,  2,  14, 11, 8,   //
                                    3, 10, 14, 4,  9,  15, 8,  1,  2,  7, 0,  6,  13, 11, 5,  12,  //
                                    1, 9,  11, 10, 0,  8,  12, 4,  13, 3, 7,  15, 14, 5,  6,  2,   //
                                    4, 0,  5,  9,  7,  12, 2,  10, 14, 1, 3,  8,  11, 6,  15, 13};
constexpr uint8_t kOrderRight[80] = {5,  14, 7,  0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12,  //
                                     6,  11, 3,  7, 0, 13, 5,  10, 14, 15, 8,  12, 4,  9,  1,  2,   //
                                     15, 5,  1,  3, 7, 14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13,  //
                                     8,  6,  4,  1, 3, 11, 15, 0,  5,  12, 2,  13, 9,  7,  10, 14,  //
                                     12, 15, 10, 4, 1, 5,  8,  7,  6,  2,  13, 14, 0,  3,  9,  11};
constexpr uint8_t kShiftLeft[80] = {11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,   //
                                    7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15, 9,  11, 7,  13, 12,  //
                                    11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,   //
                                    11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,  8,  6,  5,  12,  //
                                    9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
constexpr uint8_t kShiftRight[80] = {8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,   //
                                     9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12, 7,  6,  15, 13, 11,  //
                                     9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,   //
                                     15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,  12, 5,  15, 8,   //
                                     8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};
constexpr uint32_t kConstLeft[5] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E};
// The right line of the four-round variants ends with 0; the five-round ones insert 0x7A6D76E9.
constexpr uint32_t kConstRight4[4] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000};
constexpr uint32_t kConstRight5[5] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9, 0x00000000};

template <int F>
inline uint32_t boolean(uint32_t x, uint32_t y, uint32_t z) {
    if constexpr (F == 1) return x ^ y ^ z;
    if constexpr (F == 2) return (x & y) | (~x & z);
    if constexpr (F == 3) return (x | ~y) ^ z;
    if constexpr (F == 4) return (x & z) | (y & ~z);
    return x ^ (y | ~z);
}

// Where role `role` (0 = a, 1 = b, ...) of a line with W working words sits after `step` steps.
// The steps rename the words instead of moving them: each step's new value overwrites its `a`,
// which the next step calls `b`.
template <int W>
constexpr int slot(int role, int step) {
    return ((role - step) % W + W) % W;
}

// Step J (0..16 * rounds - 1) of one line. The left line uses the boolean functions in order, the
// right line in reverse; the five-word variants also add e and rotate c by 10.
template <int W, int Rounds, bool Left, int J>
inline void step(uint32_t (&v)[W], const uint32_t (&x)[16]) {
    constexpr int round = J / 16;
    constexpr int f = Left ? round + 1 : Rounds - round;
    constexpr uint32_t k = Left ? kConstLeft[round] : (Rounds == 5 ? kConstRight5[round] : kConstRight4[round]);
    constexpr int word = Left ? kOrderLeft[J] : kOrderRight[J];
    constexpr int shift = Left ? kShiftLeft[J] : kShiftRight[J];
    constexpr int a = slot<W>(0, J), b = slot<W>(1, J), c = slot<W>(2, J), d = slot<W>(3, J);
    // The step waits on b, the word the step before produced: sum everything else first. F4's
    // two terms never overlap, so one of them, free of b, joins that early sum.
    uint32_t early = v[a] + (x[word] + k);
    uint32_t sum;
    if constexpr (f == 4)
        sum = (early + (v[c] & ~v[d])) + (v[b] & v[d]);
    else
        sum = early + boolean<f>(v[b], v[c], v[d]);
    uint32_t t = std::rotl(sum, shift);
    if constexpr (W == 5) {
        constexpr int e = slot<W>(4, J);
        v[a] = t + v[e];
        v[c] = std::rotl(v[c], 10);
    } else {
        v[a] = t;
    }
}

// One compression. W is 4 or 5 working words per line, Rounds 4 or 5. The narrow variants run both
// lines from the same chaining value and combine them at the end; the wide ones (RIPEMD-256/320)
// give each line its own half of the state and trade one word between the lines after each round.
template <int W, int Rounds, bool Wide>
void compress_lines(uint32_t* h, const uint8_t* block) {
    constexpr int kTrade256[4] = {0, 1, 2, 3};     // a, b, c, d
    constexpr int kTrade320[5] = {1, 3, 0, 2, 4};  // b, d, a, c, e
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = load_le32(block + 4 * i);
    uint32_t l[W], r[W];
    for (int i = 0; i < W; ++i) {
        l[i] = h[i];
        r[i] = Wide ? h[W + i] : h[i];
    }
    unroll<Rounds>([&](auto round) {
        constexpr int R = decltype(round)::value;
        // The two lines are independent, so their steps are interleaved for the scheduler.
        unroll<16>([&](auto i) {
            constexpr int J = 16 * R + decltype(i)::value;
            step<W, Rounds, true, J>(l, x);
            step<W, Rounds, false, J>(r, x);
        });
        if constexpr (Wide) {
            constexpr int role = W == 4 ? kTrade256[R] : kTrade320[R];
            constexpr int at = slot<W>(role, 16 * (R + 1));
            std::swap(l[at], r[at]);
        }
    });
    // 64 and 80 steps bring every role back to its starting slot.
    if constexpr (Wide) {
        for (int i = 0; i < W; ++i) {
            h[i] += l[i];
            h[W + i] += r[i];
        }
    } else if constexpr (W == 4) {
        uint32_t t = h[1] + l[2] + r[3];
        h[1] = h[2] + l[3] + r[0];
        h[2] = h[3] + l[0] + r[1];
        h[3] = h[0] + l[1] + r[2];
        h[0] = t;
    } else {
        uint32_t t = h[1] + l[2] + r[3];
        h[1] = h[2] + l[3] + r[4];
        h[2] = h[3] + l[4] + r[0];
        h[3] = h[4] + l[0] + r[1];
        h[4] = h[0] + l[1] + r[2];
        h[0] = t;
    }
}

template <int W, int Rounds, bool Wide>
void compress_run(uint32_t* h, const uint8_t* data, size_t count) {
    for (; count != 0; --count, data += 64) compress_lines<W, Rounds, Wide>(h, data);
}

}  // namespace

Ripemd::Ripemd(Variant variant) : variant_(variant) {
    // MD4's initial words, extended as the RIPEMD paper gives for the wider variants.
    static const uint32_t iv128[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    static const uint32_t iv_second_half[5] = {0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567, 0x3C2D1E0F};
    const bool five = variant == rmd160 || variant == rmd320;
    const uint32_t half = five ? 5 : 4;
    words_ = variant == rmd256 || variant == rmd320 ? 2 * half : half;
    for (uint32_t i = 0; i < 4; ++i) h_[i] = iv128[i];
    if (five) h_[4] = 0xC3D2E1F0;
    if (words_ > half)
        for (uint32_t i = 0; i < half; ++i) h_[half + i] = iv_second_half[i];
}

void Ripemd::compress_blocks(const uint8_t* data, size_t count) {
    switch (variant_) {
        case rmd128: return compress_run<4, 4, false>(h_, data, count);
        case rmd160: return compress_run<5, 5, false>(h_, data, count);
        case rmd256: return compress_run<4, 4, true>(h_, data, count);
        default: return compress_run<5, 5, true>(h_, data, count);
    }
}

std::vector<uint8_t> Ripemd::final() {
    finish<0x80, 8, std::endian::little>();
    std::vector<uint8_t> out(4 * words_);
    store_words<std::endian::little>(out.data(), h_, words_);
    return out;
}

}  // namespace qln
