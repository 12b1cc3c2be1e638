// The block rules of PHP's Salsa hashes: zero padding without a length, the first block seeding the
// state, and the Salsa20 core against Bernstein's example. The published GOST, Streebog and Salsa
// values are in test_published_vectors.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/algorithms/salsa.h"
#include "test_helpers.h"

namespace qln {
namespace {

using test::digest_hex;

// The Salsa hashes pad with zeros only and count no length, so trailing zeros up to the end of
// the last block vanish; a whole block of zeros does not.
TEST(PhpSalsa, ZeroPaddingCarriesNoLength) {
    const std::string abc = "abc";
    const std::vector<uint8_t> random = test::pseudo_random_bytes(100, 5);
    const std::string r(random.begin(), random.end());
    const std::string b64 = r.substr(0, 64);
    for (const char* id : {"salsa10", "salsa20"}) {
        EXPECT_EQ(digest_hex(id, abc + '\0'), digest_hex(id, abc)) << id;
        EXPECT_EQ(digest_hex(id, abc + std::string(61, '\0')), digest_hex(id, abc)) << id;
        EXPECT_EQ(digest_hex(id, r + std::string(28, '\0')), digest_hex(id, r)) << id;
        // Exactly one block: no padded block follows it.
        EXPECT_NE(digest_hex(id, b64 + std::string(64, '\0')), digest_hex(id, b64)) << id;
        EXPECT_EQ(digest_hex(id, b64 + std::string(1, '\0')), digest_hex(id, b64 + std::string(64, '\0'))) << id;
    }
}

// D. J. Bernstein's Salsa20 document, section 8 example: the core on little-endian words; with the
// state equal to the block, salsa20_core is exactly that function.
TEST(PhpSalsa, Salsa20CoreMatchesBernsteinExample) {
    const uint8_t in[64] = {211, 159, 13,  115, 76, 55,  82,  183, 3,   117, 222, 37,  191, 187, 234, 136,
                            49,  237, 179, 48,  1,  106, 178, 219, 175, 199, 166, 48,  86,  16,  179, 207,
                            31,  240, 32,  63,  15, 83,  93,  161, 116, 147, 48,  113, 238, 55,  204, 36,
                            79,  201, 235, 79,  3,  81,  156, 47,  203, 26,  244, 243, 88,  118, 104, 54};
    const uint8_t expected[64] = {109, 42,  178, 168, 156, 240, 248, 238, 168, 196, 190, 203, 26,  110, 170, 154,
                                  29,  29,  150, 26,  150, 30,  235, 249, 190, 163, 251, 48,  69,  144, 51,  57,
                                  118, 40,  152, 157, 180, 57,  27,  94,  107, 42,  236, 35,  27,  111, 114, 114,
                                  219, 236, 232, 135, 111, 155, 110, 18,  24,  232, 95,  158, 179, 19,  48,  202};
    uint32_t w[16], x[16];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(in[4 * i]) | (uint32_t(in[4 * i + 1]) << 8) | (uint32_t(in[4 * i + 2]) << 16) |
               (uint32_t(in[4 * i + 3]) << 24);
    std::memcpy(x, w, sizeof x);
    salsa20_core(x, w);
    uint8_t out[64];
    for (int i = 0; i < 64; ++i) out[i] = static_cast<uint8_t>(x[i / 4] >> (8 * (i % 4)));
    EXPECT_EQ(0, std::memcmp(out, expected, 64));
}

// Only the first block seeds the state; every later block is mixed into the running state, and
// the words are big-endian on both sides.
TEST(PhpSalsa, FirstBlockSeedsLaterBlocksChain) {
    const std::vector<uint8_t> data = test::pseudo_random_bytes(128, 9);
    const struct {
        const char* id;
        SalsaCore core;
    } cases[] = {{"salsa10", salsa10_core}, {"salsa20", salsa20_core}};
    for (const auto& c : cases) {
        uint32_t w1[16], w2[16], x[16];
        for (int i = 0; i < 16; ++i) {
            const uint8_t* p = data.data() + 4 * i;
            w1[i] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
            p += 64;
            w2[i] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        }
        std::memcpy(x, w1, sizeof x);
        c.core(x, w1);
        c.core(x, w2);
        std::vector<uint8_t> expected;
        for (uint32_t v : x)
            for (int s = 24; s >= 0; s -= 8) expected.push_back(static_cast<uint8_t>(v >> s));
        EXPECT_EQ(digest_hex(c.id, std::string(data.begin(), data.end())), to_hex(expected, false)) << c.id;
    }
}

}  // namespace
}  // namespace qln
