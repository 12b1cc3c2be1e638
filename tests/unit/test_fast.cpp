// Adler-32, FNV, MurmurHash3 and xxHash: final() that leaves the object as it was, and Adler-32's
// deferred reduction. Their published values are in test_published_vectors.cpp.
#include <gtest/gtest.h>

#include <string>

#include "test_helpers.h"

namespace qln {
namespace {

const char* const kIds[] = {"adler32",     "fnv1-32", "fnv1a-32", "fnv1-64", "fnv1a-64", "murmur3-32",
                            "murmur3-128", "xxh32",   "xxh64",    "xxh3-64", "xxh3-128"};

std::string hex_in_pieces(const char* id, const std::vector<uint8_t>& data, std::initializer_list<size_t> cuts) {
    HasherPtr h = find_algorithm(id)->factory();
    size_t at = 0;
    for (size_t cut : cuts) {
        h->update(data.data() + at, cut - at);
        at = cut;
    }
    h->update(data.data() + at, data.size() - at);
    return to_hex(h->final(), false);
}

// final() works on a copy: asking twice gives the same value, and feeding on afterwards gives the
// digest of the whole input, whatever is buffered at the time of the call.
TEST(FastHashes, FinalLeavesTheObjectUnchanged) {
    const std::vector<uint8_t> data = test::pseudo_random_bytes(1100, 3);
    for (const char* id : kIds) {
        const std::string whole = hex_in_pieces(id, data, {});
        for (size_t cut : {0u, 1u, 3u, 17u, 32u, 63u, 150u, 257u, 1030u}) {
            HasherPtr h = find_algorithm(id)->factory();
            h->update(data.data(), cut);
            const std::vector<uint8_t> first = h->final();
            EXPECT_EQ(h->final(), first) << id << " after " << cut << " bytes";
            h->update(data.data() + cut, data.size() - cut);
            EXPECT_EQ(to_hex(h->final(), false), whole) << id << " after " << cut << " bytes";
        }
    }
}

// RFC 1950's sample code: reduce after every byte, so nothing can overflow.
std::string adler32_per_byte(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t x : data) {
        a = (a + x) % 65521;
        b = (b + a) % 65521;
    }
    uint32_t v = (b << 16) | a;
    return to_hex({uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}, false);
}

// All-0xFF input drives b to its largest value in each 5,552-byte run; a run one byte too long
// would overflow 32 bits before the reduction.
TEST(FastHashes, Adler32AcrossRunsMatchesPerByteReduction) {
    const std::vector<uint8_t> ones(6000, 0xFF);
    EXPECT_EQ(hex_in_pieces("adler32", ones, {}), adler32_per_byte(ones));

    const std::vector<uint8_t> big(1 << 20, 0xFF);
    const std::string expected = adler32_per_byte(big);
    EXPECT_EQ(hex_in_pieces("adler32", big, {}), expected);
    EXPECT_EQ(hex_in_pieces("adler32", big, {5551, 5552 * 2 + 1, 100000}), expected);

    const std::vector<uint8_t> noise = test::pseudo_random_bytes(20000, 9);
    EXPECT_EQ(hex_in_pieces("adler32", noise, {5552, 11104, 11105}), adler32_per_byte(noise));
}

}  // namespace
}  // namespace qln
