// Many files in one run: the same outcomes whatever the number of workers, in order, with errors,
// files that need no hashing, large files run alone, cancel and workers that cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "services/batch_hashing.h"
#include "test_helpers.h"

namespace qln {
namespace {

using test::FakeFile;

// A set of named in-memory files; a name it does not hold fails to open with error 2.
struct FakeFiles {
    struct File {
        std::vector<uint8_t> data;
        int fail_at_read = 0;
        size_t max_read = SIZE_MAX;
    };
    std::map<std::u16string, File> files;

    FileOpener opener() const {
        return [this](const std::u16string& path, uint32_t& error) -> std::unique_ptr<InputFile> {
            auto found = files.find(path);
            if (found == files.end()) {
                error = 2;
                return nullptr;
            }
            return std::make_unique<FakeFile>(found->second.data, found->second.fail_at_read, found->second.max_read);
        };
    }
};

constexpr uint64_t kAlone = 140000;  // the large-file line for these tests, to keep the fixtures small

std::u16string name_of(size_t i) { return u"f" + utf8_to_utf16(std::to_string(i)); }

// Fixture files of every kind, repeated `rounds` times: sizes around the worker buffer and the
// large-file line, short reads, failed reads, a missing file; an empty path needs no hashing.
std::vector<std::u16string> mixed_files(FakeFiles& fs, size_t rounds) {
    struct Kind {
        size_t size;
        int fail_at_read;
        size_t max_read;
    } kinds[] = {
        {0, 0, SIZE_MAX},      {1, 0, SIZE_MAX},          {4096, 0, SIZE_MAX},     {4096, 0, 1000},
        {131072, 0, SIZE_MAX}, {131073, 0, 65536},        {135000, 2, SIZE_MAX},   {kAlone - 1, 0, SIZE_MAX},
        {kAlone, 0, SIZE_MAX}, {kAlone + 4099, 0, 77777}, {kAlone + 1, 3, 100000}, {3, 1, SIZE_MAX},
    };
    std::vector<std::u16string> paths;
    for (size_t r = 0; r < rounds; ++r) {
        for (const Kind& k : kinds) {
            const std::u16string name = name_of(paths.size());
            fs.files[name] = {test::pseudo_random_bytes(k.size, paths.size() + 1), k.fail_at_read, k.max_read};
            paths.push_back(name);
        }
        paths.push_back(u"missing" + name_of(paths.size()));
        paths.push_back(u"");
    }
    return paths;
}

struct Delivered {
    bool hashed = false;  // false: delivered as needing no hashing
    HashOutcome outcome;
};

// Runs a batch over `paths` and checks the calling-thread and ordering promises on the way.
std::vector<Delivered> run_batch(const std::vector<std::u16string>& paths, const HashRequest& base,
                                 BatchOptions options) {
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<Delivered> out;
    size_t requested = 0;
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[paths.size()]());
    std::atomic<bool> progress_after_delivery{false};
    options.progress = [&](size_t index, uint64_t, uint64_t) {
        if (done[index].load()) progress_after_delivery = true;
    };
    hash_batch(
        paths.size(),
        [&](size_t i) -> std::optional<HashRequest> {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_EQ(i, requested) << "requests in order, once each";
            EXPECT_LE(i, out.size() + 1024) << "requests run too far ahead of delivery";
            ++requested;
            if (paths[i].empty()) return std::nullopt;
            HashRequest r = base;
            r.path = paths[i];
            return r;
        },
        [&](size_t i, HashOutcome* outcome) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_EQ(i, out.size()) << "deliveries in order, once each";
            EXPECT_LT(i, requested) << "delivered before it was requested";
            done[i] = true;
            out.push_back({outcome != nullptr, outcome != nullptr ? std::move(*outcome) : HashOutcome{}});
        },
        options);
    EXPECT_EQ(out.size(), paths.size());
    EXPECT_FALSE(progress_after_delivery.load());
    return out;
}

void expect_same(const std::vector<Delivered>& got, const std::vector<Delivered>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "item " << i);
        EXPECT_EQ(got[i].hashed, want[i].hashed);
        EXPECT_EQ(got[i].outcome.ok, want[i].outcome.ok);
        EXPECT_EQ(got[i].outcome.error_text, want[i].outcome.error_text);
        ASSERT_EQ(got[i].outcome.entries.size(), want[i].outcome.entries.size());
        for (size_t e = 0; e < got[i].outcome.entries.size(); ++e) {
            EXPECT_EQ(got[i].outcome.entries[e].id, want[i].outcome.entries[e].id);
            EXPECT_EQ(got[i].outcome.entries[e].display_name, want[i].outcome.entries[e].display_name);
            EXPECT_EQ(got[i].outcome.entries[e].digest, want[i].outcome.entries[e].digest)
                << got[i].outcome.entries[e].id;
        }
    }
}

// The outcome each item must have: one file at a time through the single-file run.
std::vector<Delivered> one_at_a_time(const std::vector<std::u16string>& paths, const HashRequest& base,
                                     const FileOpener& opener) {
    std::vector<Delivered> want;
    for (const std::u16string& path : paths) {
        if (path.empty()) {
            want.push_back({});
            continue;
        }
        HashRequest r = base;
        r.path = path;
        want.push_back({true, compute_file_hashes(r, nullptr, nullptr, opener)});
    }
    return want;
}

TEST(BatchHashing, EveryAlgorithmGivesTheSameOutcomesForOneWorkerAndMany) {
    FakeFiles fs;
    const std::vector<std::u16string> paths = mixed_files(fs, 1);
    HashRequest base;
    for (const AlgorithmInfo& info : algorithm_catalogue()) base.algorithms.push_back(&info);
    base.algorithms.push_back(find_algorithm("sha2-256"));  // a repeat
    base.hmac_enabled = true;
    base.hmac_key = "key";
    const std::vector<Delivered> want = one_at_a_time(paths, base, fs.opener());

    // The reference itself: plain digests match a one-shot hash, errors are where the fixture put them.
    for (size_t i = 0; i < paths.size(); ++i) {
        auto found = fs.files.find(paths[i]);
        if (paths[i].empty()) continue;
        if (found == fs.files.end()) {
            EXPECT_FALSE(want[i].outcome.ok);
            EXPECT_FALSE(want[i].outcome.error_text.empty());
            continue;
        }
        ASSERT_EQ(want[i].outcome.ok, found->second.fail_at_read == 0) << "item " << i;
        if (!want[i].outcome.ok) continue;
        for (size_t a = 0; a < base.algorithms.size(); ++a)
            EXPECT_EQ(want[i].outcome.entries[a].digest, test::digest_of(*base.algorithms[a], found->second.data))
                << base.algorithms[a]->id << " item " << i;
    }

    for (unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(testing::Message() << threads << " workers");
        BatchOptions options;
        options.opener = fs.opener();
        options.threads = threads;
        options.alone_from = kAlone;
        expect_same(run_batch(paths, base, options), want);
    }
}

TEST(BatchHashing, ManySmallFilesWithErrorsInTheirPlaces) {
    FakeFiles fs;
    std::vector<std::u16string> paths;
    for (size_t i = 0; i < 1500; ++i) {
        const std::u16string name = name_of(i);
        paths.push_back(i % 97 == 5 ? u"missing" : i % 89 == 7 ? u"" : name);
        fs.files[name] = {test::pseudo_random_bytes(i * 13 % 5000, i), i % 61 == 11 ? 1 : 0, SIZE_MAX};
    }
    HashRequest base;
    base.algorithms = {find_algorithm("md5"), find_algorithm("sha2-256"), find_algorithm("blake3")};
    const std::vector<Delivered> want = one_at_a_time(paths, base, fs.opener());
    for (unsigned threads : {0u, 1u, 4u}) {
        SCOPED_TRACE(testing::Message() << threads << " workers");
        BatchOptions options;
        options.opener = fs.opener();
        options.threads = threads;
        expect_same(run_batch(paths, base, options), want);
    }
}

// Long runs of items that need no hashing, as a list of missing files gives, with a file now and
// then: each slot goes round the window many times, and an item is delivered only once the thread
// that claimed it is done with its slot (else a claim of an item delivered meanwhile would take
// the slot's next request for its own).
TEST(BatchHashing, LongRunsOfItemsThatNeedNoHashing) {
    FakeFiles fs;
    std::vector<std::u16string> paths(200000);
    for (size_t i = 0; i < paths.size(); i += 499) {
        paths[i] = name_of(i);
        fs.files[paths[i]] = {test::pseudo_random_bytes(i % 300, i), 0, SIZE_MAX};
    }
    HashRequest base;
    base.algorithms = {find_algorithm("crc32b")};
    const std::vector<Delivered> want = one_at_a_time(paths, base, fs.opener());
    for (unsigned threads : {2u, 8u, 16u}) {
        SCOPED_TRACE(testing::Message() << threads << " workers");
        BatchOptions options;
        options.opener = fs.opener();
        options.threads = threads;
        expect_same(run_batch(paths, base, options), want);
    }
}

TEST(BatchHashing, CancelLeavesTheRestCancelled) {
    FakeFiles fs;
    std::vector<std::u16string> paths;
    for (size_t i = 0; i < 2000; ++i) {
        paths.push_back(name_of(i));
        fs.files[paths.back()] = {test::pseudo_random_bytes(i % 50 == 0 ? kAlone + 10 : 5000, i)};
    }
    HashRequest base;
    base.algorithms = {find_algorithm("sha2-512"), find_algorithm("crc32b")};
    for (size_t cancel_at : {size_t{0}, size_t{5}, size_t{6}}) {
        SCOPED_TRACE(testing::Message() << "cancelled at delivery " << cancel_at);
        BatchOptions options;
        options.opener = fs.opener();
        options.threads = 2;
        options.alone_from = kAlone;
        options.cancel = std::make_shared<std::atomic<bool>>(false);
        size_t delivered = 0;
        size_t last_ok = 0;
        hash_batch(
            paths.size(),
            [&](size_t i) -> std::optional<HashRequest> {
                HashRequest r = base;
                r.path = paths[i];
                return r;
            },
            [&](size_t i, HashOutcome* outcome) {
                ASSERT_EQ(i, delivered++);
                ASSERT_NE(outcome, nullptr);
                if (i <= cancel_at) {
                    EXPECT_TRUE(outcome->ok) << i;
                }
                if (outcome->ok) {
                    last_ok = i;
                    EXPECT_EQ(outcome->entries.size(), 2u);
                } else {
                    EXPECT_TRUE(outcome->error_text.empty()) << "a cancelled item is no error";
                    EXPECT_TRUE(outcome->entries.empty());
                }
                if (i == cancel_at) options.cancel->store(true);
            },
            options);
        EXPECT_EQ(delivered, paths.size());
        // Only items already requested may still finish, and requests stay a bounded way ahead.
        EXPECT_LT(last_ok, cancel_at + 1024);
    }
}

TEST(BatchHashing, WorkersThatCannotStart) {
    FakeFiles fs;
    const std::vector<std::u16string> paths = mixed_files(fs, 1);
    HashRequest base;
    base.algorithms = {find_algorithm("md5"), find_algorithm("sha1"), find_algorithm("blake3"),
                       find_algorithm("whirlpool")};
    const std::vector<Delivered> want = one_at_a_time(paths, base, fs.opener());
    for (int fail_from : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "thread starts fail from call " << fail_from);
        int calls = 0;
        BatchOptions options;
        options.opener = fs.opener();
        options.threads = 4;
        options.alone_from = kAlone;
        options.starter = {
            [&](std::function<void()> body) {
                if (++calls >= fail_from)
                    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                return std::thread(std::move(body));
            },
            4};
        expect_same(run_batch(paths, base, options), want);
    }
}

TEST(BatchHashing, LargeFileLetsHeldOutputOutFirst) {
    FakeFiles fs;
    const std::vector<std::u16string> paths = mixed_files(fs, 1);
    std::vector<size_t> flushed_before;  // deliveries made when each large file began
    size_t delivered = 0;
    BatchOptions options;
    options.opener = fs.opener();
    options.threads = 2;
    options.alone_from = kAlone;
    options.before_long_file = [&] { flushed_before.push_back(delivered); };
    HashRequest base;
    base.algorithms = {find_algorithm("md5")};
    hash_batch(
        paths.size(),
        [&](size_t i) -> std::optional<HashRequest> {
            if (paths[i].empty()) return std::nullopt;
            HashRequest r = base;
            r.path = paths[i];
            return r;
        },
        [&](size_t, HashOutcome*) { ++delivered; }, options);
    // The fixture's large files that open: items 8, 9 and 10, each announced just before its turn.
    EXPECT_EQ(flushed_before, (std::vector<size_t>{8, 9, 10}));
}

// An item that does not end (a pipe, a device, a stalled network file) holds back no outcome before
// it: whichever thread reads it, the items before it are delivered, and the caller is told it may
// let held output out, while the item is still being read.
TEST(BatchHashing, AnItemThatDoesNotEndHoldsBackNothingBeforeIt) {
    constexpr auto kBound = std::chrono::seconds(60);  // only how long a failing run takes to say so
    for (unsigned threads : {1u, 2u, 4u}) {
        for (size_t before : {size_t{1}, size_t{6}}) {
            SCOPED_TRACE(testing::Message() << threads << " workers, " << before << " items before");
            std::promise<void> release;
            std::shared_future<void> released = release.get_future().share();
            std::promise<void> delivered_before, told;
            std::atomic<size_t> delivered{0};
            std::atomic<bool> told_once{false};
            const std::vector<uint8_t> small = {1, 2, 3};
            BatchOptions options;
            options.threads = threads;
            options.opener = [&](const std::u16string& path, uint32_t&) -> std::unique_ptr<InputFile> {
                if (path != u"stall") return std::make_unique<FakeFile>(small);
                auto file = FakeFile::holding({4, 5, 6}, 1);
                file->telling_size(0).after_each_read(
                    [released](int, size_t, std::vector<uint8_t>&) { released.wait(); });
                return file;
            };
            options.before_wait = [&] {
                if (delivered == before && !told_once.exchange(true)) told.set_value();
            };
            std::thread run([&] {
                hash_batch(
                    before + 1,
                    [&](size_t i) {
                        HashRequest r;
                        r.path = i == before ? u"stall" : u"small";
                        r.algorithms = {find_algorithm("md5")};
                        return std::optional<HashRequest>(r);
                    },
                    [&](size_t i, HashOutcome* outcome) {
                        EXPECT_TRUE(outcome != nullptr && outcome->ok);
                        if (++delivered == before) delivered_before.set_value();
                        if (i == before) {
                            EXPECT_EQ(released.wait_for(std::chrono::seconds(0)), std::future_status::ready);
                        }
                    },
                    options);
            });
            const bool all_before = delivered_before.get_future().wait_for(kBound) == std::future_status::ready;
            const bool said = told.get_future().wait_for(kBound) == std::future_status::ready;
            release.set_value();
            run.join();
            EXPECT_TRUE(all_before);
            EXPECT_TRUE(said);
            EXPECT_EQ(delivered, before + 1);
        }
    }
}

TEST(BatchHashing, NoNewItemStartsWhileALargeFileRuns) {
    // Small files around one large file that is read in many small pieces on the calling thread;
    // the workers may finish what they hold, but start nothing new until it is done.
    const std::vector<uint8_t> small = test::pseudo_random_bytes(3000, 1);
    const std::vector<uint8_t> large = test::pseudo_random_bytes(kAlone + 500000, 2);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> small_opens{0};
    std::atomic<int> opens_when_large_began{-1};
    std::atomic<int> opens_when_large_ended{-1};
    BatchOptions options;
    options.threads = 2;
    options.alone_from = kAlone;
    options.opener = [&](const std::u16string& path, uint32_t&) -> std::unique_ptr<InputFile> {
        if (path != u"large") {
            // Slow enough that the workers have items left over when the large file's turn comes.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            ++small_opens;
            return std::make_unique<FakeFile>(small, 0, SIZE_MAX);
        }
        auto file = std::make_unique<FakeFile>(large, 0, 4096);
        file->after_each_read([&](int, size_t got, std::vector<uint8_t>&) {
            if (std::this_thread::get_id() != caller) return;  // a worker only looks at its size
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            int expected = -1;
            opens_when_large_began.compare_exchange_strong(expected, small_opens.load());
            if (got == 0) opens_when_large_ended = small_opens.load();
        });
        return file;
    };
    const size_t count = 300;
    HashRequest base;
    base.algorithms = {find_algorithm("sha2-256")};
    size_t ok = 0;
    hash_batch(
        count,
        [&](size_t i) -> std::optional<HashRequest> {
            HashRequest r = base;
            r.path = i == 20 ? u"large" : u"small";
            return r;
        },
        [&](size_t, HashOutcome* outcome) { ok += outcome->ok ? 1 : 0; }, options);
    EXPECT_EQ(ok, count);
    ASSERT_GE(opens_when_large_began.load(), 0);
    EXPECT_LE(opens_when_large_ended - opens_when_large_began, 2) << "items started during the large file";
}

}  // namespace
}  // namespace qln
