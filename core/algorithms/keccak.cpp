#include "core/algorithms/keccak.h"

#include "core/algorithms/bytes.h"

namespace qln {
namespace {

constexpr uint64_t kRoundConstants[24] = {
    0x0000000000000001ull, 0x0000000000008082ull, 0x800000000000808aull, 0x8000000080008000ull, 0x000000000000808bull,
    0x0000000080000001ull, 0x8000000080008081ull, 0x8000000000008009ull, 0x000000000000008aull, 0x0000000000000088ull,
    0x0000000080008009ull, 0x000000008000000aull, 0x000000008000808bull, 0x800000000000008bull, 0x8000000000008089ull,
    0x8000000000008003ull, 0x8000000000008002ull, 0x8000000000000080ull, 0x000000000000800aull, 0x800000008000000aull,
    0x8000000080008081ull, 0x8000000000008080ull, 0x0000000080000001ull, 0x8000000080008008ull};

}  // namespace

// Lanes live in locals for the whole permutation. Each loop pass runs two rounds, from a* into e*
// and back, so no round copies the state. Within a round, theta's column parities (c) and
// corrections (d) come first; then, one output row at a time, the five lanes that rho and pi move
// into that row (b) go through chi, and iota touches lane 0.
//
// Lanes 1, 2, 8, 12, 17 and 20 are held complemented for the whole permutation (the Keccak team's
// lane-complementing transform). With that pattern every chi row can be written with AND and OR
// around a single NOT instead of five, and the rounds map the pattern onto itself, so the lanes are
// complemented only on the way in and out.
void keccak_f1600(uint64_t st[25]) {
    uint64_t a0 = st[0], a1 = ~st[1], a2 = ~st[2], a3 = st[3], a4 = st[4];
    uint64_t a5 = st[5], a6 = st[6], a7 = st[7], a8 = ~st[8], a9 = st[9];
    uint64_t a10 = st[10], a11 = st[11], a12 = ~st[12], a13 = st[13], a14 = st[14];
    uint64_t a15 = st[15], a16 = st[16], a17 = ~st[17], a18 = st[18], a19 = st[19];
    uint64_t a20 = ~st[20], a21 = st[21], a22 = st[22], a23 = st[23], a24 = st[24];
    uint64_t e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15, e16, e17, e18, e19, e20, e21, e22,
        e23, e24;
    uint64_t b0, b1, b2, b3, b4, c0, c1, c2, c3, c4, d0, d1, d2, d3, d4;
    for (int round = 0; round < 24; round += 2) {
        // clang-format off
        c0 = a0 ^ a5 ^ a10 ^ a15 ^ a20; c1 = a1 ^ a6 ^ a11 ^ a16 ^ a21;
        c2 = a2 ^ a7 ^ a12 ^ a17 ^ a22; c3 = a3 ^ a8 ^ a13 ^ a18 ^ a23; c4 = a4 ^ a9 ^ a14 ^ a19 ^ a24;
        d0 = c4 ^ std::rotl(c1, 1); d1 = c0 ^ std::rotl(c2, 1); d2 = c1 ^ std::rotl(c3, 1);
        d3 = c2 ^ std::rotl(c4, 1); d4 = c3 ^ std::rotl(c0, 1);
        b0 = a0 ^ d0; b1 = std::rotl(a6 ^ d1, 44); b2 = std::rotl(a12 ^ d2, 43);
        b3 = std::rotl(a18 ^ d3, 21); b4 = std::rotl(a24 ^ d4, 14);
        e0 = b0 ^ (b1 | b2) ^ kRoundConstants[round]; e1 = b1 ^ (~b2 | b3); e2 = b2 ^ (b3 & b4);
        e3 = b3 ^ (b4 | b0); e4 = b4 ^ (b0 & b1);
        b0 = std::rotl(a3 ^ d3, 28); b1 = std::rotl(a9 ^ d4, 20); b2 = std::rotl(a10 ^ d0, 3);
        b3 = std::rotl(a16 ^ d1, 45); b4 = std::rotl(a22 ^ d2, 61);
        e5 = b0 ^ (b1 | b2); e6 = b1 ^ (b2 & b3); e7 = b2 ^ (b3 | ~b4);
        e8 = b3 ^ (b4 | b0); e9 = b4 ^ (b0 & b1);
        b0 = std::rotl(a1 ^ d1, 1); b1 = std::rotl(a7 ^ d2, 6); b2 = std::rotl(a13 ^ d3, 25);
        b3 = std::rotl(a19 ^ d4, 8); b4 = std::rotl(a20 ^ d0, 18);
        e10 = b0 ^ (b1 | b2); e11 = b1 ^ (b2 & b3); e12 = b2 ^ (~b3 & b4);
        e13 = ~b3 ^ (b4 | b0); e14 = b4 ^ (b0 & b1);
        b0 = std::rotl(a4 ^ d4, 27); b1 = std::rotl(a5 ^ d0, 36); b2 = std::rotl(a11 ^ d1, 10);
        b3 = std::rotl(a17 ^ d2, 15); b4 = std::rotl(a23 ^ d3, 56);
        e15 = b0 ^ (b1 & b2); e16 = b1 ^ (b2 | b3); e17 = b2 ^ (~b3 | b4);
        e18 = ~b3 ^ (b4 & b0); e19 = b4 ^ (b0 | b1);
        b0 = std::rotl(a2 ^ d2, 62); b1 = std::rotl(a8 ^ d3, 55); b2 = std::rotl(a14 ^ d4, 39);
        b3 = std::rotl(a15 ^ d0, 41); b4 = std::rotl(a21 ^ d1, 2);
        e20 = b0 ^ (~b1 & b2); e21 = ~b1 ^ (b2 | b3); e22 = b2 ^ (b3 & b4);
        e23 = b3 ^ (b4 | b0); e24 = b4 ^ (b0 & b1);

        c0 = e0 ^ e5 ^ e10 ^ e15 ^ e20; c1 = e1 ^ e6 ^ e11 ^ e16 ^ e21;
        c2 = e2 ^ e7 ^ e12 ^ e17 ^ e22; c3 = e3 ^ e8 ^ e13 ^ e18 ^ e23; c4 = e4 ^ e9 ^ e14 ^ e19 ^ e24;
        d0 = c4 ^ std::rotl(c1, 1); d1 = c0 ^ std::rotl(c2, 1); d2 = c1 ^ std::rotl(c3, 1);
        d3 = c2 ^ std::rotl(c4, 1); d4 = c3 ^ std::rotl(c0, 1);
        b0 = e0 ^ d0; b1 = std::rotl(e6 ^ d1, 44); b2 = std::rotl(e12 ^ d2, 43);
        b3 = std::rotl(e18 ^ d3, 21); b4 = std::rotl(e24 ^ d4, 14);
        a0 = b0 ^ (b1 | b2) ^ kRoundConstants[round + 1]; a1 = b1 ^ (~b2 | b3); a2 = b2 ^ (b3 & b4);
        a3 = b3 ^ (b4 | b0); a4 = b4 ^ (b0 & b1);
        b0 = std::rotl(e3 ^ d3, 28); b1 = std::rotl(e9 ^ d4, 20); b2 = std::rotl(e10 ^ d0, 3);
        b3 = std::rotl(e16 ^ d1, 45); b4 = std::rotl(e22 ^ d2, 61);
        a5 = b0 ^ (b1 | b2); a6 = b1 ^ (b2 & b3); a7 = b2 ^ (b3 | ~b4);
        a8 = b3 ^ (b4 | b0); a9 = b4 ^ (b0 & b1);
        b0 = std::rotl(e1 ^ d1, 1); b1 = std::rotl(e7 ^ d2, 6); b2 = std::rotl(e13 ^ d3, 25);
        b3 = std::rotl(e19 ^ d4, 8); b4 = std::rotl(e20 ^ d0, 18);
        a10 = b0 ^ (b1 | b2); a11 = b1 ^ (b2 & b3); a12 = b2 ^ (~b3 & b4);
        a13 = ~b3 ^ (b4 | b0); a14 = b4 ^ (b0 & b1);
        b0 = std::rotl(e4 ^ d4, 27); b1 = std::rotl(e5 ^ d0, 36); b2 = std::rotl(e11 ^ d1, 10);
        b3 = std::rotl(e17 ^ d2, 15); b4 = std::rotl(e23 ^ d3, 56);
        a15 = b0 ^ (b1 & b2); a16 = b1 ^ (b2 | b3); a17 = b2 ^ (~b3 | b4);
        a18 = ~b3 ^ (b4 & b0); a19 = b4 ^ (b0 | b1);
        b0 = std::rotl(e2 ^ d2, 62); b1 = std::rotl(e8 ^ d3, 55); b2 = std::rotl(e14 ^ d4, 39);
        b3 = std::rotl(e15 ^ d0, 41); b4 = std::rotl(e21 ^ d1, 2);
        a20 = b0 ^ (~b1 & b2); a21 = ~b1 ^ (b2 | b3); a22 = b2 ^ (b3 & b4);
        a23 = b3 ^ (b4 | b0); a24 = b4 ^ (b0 & b1);
        // clang-format on
    }
    st[0] = a0, st[1] = ~a1, st[2] = ~a2, st[3] = a3, st[4] = a4;
    st[5] = a5, st[6] = a6, st[7] = a7, st[8] = ~a8, st[9] = a9;
    st[10] = a10, st[11] = a11, st[12] = ~a12, st[13] = a13, st[14] = a14;
    st[15] = a15, st[16] = a16, st[17] = ~a17, st[18] = a18, st[19] = a19;
    st[20] = ~a20, st[21] = a21, st[22] = a22, st[23] = a23, st[24] = a24;
}

Keccak::Keccak(uint64_t rate, uint64_t digest_length, uint8_t domain)
    : rate_(rate), digest_length_(digest_length), domain_(domain) {}

void Keccak::compress_blocks(const uint8_t* data, size_t count) {
    const uint64_t words = rate_ / 8;
    for (; count != 0; --count, data += rate_) {
        for (uint64_t i = 0; i < words; ++i) state_[i] ^= load_le64(data + 8 * i);
        keccak_f1600(state_);
    }
}

std::vector<uint8_t> Keccak::final() {
    zero_fill();
    buffer_[fill_] ^= domain_;
    buffer_[rate_ - 1] ^= 0x80;
    compress_blocks(buffer_, 1);
    fill_ = 0;

    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(digest_length_));
    for (;;) {
        for (uint64_t i = 0; i < rate_ && out.size() < digest_length_; ++i)
            out.push_back(static_cast<uint8_t>(state_[i / 8] >> (8 * (i % 8))));
        if (out.size() == digest_length_) return out;
        keccak_f1600(state_);
    }
}

}  // namespace qln
