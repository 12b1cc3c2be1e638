#include "core/algorithms/tiger.h"

#include "core/algorithms/bytes.h"

namespace qln {
namespace {

const uint64_t sbox[4][256] =
#include "core/algorithms/tiger_sboxes.inc"
    ;

inline void tiger_round(uint64_t& a, uint64_t& b, uint64_t& c, uint64_t x, uint64_t mul) {
    c ^= x;
    a -= sbox[0][c & 0xFF] ^ sbox[1][(c >> 16) & 0xFF] ^ sbox[2][(c >> 32) & 0xFF] ^ sbox[3][(c >> 48) & 0xFF];
    b += sbox[3][(c >> 8) & 0xFF] ^ sbox[2][(c >> 24) & 0xFF] ^ sbox[1][(c >> 40) & 0xFF] ^ sbox[0][c >> 56];
    b *= mul;
}

inline void pass(uint64_t& a, uint64_t& b, uint64_t& c, const uint64_t x[8], uint64_t mul) {
    tiger_round(a, b, c, x[0], mul);
    tiger_round(b, c, a, x[1], mul);
    tiger_round(c, a, b, x[2], mul);
    tiger_round(a, b, c, x[3], mul);
    tiger_round(b, c, a, x[4], mul);
    tiger_round(c, a, b, x[5], mul);
    tiger_round(a, b, c, x[6], mul);
    tiger_round(b, c, a, x[7], mul);
}

inline void key_schedule(uint64_t x[8]) {
    x[0] -= x[7] ^ 0xA5A5A5A5A5A5A5A5ull;
    x[1] ^= x[0];
    x[2] += x[1];
    x[3] -= x[2] ^ (~x[1] << 19);
    x[4] ^= x[3];
    x[5] += x[4];
    x[6] -= x[5] ^ (~x[4] >> 23);
    x[7] ^= x[6];
    x[0] += x[7];
    x[1] -= x[0] ^ (~x[7] << 19);
    x[2] ^= x[1];
    x[3] += x[2];
    x[4] -= x[3] ^ (~x[2] >> 23);
    x[5] ^= x[4];
    x[6] += x[5];
    x[7] -= x[6] ^ 0x0123456789ABCDEFull;
}

}  // namespace

Tiger::Tiger(uint32_t extra_passes, uint32_t digest_size) : extra_passes_(extra_passes), digest_size_(digest_size) {}

void Tiger::compress_blocks(const uint8_t* data, size_t count) {
    uint64_t a = a_, b = b_, c = c_;
    for (; count != 0; --count, data += block_bytes) {
        uint64_t x[8];
        for (int i = 0; i < 8; ++i) x[i] = load_le64(data + 8 * i);
        const uint64_t a0 = a, b0 = b, c0 = c;
        pass(a, b, c, x, 5);
        key_schedule(x);
        pass(c, a, b, x, 7);
        key_schedule(x);
        pass(b, c, a, x, 9);
        if (extra_passes_ != 0) {
            key_schedule(x);
            pass(a, b, c, x, 9);
            const uint64_t t = a;
            a = c;
            c = b;
            b = t;
        }
        a ^= a0;
        b -= b0;
        c += c0;
    }
    a_ = a;
    b_ = b;
    c_ = c;
}

std::vector<uint8_t> Tiger::final() {
    // The first definition of Tiger pads with 0x01; 0x80 would make it Tiger2.
    finish<0x01, 8, std::endian::little>();
    const uint64_t words[3] = {a_, b_, c_};
    uint8_t full[24];
    store_words<std::endian::little>(full, words, 3);
    return std::vector<uint8_t>(full, full + digest_size_);
}

}  // namespace qln
