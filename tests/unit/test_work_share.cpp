// Sharing one long update among threads: the work share itself, and BLAKE3 giving the same digest
// with helping threads as on the calling thread alone, on every path of this machine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/algorithms/blake3.h"
#include "core/catalogue.h"
#include "core/cpu_features.h"
#include "core/work_share.h"
#include "test_helpers.h"

namespace qln {
namespace {

// A thread that keeps offering help until it is stopped.
class Helper {
public:
    explicit Helper(WorkShare& work)
        : thread_([this, &work] {
              while (!stop_.load()) work.help();
          }) {}
    ~Helper() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(WorkShare, HelpersRunPiecesAlongsideTheCaller) {
    WorkShare work;
    work.help();  // nothing published: returns at once
    Helper helper(work);
    // Each piece waits (for a while) until the other has started too, which happens only when a
    // second thread runs one of them.
    std::atomic<int> started{0};
    std::atomic<int> ran{0};
    bool together = true;
    std::vector<std::thread::id> runners(2);
    work.run(2, [&](size_t i) {
        runners[i] = std::this_thread::get_id();
        ++started;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (started.load() < 2)
            if (std::chrono::steady_clock::now() > give_up) {
                together = false;
                break;
            }
        ++ran;
    });
    EXPECT_TRUE(together);
    EXPECT_EQ(ran.load(), 2);
    EXPECT_NE(runners[0], runners[1]);

    // Many small pieces: each runs exactly once, whoever takes it.
    std::vector<std::atomic<int>> counts(1000);
    for (int round = 0; round < 20; ++round) work.run(counts.size(), [&](size_t i) { ++counts[i]; });
    for (const auto& c : counts) EXPECT_EQ(c.load(), 20);
}

class Blake3Shared : public testing::Test {
protected:
    void TearDown() override { limit_cpu_features(kCpuAllFeatures); }
};

std::string blake3_hex(const std::vector<uint8_t>& data, size_t length, size_t piece, WorkShare* work) {
    Blake3 h;
    if (work) h.share_work(work);
    for (size_t at = 0; at < length;) {
        const size_t n = piece < length - at ? piece : length - at;
        h.update(data.data() + at, n);
        at += n;
    }
    return to_hex(h.final(), false);
}

TEST_F(Blake3Shared, SameDigestAsOneThreadAroundChunkSubtreeAndBufferBoundaries) {
    constexpr size_t kMiB = 1 << 20;
    // Around a 1 KiB chunk, a 256 KiB subtree, the 2 MiB read buffer, and past the 8 MiB that one
    // plan of subtrees covers, ending mid-chunk.
    // clang-format off
    const size_t lengths[] = {0,           1,           1023,        1024,         1025,
                              2048,        256 * 1024 - 1, 256 * 1024, 256 * 1024 + 1, 2 * kMiB - 1,
                              2 * kMiB,    2 * kMiB + 1, 2 * kMiB + 1024, 9 * kMiB + 777};
    // clang-format on
    // Updates of the whole message, of the read buffer's size as a file run feeds them, and of an
    // odd size that leaves every update off a chunk boundary.
    const size_t pieces[] = {SIZE_MAX, 2 * kMiB, 3 * kMiB + 1025};
    const std::vector<uint8_t> data = test::pseudo_random_bytes(9 * kMiB + 777, 3);
    WorkShare work;
    Helper helper(work);
    for (uint32_t path : test::paths_to_test()) {
        limit_cpu_features(path);
        for (size_t length : lengths) {
            const std::string expected = blake3_hex(data, length, SIZE_MAX, nullptr);
            for (size_t piece : pieces)
                EXPECT_EQ(blake3_hex(data, length, piece, &work), expected)
                    << "length " << length << ", updates of " << piece << ", on " << cpu_feature_names(path);
        }
    }
    limit_cpu_features(kCpuAllFeatures);
    // And the shared path against b3sum on the same bytes (the pattern i % 251 of the
    // published vectors, 3 MiB + 5 long).
    std::vector<uint8_t> pattern(3 * kMiB + 5);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i % 251);
    EXPECT_EQ(blake3_hex(pattern, pattern.size(), 2 * kMiB, &work),
              "a7bb55bed0c04f58879d1fc1cafb27e14e931f4411fe63baf5b2d5a60357bffb");
}

}  // namespace
}  // namespace qln
