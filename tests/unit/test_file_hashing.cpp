// The file hashing run: chunking, threading, HMAC jobs, read failures, cancel and progress.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "core/algorithms/hmac.h"
#include "services/file_hashing.h"
#include "test_helpers.h"

namespace qln {
namespace {

using test::memory_opener;

std::vector<const AlgorithmInfo*> rows(std::initializer_list<const char*> ids) {
    std::vector<const AlgorithmInfo*> out;
    for (const char* id : ids)
        if (const AlgorithmInfo* info = find_algorithm(id)) out.push_back(info);
    return out;
}

// Several algorithms share the chunks among threads; one fast algorithm alone reads and hashes on
// the calling thread in smaller pieces. Both give every digest at every size.
TEST(FileHashing, SizesAroundThreadingAndChunkBoundaries) {
    for (const auto& algos :
         {rows({"md5", "md4", "sha1", "sha2-256", "crc32b", "ed2k"}), rows({"xxh3-64"}), rows({"xxh64", "xxh64"})}) {
        ASSERT_FALSE(algos.empty());
        for (size_t size : {size_t(0), size_t(1), kThreadingThreshold - 1, kThreadingThreshold, kChunkSize - 1,
                            kChunkSize, kChunkSize + 1, 2 * kChunkSize + 12345}) {
            std::vector<uint8_t> data = test::pseudo_random_bytes(size, size);
            HashRequest request{u"memory", algos, "", false};
            for (size_t max_read : {SIZE_MAX, size_t(65537)}) {
                HashOutcome outcome = compute_file_hashes(request, nullptr, nullptr, memory_opener(data, 0, max_read));
                ASSERT_TRUE(outcome.ok) << size;
                ASSERT_EQ(outcome.entries.size(), algos.size());
                for (size_t i = 0; i < algos.size(); ++i) {
                    EXPECT_EQ(outcome.entries[i].id, algos[i]->id);
                    EXPECT_EQ(outcome.entries[i].digest, test::digest_of(*algos[i], data))
                        << algos[i]->id << " size " << size;
                }
            }
        }
    }
}

TEST(FileHashing, HmacJobsFollowPlainOnesAndSkipUnsupported) {
    const auto algos = rows({"crc32b", "sha2-256", "md5", "md5"});
    std::vector<uint8_t> data = test::pseudo_random_bytes(3000, 3);
    HashRequest request{u"memory", algos, "key", true};
    HashOutcome outcome = compute_file_hashes(request, nullptr, nullptr, memory_opener(data));
    ASSERT_TRUE(outcome.ok);
    std::vector<std::string> ids, names;
    for (const HashEntry& e : outcome.entries) {
        ids.push_back(e.id);
        names.push_back(e.display_name);
    }
    std::vector<std::string> expected_ids;
    for (const AlgorithmInfo* a : algos) expected_ids.push_back(a->id);
    for (const AlgorithmInfo* a : algos)
        if (hmac_block_size(a->id) != 0) expected_ids.push_back(std::string("hmac:") + a->id);
    EXPECT_EQ(ids, expected_ids);
    const AlgorithmInfo* md5 = find_algorithm("md5");
    HasherPtr h = make_hmac(*md5, "key");
    h->update(data.data(), data.size());
    EXPECT_EQ(outcome.entries.back().digest, h->final());
    EXPECT_EQ(names.back(), "HMAC-MD5");

    // The names a front end lays out before the run are the run's own, in its order.
    std::vector<std::string> planned_ids, planned_names;
    for (const ResultName& n : result_names(request)) {
        planned_ids.push_back(n.id);
        planned_names.push_back(n.display_name);
    }
    EXPECT_EQ(planned_ids, ids);
    EXPECT_EQ(planned_names, names);
    request.hmac_enabled = false;
    EXPECT_EQ(result_names(request).size(), algos.size());
}

TEST(FileHashing, HmacResultNamesBothWays) {
    const AlgorithmInfo* sha = find_algorithm("sha2-256");
    const ResultName name = hmac_result_name(*sha);
    EXPECT_EQ(name.id, "hmac:sha2-256");
    EXPECT_EQ(name.display_name, "HMAC-SHA2 256");
    const std::pair<const char*, const char*> ids[] = {
        // clang-format off
        {"hmac:sha2-256", "sha2-256"}, {"sha2-256", "sha2-256"}, {"hmac:", ""},
        {"hmac", "hmac"},              {"HMAC:md5", "HMAC:md5"}, {"", ""},
        // clang-format on
    };
    for (const auto& [id, algorithm] : ids) {
        EXPECT_EQ(result_algorithm(id), algorithm) << id;
        EXPECT_EQ(is_hmac_result(id), std::string_view(id) != algorithm) << id;
    }
}

TEST(FileHashing, ReadFailureInTheMiddleGivesNoDigest) {
    std::vector<uint8_t> data = test::pseudo_random_bytes(3 * kChunkSize + 10, 1);
    // The third read call fails: a chunk in the middle, or a piece of one for a lone fast algorithm.
    for (const auto& algos : {rows({"md5", "sha1"}), rows({"xxh64"})}) {
        HashRequest request{u"memory", algos, "", false};
        HashOutcome outcome = compute_file_hashes(request, nullptr, nullptr, memory_opener(data, 3));
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.entries.empty());
        EXPECT_EQ(outcome.error_text, system_error_text(5));
    }
}

TEST(FileHashing, CancelDuringFirstChunk) {
    std::vector<uint8_t> data = test::pseudo_random_bytes(3 * kChunkSize, 2);
    for (const auto& algos : {rows({"md5", "sha1"}), rows({"xxh3-128"})}) {
        HashRequest request{u"memory", algos, "", false};
        auto cancel = std::make_shared<std::atomic<bool>>(true);
        HashOutcome outcome = compute_file_hashes(request, nullptr, cancel, memory_opener(data));
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.error_text.empty());
        EXPECT_TRUE(outcome.entries.empty());
    }
}

TEST(FileHashing, ProgressStartsAtFirstChunkAndEndsAtSize) {
    std::vector<uint8_t> data = test::pseudo_random_bytes(3 * kChunkSize + 1, 4);
    HashRequest request{u"memory", rows({"md5"}), "", false};
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    auto progress = [&calls](uint64_t done, uint64_t size) { calls.emplace_back(done, size); };
    ASSERT_TRUE(compute_file_hashes(request, progress, nullptr, memory_opener(data)).ok);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), std::make_pair(uint64_t(kChunkSize), uint64_t(data.size())));
    EXPECT_EQ(calls.back(), std::make_pair(uint64_t(data.size()), uint64_t(data.size())));
}

// Starting a helper thread may fail when the system runs out of threads. The run then hashes with
// the helpers it has (none at all when the first start fails) and still gives every digest; the
// helpers already started are not left waiting for the ones that never came.
TEST(FileHashing, HelperThreadThatCannotBeStarted) {
    const auto algos = rows({"md5", "sha1", "sha2-256", "sha2-512", "crc32b", "blake3", "md4"});
    std::vector<uint8_t> data = test::pseudo_random_bytes(2 * kChunkSize + 999, 6);
    struct Case {
        unsigned processors;
        int fail_at;  // the start call that throws
    } cases[] = {{2, 1}, {5, 1}, {5, 2}, {5, 4}, {8, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.processors << " processors, start " << c.fail_at << " fails");
        int calls = 0;
        ThreadStarter starter{
            [&](std::function<void()> body) {
                if (++calls == c.fail_at)
                    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                return std::thread(std::move(body));
            },
            c.processors};
        HashOutcome outcome = compute_file_hashes(HashRequest{u"memory", algos, "", false}, nullptr, nullptr,
                                                  memory_opener(data), starter);
        ASSERT_TRUE(outcome.ok);
        EXPECT_EQ(calls, c.fail_at);  // no further attempt after the first failure
        for (size_t i = 0; i < algos.size(); ++i)
            EXPECT_EQ(outcome.entries[i].digest, test::digest_of(*algos[i], data)) << algos[i]->id;
    }
}

TEST(FileHashing, RealFilesAndFailures) {
    namespace fs = std::filesystem;
    const test::TempFolder folder;
    const fs::path& dir = folder.path();
    fs::path file = dir / "data.bin";
    std::vector<uint8_t> data = test::pseudo_random_bytes(kThreadingThreshold + 77, 5);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());

    HashRequest request{file.u16string(), rows({"md5", "sha1", "crc32b"}), "", false};
    HashOutcome outcome = compute_file_hashes(request);
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.entries[0].digest, test::digest_of(*request.algorithms[0], data));

    for (fs::path bad : {dir / "missing.bin", dir}) {
        request.path = bad.u16string();
        outcome = compute_file_hashes(request);
        EXPECT_FALSE(outcome.ok) << bad;
        EXPECT_FALSE(outcome.error_text.empty()) << bad;
        EXPECT_TRUE(outcome.entries.empty());
    }
}

}  // namespace
}  // namespace qln
