// Small helpers shared by the unit tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/cli.h"
#include "core/algorithms/kernels.h"
#include "core/catalogue.h"
#include "core/cpu_features.h"
#include "platform/platform.h"
#include "services/file_hashing.h"

namespace qln::test {

inline std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// Digests of no bytes at all, as the peer tools print them.
namespace of_nothing {
inline const std::string kMd5 = "d41d8cd98f00b204e9800998ecf8427e";
inline const std::string kSha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
inline const std::string kSha256Upper = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
inline const std::string kSha256Base64 = "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=";
inline const std::string kXxh64 = "ef46db3751d8e999";
inline const std::string kXxh3 = "2d06800538d394c2";                    // xxhsum -H3
inline const std::string kXxh128 = "99aa06d3014798d86001c324468d497f";  // xxhsum -H2
}  // namespace of_nothing

// The lower-case hex digest of `message` under the catalogue row `id`, fed in one update.
inline std::string digest_hex(std::string_view id, std::string_view message) {
    const AlgorithmInfo* info = find_algorithm(id);
    if (info == nullptr) return "<no row " + std::string(id) + ">";
    HasherPtr h = info->factory();
    h->update(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    return to_hex(h->final(), false);
}

// ASCII text as UTF-16.
inline std::u16string ascii16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Text as UTF-16 LE code units, low byte first, as Windows programs write it.
inline std::string utf16le_bytes(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// A UTF-16 LE file's bytes: the byte-order mark, then the text.
inline std::string utf16le_file(std::u16string_view text) { return std::string("\xFF\xFE") + utf16le_bytes(text); }

// Deterministic pseudo-random bytes (xorshift), so failures reproduce.
inline std::vector<uint8_t> pseudo_random_bytes(size_t n, uint64_t seed) {
    std::vector<uint8_t> out(n);
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<uint8_t>(x >> 32);
    }
    return out;
}

// The digest of data[0 .. length) fed to a fresh `info` object in consecutive pieces whose sizes
// cycle through `pieces`; a 0 is an empty update, and at least one size must be above 0.
inline std::vector<uint8_t> digest_in_pieces(const AlgorithmInfo& info, const uint8_t* data, size_t length,
                                             const std::vector<size_t>& pieces) {
    HasherPtr h = info.factory();
    size_t at = 0;
    for (size_t k = 0; at < length; ++k) {
        const size_t n = pieces[k % pieces.size()] < length - at ? pieces[k % pieces.size()] : length - at;
        h->update(data + at, n);
        at += n;
    }
    return h->final();
}

inline std::vector<uint8_t> digest_of(const AlgorithmInfo& info, const std::vector<uint8_t>& data) {
    HasherPtr h = info.factory();
    h->update(data.data(), data.size());
    return h->final();
}

// The distinct feature sets the code paths of this machine need, the portable one (none) first:
// SSE2 and the CRC32 instruction, then the SHA extensions with carry-less multiplication, then AVX2,
// then everything; and, for a kernel of the table none of these reaches (the AVX2 SHA-512 kernel on a
// processor with AVX-512), exactly what that kernel needs. Each algorithm picks its best path within
// the set it is limited to.
inline std::vector<uint32_t> paths_to_test() {
    const uint32_t masks[] = {
        kCpuSse2 | kCpuSse42,
        kCpuSse2 | kCpuSsse3 | kCpuSse41 | kCpuSse42 | kCpuPclmul | kCpuSha,
        kCpuSse2 | kCpuSsse3 | kCpuSse41 | kCpuSse42 | kCpuPclmul | kCpuSha | kCpuAvx | kCpuAvx2 | kCpuBmi2,
        kCpuAllFeatures,
    };
    std::vector<uint32_t> paths{0};
    auto add = [&](uint32_t mask) {
        const uint32_t p = detected_cpu_features() & mask;
        if (std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(p);
    };
    for (uint32_t mask : masks) add(mask);
    for (const KernelRow& row : kernel_rows()) {
        if ((detected_cpu_features() & row.needs) != row.needs) continue;
        const bool reached = std::any_of(paths.begin(), paths.end(), [&](uint32_t p) {
            return kernel_path(row.family, p) == std::string_view(row.path);
        });
        if (!reached) add(row.needs);
    }
    return paths;
}

// The one stand-in for a file on disk, for every test that needs one. It hands out the bytes of
// `data` (which must outlive it, unless it holds its own copy), at most `max_read` at a time; read
// call number `fail_at_read` (1 is the first; 0: none) and every later one fail with error 5, or
// the error `failing_with` sets. What else a test may need, set after making it: the size it tells
// (other than its bytes' at opening: a file that changed since, or a pipe's 0), a hook run after
// each read that may change the bytes still to come, a copy of every byte handed out, or another
// file (a real one, watched as it is read) whose reads it passes on instead of its own bytes. It can
// also be read at offsets, on several threads at once (each such read counts towards
// `fail_at_read`; the hooks are for the reads in order), and say that it changed since it was
// opened, or pass on what the file it reads through says of that.
class FakeFile : public InputFile {
public:
    using AfterRead = std::function<void(int reads, size_t got, std::vector<uint8_t>& data)>;

    explicit FakeFile(const std::vector<uint8_t>& data, int fail_at_read = 0, size_t max_read = SIZE_MAX)
        : data_(&data), told_size_(data.size()), fail_at_read_(fail_at_read), max_read_(max_read) {}
    // A file over its own copy of `data`, which a hook may change.
    static std::unique_ptr<FakeFile> holding(std::vector<uint8_t> data, size_t max_read = SIZE_MAX) {
        auto file = std::unique_ptr<FakeFile>(new FakeFile(std::move(data)));
        file->max_read_ = max_read;
        return file;
    }
    // A file whose reads are those of `inner`.
    static std::unique_ptr<FakeFile> over(std::unique_ptr<InputFile> inner) {
        auto file = holding({});
        file->told_size_ = inner->size();
        file->inner_ = std::move(inner);
        return file;
    }

    FakeFile& after_each_read(AfterRead hook) {
        after_read_ = std::move(hook);
        return *this;
    }
    FakeFile& telling_size(uint64_t size) {
        told_size_ = size;
        return *this;
    }
    FakeFile& failing_with(int from_read, uint32_t error) {
        fail_at_read_ = from_read;
        error_ = error;
        return *this;
    }
    FakeFile& delivering_to(std::vector<uint8_t>& delivered) {
        delivered_ = &delivered;
        return *this;
    }
    FakeFile& readable_at_offsets() {
        positioned_ = true;
        return *this;
    }
    FakeFile& seen_changing() {
        changed_ = true;
        return *this;
    }
    // What the file read through says of whether it changed (over() only).
    FakeFile& passing_on_changes() {
        pass_changes_ = true;
        return *this;
    }

    bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        got = 0;
        if (++reads_ >= fail_at_read_ && fail_at_read_ != 0) {
            error = error_;
            return false;
        }
        bool ok = true;
        if (inner_) {
            ok = inner_->read(buffer, length, got, error);
        } else {
            got = at_ < data_->size() ? std::min({length, max_read_, data_->size() - at_}) : 0;
            std::copy_n(data_->begin() + static_cast<std::ptrdiff_t>(at_), got, buffer);
            at_ += got;
        }
        if (delivered_ != nullptr) delivered_->insert(delivered_->end(), buffer, buffer + got);
        if (after_read_) after_read_(reads_, got, own_);
        return ok;
    }
    uint64_t size() override { return told_size_; }
    std::unique_ptr<OffsetReader> offset_reader() override {
        if (!positioned_) return nullptr;
        if (inner_) return inner_->offset_reader();
        struct Reader : OffsetReader {
            FakeFile& file;
            explicit Reader(FakeFile& f) : file(f) {}
            bool read_at(uint64_t offset, uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
                got = 0;
                if (++file.reads_ >= file.fail_at_read_ && file.fail_at_read_ != 0) {
                    error = file.error_;
                    return false;
                }
                const size_t at = static_cast<size_t>(std::min<uint64_t>(offset, file.data_->size()));
                got = std::min({length, file.max_read_, file.data_->size() - at});
                std::copy_n(file.data_->begin() + static_cast<std::ptrdiff_t>(at), got, buffer);
                return true;
            }
        };
        return std::make_unique<Reader>(*this);
    }
    bool changed() override { return changed_ || (pass_changes_ && inner_ && inner_->changed()); }

private:
    explicit FakeFile(std::vector<uint8_t>&& data) : own_(std::move(data)), data_(&own_), told_size_(own_.size()) {}

    std::vector<uint8_t> own_;
    const std::vector<uint8_t>* data_;
    std::unique_ptr<InputFile> inner_;
    uint64_t told_size_;
    int fail_at_read_ = 0;
    uint32_t error_ = 5;
    size_t max_read_ = SIZE_MAX;
    AfterRead after_read_;
    std::vector<uint8_t>* delivered_ = nullptr;
    size_t at_ = 0;
    std::atomic<int> reads_{0};
    bool positioned_ = false;
    bool changed_ = false;
    bool pass_changes_ = false;
};

// Opens every path as a FakeFile over `data`, which must outlive the opener; with `positioned`,
// one that can be read at offsets.
inline FileOpener memory_opener(const std::vector<uint8_t>& data, int fail_at_read = 0, size_t max_read = SIZE_MAX,
                                bool positioned = false) {
    return [&data, fail_at_read, max_read, positioned](const std::u16string&, uint32_t&) {
        auto file = std::make_unique<FakeFile>(data, fail_at_read, max_read);
        if (positioned) file->readable_at_offsets();
        return file;
    };
}

// A fresh folder of its own under the system's temporary folder, removed with all it holds when
// the object goes. Its name is random, so runs side by side never share one.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "qln-test") {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                (prefix + "-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A test fixture with a fresh folder `dir_` of its own, removed after the test (and after any
// TearDown of a derived fixture, which may first undo what would keep it from being removed).
class FolderTest : public ::testing::Test {
protected:
    TempFolder folder_;
    const std::filesystem::path dir_ = folder_.path();
};

// A console that keeps what it is given: standard output in `out_text`, standard error in `err_text`.
struct CapturedConsole : ConsoleOutput {
    std::string out_text, err_text;
    void out(std::string_view b) override { out_text.append(b); }
    void err(std::string_view b) override { err_text.append(b); }
};

}  // namespace qln::test
