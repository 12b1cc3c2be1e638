// The Keccak-f[1600] permutation and the digest length of every sponge row. The published SHA-3,
// SHAKE and Keccak values, at the rate boundaries too, are in test_published_vectors.cpp.
#include <gtest/gtest.h>

#include <iterator>

#include "core/algorithms/keccak.h"
#include "test_helpers.h"

namespace qln {
namespace {

const char* const kIds[] = {"sha3-224",   "sha3-256",   "sha3-384",   "sha3-512",  "keccak-224",
                            "keccak-256", "keccak-384", "keccak-512", "shake-128", "shake-256"};

// The Keccak team's intermediate values for Keccak-f[1600]: the all-zero state permuted once and twice.
TEST(Keccak, PermutationOfTheZeroState) {
    uint64_t state[25] = {};
    keccak_f1600(state);
    EXPECT_EQ(state[0], 0xF1258F7940E1DDE7ull);
    EXPECT_EQ(state[1], 0x84D5CCF933C0478Aull);
    EXPECT_EQ(state[24], 0xEAF1FF7B5CECA249ull);
    keccak_f1600(state);
    EXPECT_EQ(state[0], 0x2D5C954DF96ECB3Cull);
}

TEST(Keccak, DigestLengths) {
    const size_t lengths[] = {28, 32, 48, 64, 28, 32, 48, 64, 32, 64};
    for (size_t i = 0; i < std::size(kIds); ++i)
        EXPECT_EQ(find_algorithm(kIds[i])->factory()->final().size(), lengths[i]) << kIds[i];
}

}  // namespace
}  // namespace qln
