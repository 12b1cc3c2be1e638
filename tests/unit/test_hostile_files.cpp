// Files that change while they are hashed: they grow, shrink, are cut to nothing or start failing
// between two reads. Every case ends in a result for the bytes actually read or in an error text.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "cli/cli.h"
#include "platform/platform.h"
#include "services/file_hashing.h"
#include "services/parallel_reads.h"
#include "test_helpers.h"

namespace qln {
namespace {

namespace fs = std::filesystem;

std::vector<const AlgorithmInfo*> rows(std::initializer_list<const char*> ids) {
    std::vector<const AlgorithmInfo*> out;
    for (const char* id : ids) out.push_back(find_algorithm(id));
    return out;
}

std::string hex_of(const char* id, const std::vector<uint8_t>& data) {
    return test::digest_hex(id, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

// How a file's contents change as it is read: run after every read with the number of reads so
// far, it may alter the bytes still to come, while the file still tells its size at opening.
using Change = std::function<void(int reads, std::vector<uint8_t>& data)>;

// A file over `data` that changes by `change` as it is read; every byte handed out is also
// appended to `delivered`.
std::unique_ptr<InputFile> changing_file(std::vector<uint8_t> data, size_t max_read, Change change,
                                         std::vector<uint8_t>& delivered) {
    std::unique_ptr<test::FakeFile> file = test::FakeFile::holding(std::move(data), max_read);
    file->delivering_to(delivered).after_each_read(
        [change = std::move(change)](int reads, size_t, std::vector<uint8_t>& bytes) { change(reads, bytes); });
    return file;
}

struct ChangeCase {
    const char* what;
    size_t size;      // bytes at opening
    size_t max_read;  // largest single read the "platform" hands out
    Change change;
    size_t expected_length;  // bytes that end up hashed
};

TEST(ChangingFile, HashesWhatTheReadsDeliver) {
    const size_t M = kChunkSize;
    const std::vector<uint8_t> extra = test::pseudo_random_bytes(3 * M, 99);
    auto grow_by = [&extra](size_t n) {
        return [&extra, n](int reads, std::vector<uint8_t>& data) {
            if (reads == 1) data.insert(data.end(), extra.begin(), extra.begin() + static_cast<std::ptrdiff_t>(n));
        };
    };
    auto cut_to = [](size_t n) {
        return [n](int reads, std::vector<uint8_t>& data) {
            if (reads == 1) data.resize(n);
        };
    };
    const ChangeCase cases[] = {
        // Larger than the size at opening: the run reads on to the real end.
        {"small file grows past the threading threshold", 1000, SIZE_MAX, grow_by(2 * M), 1000 + 2 * M},
        {"large file grows by a chunk and a bit", M + 5, SIZE_MAX, grow_by(M + 7), 2 * M + 12},
        {"grows while short reads fill the first chunk", M / 2, 4096, grow_by(M), M / 2 + M},
        // Shorter than the size at opening.
        {"shrinks inside the second chunk", 3 * M, SIZE_MAX, cut_to(M + 100), M + 100},
        {"cut to zero after the first chunk", 3 * M, SIZE_MAX, cut_to(0), M},
        {"cut to zero after a short first read", 3 * M, 1000, cut_to(0), 1000},
        {"cut below what was already read", 2 * M + 1, SIZE_MAX, cut_to(10), M},
    };
    const auto algos = rows({"crc32b", "md5", "sha2-256", "blake3"});
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> original = test::pseudo_random_bytes(c.size, c.size);
        std::vector<uint8_t> delivered;
        FileOpener opener = [&](const std::u16string&, uint32_t&) {
            return changing_file(original, c.max_read, c.change, delivered);
        };
        uint64_t last_done = 0, last_size = 0;
        HashOutcome outcome = compute_file_hashes(
            HashRequest{u"changing", algos, "", false},
            [&](uint64_t done, uint64_t size) {
                last_done = done;
                last_size = size;
            },
            nullptr, opener);
        ASSERT_TRUE(outcome.ok);
        ASSERT_EQ(outcome.entries.size(), algos.size());
        // Everything read, in order, and nothing else, is hashed.
        ASSERT_EQ(delivered.size(), c.expected_length);
        for (size_t i = 0; i < algos.size(); ++i)
            EXPECT_EQ(to_hex(outcome.entries[i].digest, false), hex_of(algos[i]->id, delivered)) << algos[i]->id;
        // Progress ends at the size the file had when it was opened.
        EXPECT_EQ(last_done, c.size);
        EXPECT_EQ(last_size, c.size);
    }
}

// However a run reads its file, it asks the file at the end whether it changed, and a file that did
// is an error with no digest: chunks shared among threads, a lone fast algorithm, a tree hash by
// regions on several threads, a small file on the calling thread alone, and an empty file.
TEST(ChangingFile, EveryRunAsksWhetherTheFileChanged) {
    const std::vector<uint8_t> large = test::pseudo_random_bytes(kRegionsFrom + 3 * kChunkSize + 5, 11);
    const std::vector<uint8_t> empty;
    struct Case {
        const char* what;
        std::vector<const AlgorithmInfo*> algos;
        const std::vector<uint8_t>& data;
    } cases[] = {
        {"shared chunks", rows({"md5", "sha1"}), large},
        {"a lone fast algorithm", rows({"xxh3-64"}), large},
        {"by regions", rows({"blake3"}), large},
        {"an empty file", rows({"md5", "sha1"}), empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileOpener opener = [&](const std::u16string&, uint32_t&) {
            auto file = std::make_unique<test::FakeFile>(c.data);
            file->readable_at_offsets().seen_changing();
            return file;
        };
        HashOutcome outcome =
            compute_file_hashes(HashRequest{u"changed", c.algos, "", false}, nullptr, nullptr, opener, {nullptr, 4});
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error_text, kChangedWhileRead);
        EXPECT_TRUE(outcome.entries.empty());

        uint8_t buffer[4096];
        bool too_large = false;
        outcome = hash_file_on_this_thread(HashRequest{u"changed", c.algos, "", false}, buffer, sizeof buffer, nullptr,
                                           nullptr, opener, 0, too_large);
        EXPECT_EQ(outcome.error_text, kChangedWhileRead);
        EXPECT_TRUE(outcome.entries.empty());
    }
}

// A read that starts failing once the file has been cut (as a network share or a locked range
// does): the run reports the error and no digest.
TEST(ChangingFile, ReadErrorAfterTruncationIsAnErrorNotAResult) {
    const std::vector<uint8_t> sevens(3 * kChunkSize, 7);
    HashOutcome outcome = compute_file_hashes(HashRequest{u"failing", rows({"md5", "sha1", "crc32"}), "", false},
                                              nullptr, nullptr, test::memory_opener(sevens, 2));
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.error_text.empty());
    EXPECT_TRUE(outcome.entries.empty());
}

// A real file in a fresh folder of the test's own.
class RealChangingFile : public test::FolderTest {
protected:
    void write(const std::vector<uint8_t>& data, bool append = false) {
        std::ofstream out(path_, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    // The platform's own file, with `after_first_read` run on the real file once the first read
    // returned: a deterministic stand-in for another program writing to it meanwhile. With
    // `platform_sees`, the platform's own word on whether the file changed is passed on; without
    // it, the run is told it did not, to show what the reads alone deliver.
    FileOpener changing_opener(std::function<void()> after_first_read, bool platform_sees = false) {
        return [after_first_read, platform_sees](const std::u16string& path,
                                                 uint32_t& error) -> std::unique_ptr<InputFile> {
            std::unique_ptr<InputFile> inner = open_input_file(path, error);
            if (!inner) return nullptr;
            std::unique_ptr<test::FakeFile> watched = test::FakeFile::over(std::move(inner));
            watched->after_each_read([after_first_read](int reads, size_t, std::vector<uint8_t>&) {
                if (reads == 1) after_first_read();
            });
            if (platform_sees) watched->passing_on_changes();
            return watched;
        };
    }
    const fs::path path_ = dir_ / "moving.bin";
};

TEST_F(RealChangingFile, GrowShrinkAndTruncateWhileOpen) {
    const size_t M = kChunkSize;
    const std::vector<uint8_t> data = test::pseudo_random_bytes(3 * M + 17, 5);
    const std::vector<uint8_t> tail = test::pseudo_random_bytes(M + 3, 6);
    auto prefix = [&data](size_t n) {
        return std::vector<uint8_t>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    };
    std::vector<uint8_t> grown = data;
    grown.insert(grown.end(), tail.begin(), tail.end());

    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"appended to", [&] { write(tail, true); }, grown},
        {"shrunk", [&] { fs::resize_file(path_, M + 1000); }, prefix(M + 1000)},
        {"truncated to zero", [&] { fs::resize_file(path_, 0); }, prefix(M)},
        {"replaced by a shorter file", [&] { write(prefix(10)); }, prefix(M)},
    };
    const auto algos = rows({"md5", "sha2-256", "crc32b"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(data);
        HashOutcome outcome = compute_file_hashes(HashRequest{path_.u16string(), algos, "", false}, nullptr, nullptr,
                                                  changing_opener(c.change));
        ASSERT_TRUE(outcome.ok) << utf16_to_utf8(outcome.error_text);
        for (size_t i = 0; i < algos.size(); ++i)
            EXPECT_EQ(to_hex(outcome.entries[i].digest, false), hex_of(algos[i]->id, c.expected)) << algos[i]->id;
    }
}

// The platform sees a regular file change between its opening and the last read: its size, or its
// time of last modification when it is rewritten in place at the same size. A file left alone, and
// standard input, are never seen to change.
TEST_F(RealChangingFile, ThePlatformSeesTheChange) {
    const std::vector<uint8_t> data = test::pseudo_random_bytes(5000, 9);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool changed;
    } cases[] = {
        {"left alone", [] {}, false},
        {"appended to", [&] { write(data, true); }, true},
        {"cut short", [&] { fs::resize_file(path_, 10); }, true},
        {"rewritten in place at the same size",
         [&] {
             std::fstream out(path_, std::ios::binary | std::ios::in | std::ios::out);
             out.write("changed", 7);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(data);
        // An old time of last modification, so that a rewrite now moves it however coarse the clock.
        fs::last_write_time(path_, fs::last_write_time(path_) - std::chrono::hours(1));
        uint32_t error = 0;
        std::unique_ptr<InputFile> file = open_input_file(path_.u16string(), error);
        ASSERT_NE(file, nullptr);
        uint8_t buffer[100];
        size_t got = 0;
        ASSERT_TRUE(file->read(buffer, sizeof buffer, got, error));
        c.change();
        while (file->read(buffer, sizeof buffer, got, error) && got != 0) {}
        EXPECT_EQ(file->changed(), c.changed);
    }
    EXPECT_FALSE(open_standard_input()->changed());
}

// What the platform sees changing is an error of the run, never a digest, however the run reads:
// the chunks shared among threads, a lone fast algorithm's pieces, and the whole program.
TEST_F(RealChangingFile, ASeenChangeIsAnError) {
    const std::vector<uint8_t> data = test::pseudo_random_bytes(3 * kChunkSize + 17, 10);
    for (const auto& algos : {rows({"md5", "sha2-256"}), rows({"xxh64"}), rows({"crc32b"})}) {
        SCOPED_TRACE(algos.front()->id);
        write(data);
        HashOutcome outcome = compute_file_hashes(HashRequest{path_.u16string(), algos, "", false}, nullptr, nullptr,
                                                  changing_opener([&] { fs::resize_file(path_, 0); }, true));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error_text, kChangedWhileRead);
        EXPECT_TRUE(outcome.entries.empty());
    }
    write(data);
    std::ofstream(dir_ / "moving.bin.md5") << hex_of("md5", data) << "  moving.bin\n";
    test::CapturedConsole console;
    int status = run_qln({u"--verify", u"-a", u"md5", path_.u16string()}, Settings(), console,
                         changing_opener([&] { write(data, true); }, true));
    EXPECT_EQ(status, 1) << console.out_text << console.err_text;
    EXPECT_EQ(console.out_text, "");
    EXPECT_NE(console.err_text.find("moving.bin: changed while it was read\n"), std::string::npos) << console.err_text;
}

// The whole program over a file that another writer cuts to nothing meanwhile: qln prints the
// hash of what it read, and --verify against the original list says MISMATCH, never OK.
TEST_F(RealChangingFile, VerifyNeverConfirmsATruncatedFile) {
    const std::vector<uint8_t> data = test::pseudo_random_bytes(2 * kChunkSize + 1, 8);
    write(data);
    std::ofstream(dir_ / "moving.bin.md5") << hex_of("md5", data) << "  moving.bin\n";
    test::CapturedConsole console;
    int status = run_qln({u"--verify", u"-a", u"md5", path_.u16string()}, Settings(), console,
                         changing_opener([&] { fs::resize_file(path_, 0); }));
    EXPECT_EQ(status, 2) << console.out_text << console.err_text;
    EXPECT_NE(console.out_text.find("MISMATCH: "), std::string::npos) << console.out_text;
    EXPECT_EQ(console.out_text.find("OK: "), std::string::npos) << console.out_text;
}

}  // namespace
}  // namespace qln
