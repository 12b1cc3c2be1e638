// The file hashing run: chunking, threading, HMAC jobs, read failures, cancel and progress.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "core/algorithms/hmac.h"
#include "services/file_hashing.h"
#include "services/parallel_reads.h"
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

// The regions of a large file are parts of the tree: in order from the start, each a power-of-two
// number of chunks at a multiple of its length, together all of the file but its last chunk.
TEST(FileHashing, RegionsAreThePartsOfTheTree) {
    for (uint64_t size : {uint64_t(0), uint64_t(1), uint64_t(1024), uint64_t(1025), kRegionsFrom - 1, kRegionsFrom,
                          kRegionsFrom + 1, kRegionsFrom + 1025, uint64_t(1) << 31, (uint64_t(1) << 40) + 12345}) {
        for (size_t threads : {1, 2, 3, 15, 64}) {
            SCOPED_TRACE(testing::Message() << size << " bytes, " << threads << " threads");
            const std::vector<Region> regions = plan_regions(size, 1024, threads);
            uint64_t at = 0;
            for (const Region& r : regions) {
                ASSERT_EQ(r.offset, at);
                ASSERT_TRUE(std::has_single_bit(r.length));
                ASSERT_GE(r.length, 1024u);
                ASSERT_LE(r.length, kLargestRegion);
                ASSERT_EQ(r.offset % r.length, 0u);
                at += r.length;
            }
            EXPECT_EQ(at, size == 0 ? 0 : (size - 1) / 1024 * 1024);
            // A large file gives every thread several regions.
            if (size >= uint64_t(threads) * 8 * kLargestRegion) {
                EXPECT_GE(regions.size(), 8 * threads);
            }
        }
    }
}

// BLAKE3 alone over a large file that can be read at an offset is hashed region by region on the
// processors: every digest is the file's at sizes around the region and chunk boundaries, whatever
// the number of threads, however short the reads and when helpers cannot be started. Progress is
// told on the calling thread and ends at the size.
TEST(FileHashing, OneTreeHashByRegions) {
    const AlgorithmInfo* blake3 = find_algorithm("blake3");
    const std::vector<uint8_t> all = test::pseudo_random_bytes(5 * kLargestRegion + 12345, 32);
    for (size_t size : {size_t(kRegionsFrom - 1), size_t(kRegionsFrom), size_t(kRegionsFrom + 1),
                        size_t(kRegionsFrom + 1024), size_t(kRegionsFrom + 1025), all.size()}) {
        const std::vector<uint8_t> data(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(size));
        const std::vector<uint8_t> expected = test::digest_of(*blake3, data);
        struct Case {
            unsigned processors;
            size_t max_read;
            int fail_start;  // the helper start that throws, 0 for none
        } cases[] = {{2, SIZE_MAX, 0}, {3, 100000, 0}, {15, SIZE_MAX, 0}, {15, 65537, 0}, {6, SIZE_MAX, 3}};
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << size << " bytes, " << c.processors << " processors, reads of "
                                            << c.max_read << ", start " << c.fail_start << " fails");
            int starts = 0;
            ThreadStarter starter{
                [&](std::function<void()> body) {
                    if (++starts == c.fail_start)
                        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                    return std::thread(std::move(body));
                },
                c.processors};
            const std::thread::id caller = std::this_thread::get_id();
            uint64_t last_done = 0;
            bool elsewhere = false;
            auto progress = [&](uint64_t done, uint64_t) {
                elsewhere = elsewhere || std::this_thread::get_id() != caller;
                last_done = done;
            };
            HashOutcome outcome = compute_file_hashes(HashRequest{u"memory", {blake3}, "", false}, progress, nullptr,
                                                      memory_opener(data, 0, c.max_read, true), starter);
            ASSERT_TRUE(outcome.ok);
            EXPECT_EQ(outcome.entries.front().digest, expected);
            EXPECT_EQ(last_done, size);
            EXPECT_FALSE(elsewhere);
        }
    }
}

// A read that fails, a file cut short and a cancel end a run by regions as they end any other.
TEST(FileHashing, RegionRunThatFails) {
    const AlgorithmInfo* blake3 = find_algorithm("blake3");
    const std::vector<uint8_t> data = test::pseudo_random_bytes(3 * kLargestRegion + 999, 33);
    const ThreadStarter starter{nullptr, 4};
    HashRequest request{u"memory", {blake3}, "", false};
    for (int fail_at : {1, 2, 7, 40}) {
        HashOutcome outcome =
            compute_file_hashes(request, nullptr, nullptr, memory_opener(data, fail_at, SIZE_MAX, true), starter);
        EXPECT_FALSE(outcome.ok) << fail_at;
        EXPECT_EQ(outcome.error_text, system_error_text(5)) << fail_at;
        EXPECT_TRUE(outcome.entries.empty());
    }
    // The file ends before the size it had at opening: it was cut while it was read.
    const std::vector<uint8_t> cut(data.begin(), data.begin() + 2 * kLargestRegion);
    FileOpener shorter = [&](const std::u16string&, uint32_t&) -> std::unique_ptr<InputFile> {
        auto file = std::make_unique<test::FakeFile>(cut);
        file->readable_at_offsets().telling_size(3 * kLargestRegion + 999);
        return file;
    };
    HashOutcome outcome = compute_file_hashes(request, nullptr, nullptr, shorter, starter);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error_text, kChangedWhileRead);

    auto cancel = std::make_shared<std::atomic<bool>>(true);
    outcome = compute_file_hashes(request, nullptr, cancel, memory_opener(data, 0, SIZE_MAX, true), starter);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.error_text.empty());
    EXPECT_TRUE(outcome.entries.empty());
}

// One fast algorithm over a large file that can be read at an offset is hashed on the calling thread
// while helpers read the next pieces: every digest is the file's at sizes around the pieces and
// the ring of them, whatever the number of readers, however short the reads, when a helper cannot
// be started, and when a read fails or the run is cancelled.
TEST(FileHashing, OneAlgorithmReadAhead) {
    const size_t piece = kRegionPiece;
    const std::vector<uint8_t> all = test::pseudo_random_bytes(3 * kAheadSlots * piece + 12345, 34);
    for (const auto& algos : {rows({"xxh32"}), rows({"xxh3-64"}), rows({"crc32c"})}) {
        for (size_t size : {size_t(kThreadingThreshold), 5 * piece - 1, 5 * piece, 5 * piece + 1, all.size()}) {
            const std::vector<uint8_t> data(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(size));
            const std::vector<uint8_t> expected = test::digest_of(*algos.front(), data);
            struct Case {
                unsigned processors;
                size_t max_read;
                int fail_start;  // the helper start that throws, 0 for none
            } cases[] = {{2, SIZE_MAX, 0}, {3, 100000, 0}, {15, SIZE_MAX, 0}, {5, 65537, 0}, {4, SIZE_MAX, 2}};
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << algos.front()->id << ", " << size << " bytes, " << c.processors
                             << " processors, reads of " << c.max_read << ", start " << c.fail_start << " fails");
                int starts = 0;
                ThreadStarter starter{
                    [&](std::function<void()> body) {
                        if (++starts == c.fail_start)
                            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                        return std::thread(std::move(body));
                    },
                    c.processors};
                uint64_t last_done = 0;
                HashOutcome outcome = compute_file_hashes(
                    HashRequest{u"memory", algos, "", false}, [&](uint64_t done, uint64_t) { last_done = done; },
                    nullptr, memory_opener(data, 0, c.max_read, true), starter);
                ASSERT_TRUE(outcome.ok);
                EXPECT_EQ(outcome.entries.front().digest, expected);
                EXPECT_EQ(last_done, size);
            }
        }
    }
    const ThreadStarter starter{nullptr, 4};
    // Readers go at most a ring ahead: of the 13 pieces, reads 1 to 5 are all within the file.
    for (int fail_at : {1, 2, 3, 5}) {
        HashOutcome outcome = compute_file_hashes(HashRequest{u"memory", rows({"crc32b"}), "", false}, nullptr, nullptr,
                                                  memory_opener(all, fail_at, SIZE_MAX, true), starter);
        EXPECT_FALSE(outcome.ok) << fail_at;
        EXPECT_EQ(outcome.error_text, system_error_text(5)) << fail_at;
    }
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    HashOutcome outcome = compute_file_hashes(HashRequest{u"memory", rows({"crc32b"}), "", false}, nullptr, cancel,
                                              memory_opener(all, 0, SIZE_MAX, true), starter);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.error_text.empty());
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
