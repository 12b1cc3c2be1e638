#include "core/algorithms/gost.h"

#include <cstring>

#include "core/algorithms/bytes.h"

namespace qln {
namespace {

using SBoxSet = uint8_t[8][16];

// GOST R 34.11-94 test parameter set, id-GostR3411-94-TestParamSet (RFC 4357 section 11.2,
// RFC 5831 section 7). Row 0 is S1, which substitutes the least significant nibble.
const SBoxSet kTestSBoxes = {
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3}, {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11}, {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2}, {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12}, {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
};

// CryptoPro parameter set, id-GostR3411-94-CryptoProParamSet (RFC 4357 section 11.2).
const SBoxSet kCryptoProSBoxes = {
    {10, 4, 5, 6, 8, 1, 3, 7, 13, 12, 14, 0, 9, 2, 11, 15}, {5, 15, 4, 0, 2, 13, 11, 9, 1, 7, 6, 3, 12, 14, 10, 8},
    {7, 15, 12, 14, 9, 4, 1, 0, 3, 11, 5, 2, 6, 10, 8, 13}, {4, 10, 7, 12, 0, 15, 2, 8, 14, 1, 6, 5, 13, 11, 9, 3},
    {7, 6, 4, 11, 9, 12, 2, 10, 1, 8, 0, 14, 15, 13, 3, 5}, {7, 6, 2, 4, 13, 9, 15, 0, 10, 1, 5, 11, 8, 14, 12, 3},
    {13, 14, 4, 1, 7, 0, 5, 10, 3, 12, 8, 15, 6, 2, 9, 11}, {1, 3, 10, 9, 5, 11, 4, 15, 8, 6, 7, 14, 13, 0, 2, 12},
};

// The key-generation constant C3 of GOST R 34.11-94 (RFC 5831 section 6.1), word 0 least
// significant; C2 and C4 are zero.
const uint32_t kC3[8] = {0xff00ff00, 0xff00ff00, 0x00ff00ff, 0x00ff00ff,
                         0x00ffff00, 0xff0000ff, 0x000000ff, 0xff00ffff};

// Folds two S-boxes, the byte's position in the word and the cipher's 11-bit rotation into
// one lookup, so a round costs four loads.
void expand(const SBoxSet& s, GostRoundTables& out) {
    for (int k = 0; k < 4; ++k)
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t sub = (uint32_t(s[2 * k + 1][v >> 4]) << 4) | s[2 * k][v & 15];
            out.t[k][v] = std::rotl(sub << (8 * k), 11);
        }
}

struct BothSets {
    GostRoundTables test;
    GostRoundTables cryptopro;
    BothSets() {
        expand(kTestSBoxes, test);
        expand(kCryptoProSBoxes, cryptopro);
    }
};

const BothSets& both_sets() {
    static const BothSets sets;  // thread-safe one-time expansion
    return sets;
}

inline uint32_t round_function(const GostRoundTables& t, uint32_t x) {
    return t.t[0][x & 0xff] ^ t.t[1][(x >> 8) & 0xff] ^ t.t[2][(x >> 16) & 0xff] ^ t.t[3][x >> 24];
}

// GOST 28147-89 simple-replacement encryption of the four 64-bit blocks (lo, hi) of one step, each
// under its own key; the low word is the cipher's first half. Key words run 1..8 three times, then
// 8..1. The four encryptions are independent, so they advance round by round side by side and the
// processor overlaps their table loads, which would otherwise wait on each other 32 times.
inline void encrypt4(const GostRoundTables& t, const uint32_t (&k)[4][8], uint32_t (&lo)[4], uint32_t (&hi)[4]) {
    uint32_t n1[4], n2[4];
    for (int b = 0; b < 4; ++b) {
        n1[b] = lo[b];
        n2[b] = hi[b];
    }
    auto two_rounds = [&](int first, int second) {
        for (int b = 0; b < 4; ++b) n2[b] ^= round_function(t, n1[b] + k[b][first]);
        for (int b = 0; b < 4; ++b) n1[b] ^= round_function(t, n2[b] + k[b][second]);
    };
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < 8; i += 2) two_rounds(i, i + 1);
    for (int i = 7; i > 0; i -= 2) two_rounds(i, i - 1);
    for (int b = 0; b < 4; ++b) {
        lo[b] = n2[b];
        hi[b] = n1[b];
    }
}

// A(y4|y3|y2|y1) = (y1 ^ y2)|y4|y3|y2 on 64-bit parts.
inline void transform_a(uint32_t y[8]) {
    uint32_t lo = y[0] ^ y[2], hi = y[1] ^ y[3];
    for (int i = 0; i < 6; ++i) y[i] = y[i + 2];
    y[6] = lo;
    y[7] = hi;
}

// P: byte t of the result is byte 8 * (t % 4) + t / 4 of the input.
inline void transform_p(const uint32_t w[8], uint32_t key[8]) {
    for (int q = 0; q < 8; ++q) {
        int shift = 8 * (q % 4);
        int word = q / 4;
        key[q] = ((w[word] >> shift) & 0xff) | (((w[word + 2] >> shift) & 0xff) << 8) |
                 (((w[word + 4] >> shift) & 0xff) << 16) | (((w[word + 6] >> shift) & 0xff) << 24);
    }
}

inline void split16(const uint32_t w[8], uint16_t out[16]) {
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = static_cast<uint16_t>(w[i]);
        out[2 * i + 1] = static_cast<uint16_t>(w[i] >> 16);
    }
}

// The shift register psi drops the lowest 16-bit word and appends y1^y2^y3^y4^y13^y16 on top. It
// is linear, so psi^n is a 16 x 16 bit matrix: row j says which input words make output word j.
struct PsiPower {
    uint16_t row[16];
};

constexpr PsiPower psi_power(int n) {
    PsiPower p{};
    for (int j = 0; j < 16; ++j) p.row[j] = static_cast<uint16_t>(1u << j);
    for (int k = 0; k < n; ++k) {
        uint16_t top = p.row[0] ^ p.row[1] ^ p.row[2] ^ p.row[3] ^ p.row[12] ^ p.row[15];
        for (int j = 0; j < 15; ++j) p.row[j] = p.row[j + 1];
        p.row[15] = top;
    }
    return p;
}

// The step's output transformation h <- psi^61(h ^ psi(m ^ psi^12(s))) is, by linearity,
// psi^61(h) ^ psi^62(m) ^ psi^74(s).
constexpr PsiPower kPsi61 = psi_power(61);
constexpr PsiPower kPsi62 = psi_power(62);
constexpr PsiPower kPsi74 = psi_power(74);

// XOR of the words of `in` that row J of P selects, spelled out at compile time: every output word
// is an independent sum, where running the register word by word would be one long chain.
template <const PsiPower& P, int J>
inline uint16_t psi_row(const uint16_t (&in)[16]) {
    uint16_t acc = 0;
    unroll<16>([&](auto i) {
        if constexpr (((P.row[J] >> decltype(i)::value) & 1) != 0) acc ^= in[decltype(i)::value];
    });
    return acc;
}

}  // namespace

const GostRoundTables& Gost94::test_tables() { return both_sets().test; }
const GostRoundTables& Gost94::cryptopro_tables() { return both_sets().cryptopro; }

void Gost94::step(const uint32_t m[8]) {
    uint32_t u[8], v[8], w[8];
    uint32_t keys[4][8];
    std::memcpy(u, h_, sizeof u);
    std::memcpy(v, m, sizeof v);
    for (int j = 0; j < 4; ++j) {
        if (j > 0) {
            transform_a(u);
            if (j == 2)
                for (int i = 0; i < 8; ++i) u[i] ^= kC3[i];
            transform_a(v);
            transform_a(v);
        }
        for (int i = 0; i < 8; ++i) w[i] = u[i] ^ v[i];
        transform_p(w, keys[j]);
    }
    // Block j of h is encrypted under key j.
    uint32_t lo[4], hi[4], s[8];
    for (int j = 0; j < 4; ++j) {
        lo[j] = h_[2 * j];
        hi[j] = h_[2 * j + 1];
    }
    encrypt4(tables_, keys, lo, hi);
    for (int j = 0; j < 4; ++j) {
        s[2 * j] = lo[j];
        s[2 * j + 1] = hi[j];
    }

    uint16_t s16[16], m16[16], h16[16];
    split16(s, s16);
    split16(m, m16);
    split16(h_, h16);
    uint16_t out[16];
    unroll<16>([&](auto j) {
        constexpr int J = decltype(j)::value;
        out[J] = psi_row<kPsi61, J>(h16) ^ psi_row<kPsi62, J>(m16) ^ psi_row<kPsi74, J>(s16);
    });
    for (int i = 0; i < 8; ++i) h_[i] = uint32_t(out[2 * i]) | (uint32_t(out[2 * i + 1]) << 16);
}

void Gost94::compress_blocks(const uint8_t* data, size_t count) {
    for (; count != 0; --count, data += block_bytes) {
        uint32_t m[8];
        uint64_t carry = 0;
        for (int i = 0; i < 8; ++i) {
            m[i] = load_le32(data + 4 * i);
            carry += uint64_t(control_sum_[i]) + m[i];
            control_sum_[i] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        step(m);
    }
}

std::vector<uint8_t> Gost94::final() {
    // No pad byte and no length in the last block: a partial block is filled with zeros, and the
    // length and the control sum follow as two more steps.
    compress_zero_padded();
    const uint64_t bits = total_ * 8;
    const uint32_t length_block[8] = {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
    step(length_block);
    step(control_sum_);

    std::vector<uint8_t> out(32);
    store_words<std::endian::little>(out.data(), h_, 8);
    return out;
}

}  // namespace qln
