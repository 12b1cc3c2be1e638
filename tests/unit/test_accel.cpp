// Accelerated paths: the CPU probe and its limit, the kernel table that picks each family's path,
// and every algorithm on every path the machine can run giving the same digests as the portable
// code, on many lengths and split feedings. The
// published vectors run on every path too (test_published_vectors.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/algorithms/kernels.h"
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

// Which kernel each family runs for a set of features, whatever this processor has: the first of
// its rows whose needs the set includes, most capable first, and the portable code without one.
TEST(KernelTable, EachFamilyRunsItsFirstKernelTheFeaturesAllow) {
    if (kernel_rows().empty()) GTEST_SKIP() << "a build without the accelerated kernels";
    using F = KernelFamily;
    const uint32_t sha = kCpuSha | kCpuSse41 | kCpuSsse3, pclmul = kCpuPclmul | kCpuSse41 | kCpuSsse3;
    struct Case {
        uint32_t features;
        std::vector<std::pair<F, const char*>> paths;  // families not named run their portable code
    };
    const Case cases[] = {
        {0, {}},
        {kCpuSse2, {{F::xxh3, "sse2"}}},
        {kCpuSse2 | kCpuSse42, {{F::crc32c, "sse4.2"}, {F::xxh3, "sse2"}}},
        {sha, {{F::sha1, "sha"}, {F::sha256, "sha"}, {F::sm3, "ssse3"}}},
        {kCpuSsse3, {{F::sm3, "ssse3"}}},
        {kCpuSha | kCpuSse41, {}},  // the SHA kernels also need SSSE3
        {pclmul, {{F::sm3, "ssse3"}, {F::crc_fold, "pclmul"}}},
        {kCpuAvx2, {{F::blake3, "avx2"}, {F::blake3_short, "avx2"}, {F::xxh3, "avx2"}}},
        {kCpuAvx2 | kCpuBmi2, {{F::sha512, "avx2"}, {F::blake3, "avx2"}, {F::blake3_short, "avx2"}, {F::xxh3, "avx2"}}},
        {kCpuAvx512 | kCpuBmi2,
         {{F::sha512, "avx512"}, {F::sm3, "avx512"}, {F::blake3, "avx512"}, {F::xxh3, "avx512"}}},
        {kCpuAllFeatures,
         {{F::sha1, "sha"},
          {F::sha256, "sha"},
          {F::sha512, "avx512"},
          {F::sm3, "avx512"},
          {F::crc_fold, "pclmul"},
          {F::crc32c, "sse4.2"},
          {F::blake3, "avx512"},
          {F::blake3_short, "avx2"},
          {F::xxh3, "avx512"}}},
    };
    for (const Case& c : cases) {
        for (size_t f = 0; f < kKernelFamilies; ++f) {
            const auto family = static_cast<F>(f);
            std::string want = "portable";
            for (const auto& [named, path] : c.paths)
                if (named == family) want = path;
            EXPECT_EQ(kernel_path(family, c.features), want)
                << kernel_family_name(family) << " with " << cpu_feature_names(c.features);
        }
    }
    // The entry points follow the same choice.
    const KernelSet none = kernels_for(0), all = kernels_for(kCpuAllFeatures);
    EXPECT_TRUE(!none.sha1 && !none.sha256 && !none.sha512 && !none.sm3 && !none.crc_fold && !none.crc32c &&
                !none.blake3 && !none.blake3_short && !none.xxh3);
    EXPECT_TRUE(all.sha1 && all.sha256 && all.sha512 && all.sm3 && all.crc_fold && all.crc32c && all.blake3 &&
                all.blake3_short && all.xxh3);
    EXPECT_EQ(all.blake3_lanes, 16u);
    EXPECT_EQ(all.blake3_short_lanes, 8u);
    EXPECT_EQ(kernels_for(kCpuAvx2).blake3_lanes, 8u);
}

// Every row is reachable: a set of exactly what it needs chooses it, so no row above it in its
// family needs less (which would leave it dead), and the unit tests run each one the machine has.
TEST_F(AccelPaths, EveryKernelRowIsChosenByItsOwnNeedsAndTested) {
    const std::vector<uint32_t> paths = paths_to_test();
    for (const KernelRow& row : kernel_rows()) {
        EXPECT_STREQ(kernel_path(row.family, row.needs), row.path) << kernel_family_name(row.family);
        if ((detected_cpu_features() & row.needs) != row.needs) continue;
        EXPECT_TRUE(std::any_of(paths.begin(), paths.end(),
                                [&](uint32_t p) { return std::string_view(kernel_path(row.family, p)) == row.path; }))
            << kernel_family_name(row.family) << " " << row.path << " is never tested";
    }
}

// What runs follows the limit the tests set, and what qln --version says is what runs.
TEST_F(AccelPaths, KernelsFollowTheLimitAndTheReportSaysWhatRuns) {
    limit_cpu_features(0);
    EXPECT_EQ(kernels().features, 0u);
    EXPECT_EQ(kernels().sha256, nullptr);
    const std::string none = kernel_report();
    EXPECT_EQ(std::count(none.begin(), none.end(), '\n'), static_cast<long>(kKernelFamilies));
    EXPECT_NE(none.find("SHA-256 kernel: portable\n"), std::string::npos) << none;
    EXPECT_EQ(none.find(": sha"), std::string::npos) << none;
    limit_cpu_features(kCpuAllFeatures);
    EXPECT_EQ(kernels().features, cpu_features());
    const std::string all = kernel_report();
    for (size_t f = 0; f < kKernelFamilies; ++f) {
        const auto family = static_cast<KernelFamily>(f);
        const std::string line =
            std::string(kernel_family_name(family)) + " kernel: " + kernel_path(family, cpu_features()) + "\n";
        EXPECT_NE(all.find(line), std::string::npos) << line;
    }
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

// A tree hash's parts, hashed apart and joined in order before the message's last unit, give the
// digest of the whole message on every path: parts of one unit up to several 256-chunk subtrees, each
// fed its units in groups of any size, and after them a tail of any length.
TEST_F(AccelPaths, TreePartsJoinToTheWholeMessage) {
    const std::vector<uint8_t> data = pseudo_random_bytes(4 * 262144 + 5 * 1024 + 77, 7);
    for (const AlgorithmInfo& info : algorithm_catalogue()) {
        if (info.factory()->tree() == nullptr) continue;
        const uint64_t unit = info.factory()->tree()->tree_unit();
        for (uint32_t path : paths_to_test()) {
            limit_cpu_features(path);
            for (uint64_t part : {unit, 4 * unit, 256 * unit, 512 * unit}) {
                for (uint64_t feed : {unit, 3 * unit, 256 * unit}) {
                    for (size_t length : {unit + 1, 2 * unit, 2 * unit + 1, 2 * part + 1, data.size()}) {
                        SCOPED_TRACE(testing::Message() << info.id << " on " << cpu_feature_names(path) << ", parts of "
                                                        << part << ", fed " << feed << ", " << length << " bytes");
                        HasherPtr whole = info.factory();
                        TreeHashing& tree = *whole->tree();
                        const uint64_t last = (length - 1) / unit * unit;
                        uint64_t at = 0;
                        // Parts of one size, then each smaller size once, as far as they fit.
                        for (uint64_t p = part; p >= unit; p /= 2) {
                            while (last - at >= p && (p == part || at % (2 * p) == 0)) {
                                std::unique_ptr<TreePart> piece = tree.part(at, p);
                                for (uint64_t f = 0; f < p; f += feed)
                                    piece->update(&data[at + f], std::min(feed, p - f));
                                tree.append_part(*piece);
                                at += p;
                            }
                        }
                        whole->update(&data[at], length - at);
                        const std::vector<uint8_t> expected(data.begin(),
                                                            data.begin() + static_cast<std::ptrdiff_t>(length));
                        ASSERT_EQ(to_hex(whole->final(), false), to_hex(test::digest_of(info, expected), false));
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace qln
