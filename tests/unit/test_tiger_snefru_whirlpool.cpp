// The shorter Tigers as prefixes of Tiger/192, and Whirlpool's tables against the reference. The
// published Tiger, Snefru and Whirlpool values, around the length field too, are in
// test_published_vectors.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/algorithms/whirlpool.h"
#include "test_helpers.h"

namespace qln {
namespace {

std::string hex_of(const std::string& id, const std::vector<uint8_t>& data) {
    return to_hex(test::digest_of(*find_algorithm(id), data), false);
}

TEST(TigerSnefruWhirlpool, ShortTigersArePrefixesOfTiger192WithTheSamePasses) {
    const std::vector<uint8_t> data = test::pseudo_random_bytes(777, 3);
    for (const std::string passes : {"3", "4"}) {
        const std::string full = hex_of("tiger-192-" + passes, data);
        EXPECT_EQ(full.size(), 48u);
        EXPECT_EQ(hex_of("tiger-128-" + passes, data), full.substr(0, 32));
        EXPECT_EQ(hex_of("tiger-160-" + passes, data), full.substr(0, 40));
    }
}

TEST(TigerSnefruWhirlpool, WhirlpoolTablesMatchTheReference) {
    // First entries of C0 and the first round constant as printed in the reference implementation.
    const WhirlpoolTables& t = whirlpool_tables();
    EXPECT_EQ(&t, &whirlpool_tables()) << "built once per process";
    EXPECT_EQ(t.c[0][0x00], 0x18186018c07830d8ull);
    EXPECT_EQ(t.c[0][0x01], 0x23238c2305af4626ull);
    EXPECT_EQ(t.c[0][0xFF], 0x8686228644a411c2ull);
    EXPECT_EQ(t.c[1][0x00], 0xd818186018c07830ull);
    EXPECT_EQ(t.c[7][0x00], 0x186018c07830d818ull);
    EXPECT_EQ(t.rc[1], 0x1823c6e887b8014full);
    EXPECT_EQ(t.rc[10], 0xca2dbf07ad5a8333ull);
}

}  // namespace
}  // namespace qln
