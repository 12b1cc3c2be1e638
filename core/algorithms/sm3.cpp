#include "core/algorithms/sm3.h"

#include <array>

#include "core/algorithms/bytes.h"
#include "core/algorithms/kernels.h"

namespace qln {
namespace {

constexpr uint32_t kSm3Iv[8] = {0x7380166fu, 0x4914b2b9u, 0x172442d7u, 0xda8a0600u,
                                0xa96f30bcu, 0x163138aau, 0xe38dee4du, 0xb0fb0e4eu};

// The round constant T_j rotated left by j mod 32, folded at compile time.
constexpr std::array<uint32_t, 64> kRotatedT = [] {
    std::array<uint32_t, 64> t{};
    for (int j = 0; j < 64; ++j) t[j] = std::rotl(j < 16 ? 0x79cc4519u : 0x7a879d8au, j % 32);
    return t;
}();

inline uint32_t p0(uint32_t x) { return x ^ std::rotl(x, 9) ^ std::rotl(x, 17); }
inline uint32_t p1(uint32_t x) { return x ^ std::rotl(x, 15) ^ std::rotl(x, 23); }

// Round J with renamed variables: the new A lands in d, the new E in h, and the caller rotates the
// argument order by one each round. The message words live in a 16-word ring; round J needs W[J]
// and W[J + 4], so it first expands W[J + 4] into the slot of W[J - 12], which it no longer needs.
// Forced inline: a round left out of line takes its variables through memory.
template <int J>
[[gnu::always_inline]] inline void sm3_round(uint32_t a, uint32_t& b, uint32_t c, uint32_t& d, uint32_t e, uint32_t& f,
                                             uint32_t g, uint32_t& h, uint32_t* w) {
    if constexpr (J + 4 >= 16) {
        constexpr int n = J + 4;
        w[n & 15] = p1(w[(n - 16) & 15] ^ w[(n - 9) & 15] ^ std::rotl(w[(n - 3) & 15], 15)) ^
                    std::rotl(w[(n - 13) & 15], 7) ^ w[(n - 6) & 15];
    }
    const uint32_t wj = w[J & 15];
    const uint32_t a12 = std::rotl(a, 12);
    const uint32_t ss1 = std::rotl(a12 + e + kRotatedT[J], 7);
    const uint32_t ss2 = ss1 ^ a12;
    uint32_t ff, gg;
    if constexpr (J >= 16) {
        ff = (a & b) | (c & (a | b));
        gg = g ^ (e & (f ^ g));
    } else {
        ff = a ^ b ^ c;
        gg = e ^ f ^ g;
    }
    const uint32_t tt1 = ff + d + ss2 + (wj ^ w[(J + 4) & 15]);
    const uint32_t tt2 = gg + h + ss1 + wj;
    b = std::rotl(b, 9);
    f = std::rotl(f, 19);
    d = tt1;
    h = p0(tt2);
}

}  // namespace

Sm3::Sm3() {
    for (int i = 0; i < 8; ++i) state_[i] = kSm3Iv[i];
}

void Sm3::compress(uint32_t state[8], const uint8_t* data, size_t blocks) {
    if (const auto kernel = kernels().sm3) return kernel(state, data, blocks);
    for (; blocks != 0; --blocks, data += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) w[i] = load_be32(data + 4 * i);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        unroll<16>([&](auto step) {
            constexpr int j = 4 * decltype(step)::value;
            sm3_round<j>(a, b, c, d, e, f, g, h, w);
            sm3_round<j + 1>(d, a, b, c, h, e, f, g, w);
            sm3_round<j + 2>(c, d, a, b, g, h, e, f, w);
            sm3_round<j + 3>(b, c, d, a, f, g, h, e, w);
        });
        // SM3 feeds forward with XOR, not addition.
        state[0] ^= a;
        state[1] ^= b;
        state[2] ^= c;
        state[3] ^= d;
        state[4] ^= e;
        state[5] ^= f;
        state[6] ^= g;
        state[7] ^= h;
    }
}

std::vector<uint8_t> Sm3::final() {
    finish<0x80, 8, std::endian::big>();
    std::vector<uint8_t> out(32);
    store_words<std::endian::big>(out.data(), state_, 8);
    return out;
}

}  // namespace qln
