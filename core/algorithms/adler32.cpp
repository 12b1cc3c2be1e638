#include "core/algorithms/adler32.h"

#include "core/algorithms/bytes.h"

namespace qln {
namespace {

constexpr uint32_t kAdlerModulus = 65521;
// The longest run for which b cannot overflow 32 bits before the reduction (zlib's NMAX):
// 255 n (n + 1) / 2 + (n + 1)(65521 - 1) < 2^32.
constexpr uint64_t kAdlerRun = 5552;

}  // namespace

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
    std::vector<uint8_t> out(4);
    store_be32(out.data(), (b_ << 16) | a_);
    return out;
}

}  // namespace qln
