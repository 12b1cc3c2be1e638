#include "core/algorithms/whirlpool.h"

#include "core/algorithms/bytes.h"

namespace qln {
namespace {

// The 4-bit mini-boxes E and R from which Barreto and Rijmen's "The Whirlpool Hashing Function"
// (revised 2003) and ISO/IEC 10118-3:2004 build the 8-bit S-box.
constexpr uint8_t mini_e[16] = {0x1, 0xB, 0x9, 0xC, 0xD, 0x6, 0xF, 0x3, 0xE, 0x8, 0x7, 0x4, 0xA, 0x2, 0x5, 0x0};
constexpr uint8_t mini_r[16] = {0x7, 0xC, 0xB, 0xD, 0xE, 0x4, 0x9, 0xF, 0x6, 0x3, 0x8, 0xA, 0x2, 0x5, 0x1, 0x0};

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x^2 + 1 (0x11D).
uint8_t gf_mul(uint8_t a, uint8_t b) {
    unsigned product = 0;
    unsigned x = a;
    for (; b != 0; b >>= 1) {
        if (b & 1) product ^= x;
        x <<= 1;
        if (x & 0x100) x ^= 0x11D;
    }
    return static_cast<uint8_t>(product);
}

WhirlpoolTables build_tables() {
    uint8_t e_inv[16];
    for (uint8_t i = 0; i < 16; ++i) e_inv[mini_e[i]] = i;

    uint8_t s[256];
    for (unsigned u = 0; u < 256; ++u) {
        const uint8_t h = mini_e[u >> 4];
        const uint8_t l = e_inv[u & 0xF];
        const uint8_t r = mini_r[h ^ l];
        s[u] = static_cast<uint8_t>((mini_e[h ^ r] << 4) | e_inv[l ^ r]);
    }

    // First row of the circulant MDS matrix, most significant byte first.
    static constexpr uint8_t row[8] = {1, 1, 4, 1, 8, 5, 2, 9};
    WhirlpoolTables t{};
    for (unsigned u = 0; u < 256; ++u) {
        uint64_t v = 0;
        for (uint8_t m : row) v = (v << 8) | gf_mul(s[u], m);
        t.c[0][u] = v;
        for (int k = 1; k < 8; ++k) t.c[k][u] = std::rotr(v, 8 * k);
    }
    t.rc[0] = 0;
    for (int r = 1; r <= 10; ++r) {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | s[8 * (r - 1) + i];
        t.rc[r] = v;
    }
    return t;
}

// One output row of the round function without the key addition: SubBytes, ShiftColumns and
// MixRows of the standard folded into table look-ups. Row i takes byte k (from the most
// significant) of input row i - k.
inline uint64_t mix_row(const WhirlpoolTables& t, uint64_t r0, uint64_t r1, uint64_t r2, uint64_t r3, uint64_t r4,
                        uint64_t r5, uint64_t r6, uint64_t r7) {
    return t.c[0][r0 >> 56] ^ t.c[1][(r1 >> 48) & 0xFF] ^ t.c[2][(r2 >> 40) & 0xFF] ^ t.c[3][(r3 >> 32) & 0xFF] ^
           t.c[4][(r4 >> 24) & 0xFF] ^ t.c[5][(r5 >> 16) & 0xFF] ^ t.c[6][(r6 >> 8) & 0xFF] ^ t.c[7][r7 & 0xFF];
}

// The whole round on eight words held in locals (an array indexed in a loop would live in memory).
inline void whirlpool_round(const WhirlpoolTables& t, uint64_t (&w)[8], const uint64_t (&key)[8]) {
    const uint64_t w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3], w4 = w[4], w5 = w[5], w6 = w[6], w7 = w[7];
    w[0] = mix_row(t, w0, w7, w6, w5, w4, w3, w2, w1) ^ key[0];
    w[1] = mix_row(t, w1, w0, w7, w6, w5, w4, w3, w2) ^ key[1];
    w[2] = mix_row(t, w2, w1, w0, w7, w6, w5, w4, w3) ^ key[2];
    w[3] = mix_row(t, w3, w2, w1, w0, w7, w6, w5, w4) ^ key[3];
    w[4] = mix_row(t, w4, w3, w2, w1, w0, w7, w6, w5) ^ key[4];
    w[5] = mix_row(t, w5, w4, w3, w2, w1, w0, w7, w6) ^ key[5];
    w[6] = mix_row(t, w6, w5, w4, w3, w2, w1, w0, w7) ^ key[6];
    w[7] = mix_row(t, w7, w6, w5, w4, w3, w2, w1, w0) ^ key[7];
}

}  // namespace

const WhirlpoolTables& whirlpool_tables() {
    static const WhirlpoolTables tables = build_tables();
    return tables;
}

Whirlpool::Whirlpool() : tables_(whirlpool_tables()) {}

void Whirlpool::compress_blocks(const uint8_t* data, size_t count) {
    const WhirlpoolTables& t = tables_;
    for (; count != 0; --count, data += block_bytes) {
        uint64_t block[8], key[8], state[8];
        for (int i = 0; i < 8; ++i) {
            block[i] = load_be64(data + 8 * i);
            key[i] = state_[i];
            state[i] = block[i] ^ key[i];
        }
        for (int r = 1; r <= 10; ++r) {
            const uint64_t round_constant[8] = {t.rc[r], 0, 0, 0, 0, 0, 0, 0};
            whirlpool_round(t, key, round_constant);
            whirlpool_round(t, state, key);
        }
        // Miyaguchi-Preneel: the cipher output, the message block and the old chaining value.
        for (int i = 0; i < 8; ++i) state_[i] ^= state[i] ^ block[i];
    }
}

std::vector<uint8_t> Whirlpool::final() {
    // The standard's length field is 256 bits, bytes 32 to 63 of the last block.
    finish<0x80, 32, std::endian::big>();
    std::vector<uint8_t> out(64);
    store_words<std::endian::big>(out.data(), state_, 8);
    return out;
}

}  // namespace qln
