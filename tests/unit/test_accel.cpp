// Accelerated paths: the CPU probe and its limit, and every algorithm on every path the machine can
// run giving the same digests as the portable code, on many lengths and split feedings. The
// published vectors run on every path too (test_published_vectors.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cpu_features.h"
#include "test_helpers.h"

namespace qln {
namespace {

using test::paths_to_test;
using test::pseudo_random_bytes;

class AccelPaths : public testing::Test {
protected:
    void TearDown() override { limit_cpu_features(kCpuAllFeatures); }
};

// Lengths around every block, chunk and folding boundary the kernels have (16, 64, 128 and 256
// bytes, 1 KiB BLAKE3 chunks and their subtrees of up to 256 chunks), plus odd ones.
const size_t kLengths[] = {0,    1,    15,   16,   17,   55,   56,   63,   64,    65,    111,   112,   127,
                           128,  129,  191,  255,  256,  257,  319,  320,  1000,  1023,  1024,  1025,  2047,
                           2048, 2049, 3072, 4096, 4097, 8191, 8192, 9216, 16385, 33793, 65536, 65537, 131071};
constexpr size_t kLongLength = 262144 + 3 * 1024 + 77;  // a full 256-chunk subtree and a tail

std::string hex_in_pieces(const AlgorithmInfo& info, const std::vector<uint8_t>& data, size_t length,
                          const std::vector<size_t>& pieces) {
    return to_hex(test::digest_in_pieces(info, data.data(), length, pieces), false);
}

TEST_F(AccelPaths, LimitNarrowsTheProbedFeatures) {
    const uint32_t detected = detected_cpu_features();
    EXPECT_EQ(detected & ~kCpuAllFeatures, 0u);
    limit_cpu_features(0);
    EXPECT_EQ(cpu_features(), 0u);
    limit_cpu_features(kCpuSse42 | kCpuAvx2);
    EXPECT_EQ(cpu_features(), detected & (kCpuSse42 | kCpuAvx2));
    limit_cpu_features(kCpuAllFeatures);
    EXPECT_EQ(cpu_features(), detected);
    EXPECT_EQ(cpu_feature_names(0), "none");
    EXPECT_EQ(cpu_feature_names(kCpuSse42 | kCpuAvx512), "sse4.2,avx512");
}

TEST_F(AccelPaths, EveryAlgorithmMatchesThePortablePath) {
    const std::vector<uint8_t> data = pseudo_random_bytes(kLongLength, 2024);
    const std::vector<uint32_t> paths = paths_to_test();
    // Pieces that cross block and chunk boundaries at odd places, with an empty update among them.
    const std::vector<size_t> uneven = {1, 0, 63, 1025, 7, 300, 70000, 16};
    for (const AlgorithmInfo& info : algorithm_catalogue()) {
        limit_cpu_features(0);
        std::vector<std::string> expected;
        for (size_t n : kLengths) expected.push_back(hex_in_pieces(info, data, n, {n + 1}));
        const std::string expected_long = hex_in_pieces(info, data, kLongLength, {kLongLength});
        for (size_t p = 1; p < paths.size(); ++p) {
            limit_cpu_features(paths[p]);
            const std::string where = std::string(info.id) + " on " + cpu_feature_names(paths[p]);
            for (size_t i = 0; i < std::size(kLengths); ++i)
                ASSERT_EQ(hex_in_pieces(info, data, kLengths[i], {kLengths[i] + 1}), expected[i])
                    << where << ", " << kLengths[i] << " bytes";
            ASSERT_EQ(hex_in_pieces(info, data, kLongLength, {kLongLength}), expected_long) << where;
            ASSERT_EQ(hex_in_pieces(info, data, kLongLength, uneven), expected_long) << where << ", split";
            // Whole chunks in each update, so that a message goes on after its open chunk was whole.
            ASSERT_EQ(hex_in_pieces(info, data, kLongLength, {4096, 2048, 1024, 9216}), expected_long)
                << where << ", split at chunks";
        }
    }
}

}  // namespace
}  // namespace qln
