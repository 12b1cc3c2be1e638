#include "core/algorithms/salsa.h"

#include <cstring>

#include "core/algorithms/bytes.h"

namespace qln {
namespace {

// One Salsa20 quarter-round on a, b, c, d (Bernstein, "The Salsa20 family of stream ciphers").
#define QLN_SALSA_QR(a, b, c, d)   \
    do {                           \
        b ^= std::rotl(a + d, 7);  \
        c ^= std::rotl(b + a, 9);  \
        d ^= std::rotl(c + b, 13); \
        a ^= std::rotl(d + c, 18); \
    } while (0)

}  // namespace

void salsa20_core(uint32_t x[16], const uint32_t w[16]) {
    for (int i = 0; i < 10; ++i) {
        // column round
        QLN_SALSA_QR(x[0], x[4], x[8], x[12]);
        QLN_SALSA_QR(x[5], x[9], x[13], x[1]);
        QLN_SALSA_QR(x[10], x[14], x[2], x[6]);
        QLN_SALSA_QR(x[15], x[3], x[7], x[11]);
        // row round
        QLN_SALSA_QR(x[0], x[1], x[2], x[3]);
        QLN_SALSA_QR(x[5], x[6], x[7], x[4]);
        QLN_SALSA_QR(x[10], x[11], x[8], x[9]);
        QLN_SALSA_QR(x[15], x[12], x[13], x[14]);
    }
    for (int i = 0; i < 16; ++i) x[i] += w[i];
}

#undef QLN_SALSA_QR

// The older, ten-iteration Salsa mix with its mixed add/xor/or steps and the counter n folded
// into step 17.
void salsa10_core(uint32_t x[16], const uint32_t w[16]) {
    for (uint32_t n = 10; n > 0; --n) {
        x[4] ^= std::rotl(x[0] + x[12], 6);
        x[8] ^= std::rotl(x[4] + x[0], 17);
        x[12] += std::rotl(x[8] | x[4], 16);
        x[0] += std::rotl(x[12] ^ x[8], 5);
        x[9] += std::rotl(x[5] | x[1], 8);
        x[13] += std::rotl(x[9] | x[5], 7);
        x[1] ^= std::rotl(x[13] + x[9], 17);
        x[5] += std::rotl(x[1] ^ x[13], 12);
        x[14] ^= std::rotl(x[10] + x[6], 7);
        x[2] += std::rotl(x[14] ^ x[10], 15);
        x[6] ^= std::rotl(x[2] + x[14], 13);
        x[10] ^= std::rotl(x[6] + x[2], 15);
        x[3] += std::rotl(x[15] | x[11], 20);
        x[7] ^= std::rotl(x[3] + x[15], 16);
        x[11] += std::rotl(x[7] ^ x[3], 7);
        x[15] += std::rotl(x[11] ^ x[7], 8);

        x[1] += std::rotl(x[0] | x[3], 8) ^ n;
        x[2] ^= std::rotl(x[1] + x[0], 14);
        x[3] ^= std::rotl(x[2] + x[1], 6);
        x[0] += std::rotl(x[3] ^ x[2], 18);
        x[6] += std::rotl(x[5] ^ x[4], 8);
        x[7] += std::rotl(x[6] ^ x[5], 12);
        x[4] += std::rotl(x[7] | x[6], 13);
        x[5] ^= std::rotl(x[4] + x[7], 15);
        x[11] ^= std::rotl(x[10] + x[9], 18);
        x[8] += std::rotl(x[11] ^ x[10], 11);
        x[9] ^= std::rotl(x[8] + x[11], 8);
        x[10] += std::rotl(x[9] | x[8], 6);
        x[12] += std::rotl(x[15] ^ x[14], 17);
        x[13] ^= std::rotl(x[12] + x[15], 15);
        x[14] += std::rotl(x[13] | x[12], 9);
        x[15] += std::rotl(x[14] ^ x[13], 7);
    }
    for (int i = 0; i < 16; ++i) x[i] += w[i];
}

void PhpSalsa::compress_blocks(const uint8_t* data, size_t count) {
    for (; count != 0; --count, data += block_bytes) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) w[i] = load_be32(data + 4 * i);
        if (!started_) {
            std::memcpy(state_, w, sizeof state_);
            started_ = true;
        }
        core_(state_, w);
    }
}

std::vector<uint8_t> PhpSalsa::final() {
    compress_zero_padded();
    std::vector<uint8_t> out(64);
    store_words<std::endian::big>(out.data(), state_, 16);
    return out;
}

}  // namespace qln
