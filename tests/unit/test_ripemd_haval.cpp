// RIPEMD and HAVAL against published vectors, their padding boundaries and split updates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/algorithms/haval.h"
#include "core/algorithms/ripemd.h"
#include "test_helpers.h"

namespace qln {
namespace {

using test::digest_hex;

struct Vector {
    const char* id;
    const char* message;
    const char* hex;
};

const std::string kMillionA(1000000, 'a');

// RIPEMD: the authors' published test vectors (Bosselaers, "The hash function RIPEMD-160").
// HAVAL: the test output shipped with the HAVAL reference code (Zheng); the empty-input rows of the
// other ten variants were taken from PHP 8's hash().
const Vector kVectors[] = {
    {"ripemd-128", "", "cdf26213a150dc3ecb610f18f6b38b46"},
    {"ripemd-128", "abc", "c14a12199c66e4ba84636b0f69144c77"},
    {"ripemd-160", "", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
    {"ripemd-160", "abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
    {"ripemd-256", "", "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
    {"ripemd-256", "abc", "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
    {"ripemd-320", "", "22d65d5661536cdc75c1fdf5c6de7b41b9f27325ebc61e8557177d705a0ec880151c3a32a00899b8"},
    {"ripemd-320", "abc", "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d"},
    {"haval-128-3", "abc", "9e40ed883fb63e985d299b40cda2b8f2"},
    {"haval-160-3", "a", "4da08f514a7275dbc4cece4a347385983983a830"},
    {"haval-224-4", "0123456789", "bebd7816f09baeecf8903b1b9bc672d9fa428e462ba699f814841529"},
    {"haval-256-5", "abc", "976cd6254c337969e5913b158392a2921af16fca51f5601d486e0a9de01156e7"},
    {"haval-256-5", "abcdefghijklmnopqrstuvwxyz", "c9c7d8afa159fd9e965cb83ff5ee6f58aeda352c0eff005548153a61551c38ee"},
    {"haval-128-3", "", "c68f39913f901f3ddf44c707357a7d70"},
    {"haval-128-4", "", "ee6bbf4d6a46a679b3a856c88538bb98"},
    {"haval-128-5", "", "184b8482a0c050dca54b59c7f05bf5dd"},
    {"haval-160-3", "", "d353c3ae22a25401d257643836d7231a9a95f953"},
    {"haval-160-4", "", "1d33aae1be4146dbaaca0b6e70d7a11f10801525"},
    {"haval-160-5", "", "255158cfc1eed1a7be7c55ddd64d9790415b933b"},
    {"haval-192-3", "", "e9c48d7903eaf2a91c5b350151efcb175c0fc82de2289a4e"},
    {"haval-192-4", "", "4a8372945afa55c7dead800311272523ca19d42ea47b72da"},
    {"haval-192-5", "", "4839d0626f95935e17ee2fc4509387bbe2cc46cb382ffe85"},
    {"haval-224-3", "", "c5aae9d47bffcaaf84a8c6e7ccacd60a0dd1932be7b1a192b9214b6d"},
    {"haval-224-4", "", "3e56243275b3b81561750550e36fcd676ad2f5dd9e15f2e89e6ed78e"},
    {"haval-224-5", "", "4a0513c032754f5582a758d35917ac9adf3854219b39e3ac77d1837e"},
    {"haval-256-3", "", "4f6938531f0bc8991f62da7bbd6f7de3fad44562b8c6f4ebf146d5b4e46f7c17"},
    {"haval-256-4", "", "c92b2e23091e80e375dadce26982482d197b1a2521be82da819f8ca2c579b99b"},
    {"haval-256-5", "", "be417bb4dd5cfb76c7126f4f8eeb1553a449039307b1a3cd451dbfdc0fbbe330"},
};

TEST(RipemdHaval, PublishedVectors) {
    for (const Vector& v : kVectors)
        EXPECT_EQ(digest_hex(v.id, v.message), v.hex) << v.id << " of '" << v.message << "'";
}

TEST(RipemdHaval, RipemdMillionA) {
    // Bosselaers' vectors for one million 'a': many whole blocks taken straight from the caller.
    EXPECT_EQ(digest_hex("ripemd-128", kMillionA), "4a7f5723f954eba1216c9d8f6320431f");
    EXPECT_EQ(digest_hex("ripemd-160", kMillionA), "52783243c1697bdbe16d37f97f68f08325dc1528");
    EXPECT_EQ(digest_hex("ripemd-256", kMillionA), "ac953744e10e31514c150d4d8d7b677342e33399788296e43ae4850ce4f97978");
    EXPECT_EQ(digest_hex("ripemd-320", kMillionA),
              "bdee37f4371e20646b8b0d862dda16292ae36f40965e8c8509e63d1dbddecc503e2b63eb9245bb66");
}

TEST(RipemdHaval, HavalDigestsAroundTheTrailerBoundary) {
    // PHP 8 hash() of 117 and 118 'a's: one block ending against two.
    const Vector cases[] = {
        {"haval-256-3", "117", "3973ff8c2014d772f2999001c0a264543d1e1e8a968a5e32f81e37650583f639"},
        {"haval-256-3", "118", "712f49ede266ce71c1421c5c90b898d20d96ee712b2c139fc7ff1830919f44f9"},
        {"haval-192-4", "117", "e782e65f2d5775662583643eb97d797703fab1f101e1a0c0"},
        {"haval-192-4", "118", "5f6401d3845f254e3e62462bbf178ed86d5a13831d3ed900"},
        {"haval-160-5", "117", "5bf719110345cade348e23846b367dee1c0a2fff"},
        {"haval-160-5", "118", "7e02e58c80c983c143df0fa048dde7bfb64db9a9"},
    };
    for (const Vector& v : cases)
        EXPECT_EQ(digest_hex(v.id, std::string(std::stoul(v.message), 'a')), v.hex) << v.id << " of " << v.message;
}

// Every RIPEMD and HAVAL row gives the same digest whatever the update boundaries, including
// empty updates and pieces that straddle block and padding boundaries.
TEST(RipemdHaval, SplitUpdatesMatchOneUpdate) {
    const std::vector<uint8_t> data = test::pseudo_random_bytes(3 * 128 + 77, 11);
    const size_t pieces[] = {1, 7, 63, 64, 65, 127, 128, 129, 300};
    for (const AlgorithmInfo& info : algorithm_catalogue()) {
        const std::string group = info.group;
        if (group != "RIPEMD" && group != "HAVAL") continue;
        HasherPtr whole = info.factory();
        whole->update(data.data(), data.size());
        const std::vector<uint8_t> expected = whole->final();
        for (size_t piece : pieces) {
            HasherPtr h = info.factory();
            for (size_t at = 0; at < data.size(); at += piece) {
                h->update(data.data() + at, 0);
                h->update(data.data() + at, std::min(piece, data.size() - at));
            }
            EXPECT_EQ(h->final(), expected) << info.id << " in pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace qln
