// SHA-1, SHA-2 and SM3 at every length across the padding boundaries, the SHA-512/t initial values,
// and first use from many threads. Their published vectors are in test_published_vectors.cpp.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "core/algorithms/sha.h"
#include "test_helpers.h"

namespace qln {
namespace {

using test::digest_hex;

// Every length from 0 to 300 bytes crosses the padding boundaries of both block sizes (55/56/64
// and 111/112/128). The digests of all 301 prefixes of a fixed pattern are hashed again, and the
// result is compared with Python's hashlib computing the same: H(H(p[:0]) || ... || H(p[:300])).
TEST(ShaFamily, EveryLengthAcrossThePaddingBoundaries) {
    const struct {
        const char* id;
        const char* hex;
    } expected[] = {
        {"sha1", "ed96bfdd84b07619e4bc5c2da8c68363721252c1"},
        {"sha2-224", "33bb39285fd72be481afebb0853396b1e32b3d3d5fa4e1d65665267e"},
        {"sha2-256", "78f25692e2f4dd74482ac3dcf4f505a7c278fa279588b764b99a497144bcd49c"},
        {"sha2-384",
         "ee5687497e0097f58b34f928dabee44e7963886c5b13a2ff1709df57be7bb56b2144b2519cf293aefe6ead490dfea857"},
        {"sha2-512",
         "4d453e114ab3806337606be8f53c6e5956d81a16bf152b21ad7a38b1933cdec9"
         "126d3cc7237f765ab8d7e3609dacd7cf18dd69798caa1ab8832b7951d0507a8b"},
        {"sha2-512-224", "4666015848a615c5248c85dd02a1b5c30fc6f09cd56488b72eaeb8f5"},
        {"sha2-512-256", "c311ea65c2387d4d2afadc14b7f09297aa67c95f3aa7fe4776ddb0e7ded3a74a"},
        {"sm3", "6092b022c2b999772641c57cbc8ea6f05bbfd1ef98043eb65b4101f710f46c84"},
    };
    std::string pattern;
    for (int i = 0; i < 300; ++i) pattern.push_back(static_cast<char>((i * 31 + 7) & 0xff));
    for (const auto& v : expected) {
        const AlgorithmInfo* info = find_algorithm(v.id);
        ASSERT_NE(info, nullptr) << v.id;
        std::string digests;
        for (size_t n = 0; n <= pattern.size(); ++n) {
            HasherPtr h = info->factory();
            h->update(reinterpret_cast<const uint8_t*>(pattern.data()), n);
            std::vector<uint8_t> d = h->final();
            digests.append(d.begin(), d.end());
        }
        EXPECT_EQ(digest_hex(v.id, digests), v.hex) << v.id;
    }
}

// FIPS 180-4 section 5.3.6.1 and 5.3.6.2.
const Sha512::Words kFips512_224Iv = {0x8C3D37C819544DA2ull, 0x73E1996689DCD4D6ull, 0x1DFAB7AE32FF9C82ull,
                                      0x679DD514582F9FCFull, 0x0F6D2B697BD44DA8ull, 0x77E36F7304C48942ull,
                                      0x3F9D85A86A1D36C8ull, 0x1112E6AD91D692A1ull};
const Sha512::Words kFips512_256Iv = {0x22312194FC2BF72Cull, 0x9F555FA3C84C64C2ull, 0x2393B86B6F53B151ull,
                                      0x963877195940EABDull, 0x96283EE2A88EFFE3ull, 0xBE5E1E2553863992ull,
                                      0x2B0199FC2C85B8AAull, 0x0EB72DDC81C52CA2ull};

TEST(ShaFamily, Sha512tInitialValuesAreGenerated) {
    EXPECT_EQ(sha512t_iv("SHA-512/224"), kFips512_224Iv);
    EXPECT_EQ(sha512t_iv("SHA-512/256"), kFips512_256Iv);
    EXPECT_EQ(sha512_224_iv(), kFips512_224Iv);
    EXPECT_EQ(sha512_256_iv(), kFips512_256Iv);
}

TEST(ShaFamily, ConcurrentCreationSharesOneInitialValue) {
    constexpr int kThreads = 8;
    const std::vector<uint8_t> data = test::pseudo_random_bytes(3000, 5);
    std::vector<std::vector<std::string>> results(kThreads);
    std::vector<const Sha512::Words*> iv224(kThreads), iv256(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            // The SHA-512/t rows first, so their first creation races between the threads.
            for (const char* id : {"sha2-512-224", "sha2-512-256", "sha1", "sha2-256", "sha2-512", "sm3"}) {
                HasherPtr h = find_algorithm(id)->factory();
                h->update(data.data(), data.size());
                results[t].push_back(to_hex(h->final(), false));
            }
            iv224[t] = &sha512_224_iv();
            iv256[t] = &sha512_256_iv();
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(results[t], results[0]) << "thread " << t;
        EXPECT_EQ(iv224[t], iv224[0]);
        EXPECT_EQ(iv256[t], iv256[0]);
    }
    EXPECT_EQ(*iv224[0], kFips512_224Iv);
    EXPECT_EQ(*iv256[0], kFips512_256Iv);
}

}  // namespace
}  // namespace qln
