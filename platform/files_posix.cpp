// POSIX side of the platform layer, files read: regular files, at an offset too, standard input,
// and the INI file, read once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ini_text.h"
#include "platform/platform.h"
#include "platform/system_text.h"

namespace qln {

namespace {
std::string narrow(const std::u16string& path) { return encode_native_name(path); }

// One read(2) or pread(2), `call`, tried again when a signal cuts it short: the bytes it gave in
// `got`, or false with the error.
template <typename Call>
bool read_retrying(Call call, size_t& got, uint32_t& error) {
    for (;;) {
        const ssize_t n = call();
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = static_cast<uint32_t>(errno);
            got = 0;
            return false;
        }
        got = static_cast<size_t>(n);
        return true;
    }
}

class PosixOffsetReader : public OffsetReader {
public:
    explicit PosixOffsetReader(int fd) : fd_(fd) {}
    bool read_at(uint64_t offset, uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        return read_retrying([&] { return ::pread(fd_, buffer, length, static_cast<off_t>(offset)); }, got, error);
    }

private:
    int fd_;
};

// What tells one version of a regular file from another: its size and time of last modification.
struct Version {
    off_t size = 0;
    timespec modified{};
    bool operator==(const Version& o) const {
        return size == o.size && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};
Version version_of(const struct stat& st) { return {st.st_size, st.st_mtim}; }

class PosixInputFile : public InputFile {
public:
    // `st` is the file's state at opening.
    PosixInputFile(int fd, const struct stat* st) : fd_(fd) {
        if (st == nullptr) return;
        size_ = static_cast<uint64_t>(st->st_size);
        regular_ = S_ISREG(st->st_mode);
        opened_ = version_of(*st);
    }
    ~PosixInputFile() override { close(fd_); }
    bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        return read_retrying([&] { return ::read(fd_, buffer, length); }, got, error);
    }
    uint64_t size() override { return size_; }
    bool seek(uint64_t offset) override {
        return lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
    }
    std::unique_ptr<OffsetReader> offset_reader() override {
        return regular_ ? std::make_unique<PosixOffsetReader>(fd_) : nullptr;
    }
    // A device's or pipe's size and time say nothing of the bytes it gives (a pipe's time moves
    // with every write): only a regular file can be seen to change.
    bool changed() override {
        struct stat st;
        return regular_ && (fstat(fd_, &st) != 0 || !(version_of(st) == opened_));
    }

private:
    int fd_;
    uint64_t size_ = 0;
    bool regular_ = false;
    Version opened_;
};

// Reads a whole regular file of at most `limit` bytes; `too_large` tells why a larger one was not.
std::optional<std::string> read_file_bytes(const std::u16string& path, uint64_t limit, bool& too_large) {
    too_large = false;
    int fd = open(narrow(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    PosixInputFile file(fd, &st);
    std::string data;
    uint32_t error = 0;
    const ReadAll read = read_all(file, limit, data, error);
    too_large = read == ReadAll::too_large;
    if (read != ReadAll::done) return std::nullopt;
    return data;
}
}  // namespace

std::optional<std::string> read_small_file(const std::u16string& path, uint64_t limit) {
    bool too_large = false;
    return read_file_bytes(path, limit, too_large);
}

namespace {
class StandardInput : public InputFile {
public:
    bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        return read_retrying([&] { return ::read(STDIN_FILENO, buffer, length); }, got, error);
    }
    uint64_t size() override { return 0; }
};
}  // namespace

std::unique_ptr<InputFile> open_standard_input() { return std::make_unique<StandardInput>(); }

std::unique_ptr<InputFile> open_input_file(const std::u16string& path, uint32_t& error) {
    int fd = open(narrow(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = static_cast<uint32_t>(errno);
        return nullptr;
    }
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) {
        close(fd);
        error = EISDIR;
        return nullptr;
    }
    const uint64_t size = known ? static_cast<uint64_t>(st.st_size) : 0;
#ifdef POSIX_FADV_SEQUENTIAL
    // Read-ahead matters only for files of many reads; for a small one it is a system call for nothing.
    if (size >= 1048576 || !known || !S_ISREG(st.st_mode)) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return std::make_unique<PosixInputFile>(fd, known ? &st : nullptr);
}

IniFile::IniFile(const std::u16string& path) : path_(path) {
    if (std::optional<std::string> bytes = read_file_bytes(path, kMaxIniFileSize, too_large_))
        text_ = decode_text_file(*bytes);
}

std::optional<std::u16string> IniFile::lookup(const std::u16string& section, const std::u16string& key) const {
    // Each section is looked for once, so a load's many keys cost one pass over a large file.
    auto found = sections_.find(section);
    if (found == sections_.end()) {
        const std::optional<IniRange> body = ini_find_section(text_, section);
        found = sections_
                    .emplace(section, body ? std::pair(body->begin, body->end)
                                           : std::pair(std::u16string::npos, std::u16string::npos))
                    .first;
    }
    const auto [begin, end] = found->second;
    if (begin == std::u16string::npos) return std::nullopt;
    return ini_find_key(std::u16string_view(text_).substr(begin, end - begin), key);
}

std::u16string IniFile::read_string(const std::u16string& section, const std::u16string& key,
                                    const std::u16string& fallback) const {
    std::optional<std::u16string> value = lookup(section, key);
    return (value ? *value : fallback).substr(0, 1023);
}

int32_t IniFile::read_int(const std::u16string& section, const std::u16string& key, int32_t fallback) const {
    std::optional<std::u16string> value = lookup(section, key);
    return value ? ini_parse_int(*value) : fallback;
}

std::u16string ini_read_string(const std::u16string& path, const std::u16string& section, const std::u16string& key,
                               const std::u16string& fallback) {
    return IniFile(path).read_string(section, key, fallback);
}

int32_t ini_read_int(const std::u16string& path, const std::u16string& section, const std::u16string& key,
                     int32_t fallback) {
    return IniFile(path).read_int(section, key, fallback);
}

bool ini_write_string(const std::u16string&, const std::u16string&, const std::u16string&, const std::u16string&) {
    return false;  // The console program only reads its settings.
}

void ini_create_utf16(const std::u16string&) {}
}  // namespace qln
