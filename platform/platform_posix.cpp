// POSIX side of the platform layer: the same observable rules as the Windows side, so that the
// console program behaves alike on both.
#include <algorithm>
#include <dirent.h>
#include <sched.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "platform/platform.h"
#include "platform/system_text.h"

namespace qln {

namespace {

void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// UTF-16 to UTF-8; `unpaired` appends what stands for a surrogate that has no partner.
template <class Unpaired>
std::string encode_utf8(std::u16string_view text, Unpaired unpaired) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            unpaired(out, static_cast<char16_t>(cp));
            continue;
        }
        append_utf8(out, cp);
    }
    return out;
}

// UTF-8 to UTF-16; `invalid` gives the unit that stands for a byte that starts no valid sequence
// (decoding goes on with the byte after it).
template <class Invalid>
std::u16string decode_utf8(std::string_view text, Invalid invalid) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        uint8_t b = static_cast<uint8_t>(text[i]);
        size_t need = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 99;
        uint32_t cp = 0;
        bool good = false;
        if (need == 0) {
            cp = b;
            good = true;
        } else if (need != 99 && i + need < text.size()) {
            uint32_t v = b & (0x3F >> need);
            good = true;
            for (size_t k = 1; k <= need; ++k) {
                uint8_t c = static_cast<uint8_t>(text[i + k]);
                if ((c & 0xC0) != 0x80) {
                    good = false;
                    break;
                }
                v = (v << 6) | (c & 0x3F);
            }
            static const uint32_t min_for[4] = {0, 0x80, 0x800, 0x10000};
            good = good && v >= min_for[need] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
            cp = v;
        }
        if (!good) {
            out.push_back(invalid(b));
            i += 1;
            continue;
        }
        i += need + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

}  // namespace

std::string utf16_to_utf8(std::u16string_view text) {
    return encode_utf8(text, [](std::string& out, char16_t) { append_utf8(out, 0xFFFD); });
}

std::u16string utf8_to_utf16(std::string_view text) {
    return decode_utf8(text, [](uint8_t) { return char16_t(0xFFFD); });
}

std::u16string decode_native_name(std::string_view bytes) {
    // Most names are ASCII: each byte is its own unit.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::u16string(bytes.begin(), bytes.end());
    return decode_utf8(bytes, [](uint8_t b) { return static_cast<char16_t>(0xDC00 | b); });
}

std::string encode_native_name(std::u16string_view name) {
    if (std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; }))
        return std::string(name.begin(), name.end());
    return encode_utf8(name, [](std::string& out, char16_t unit) {
        // Only the bytes 0x80..0xFF are ever escaped: an ASCII byte is always valid UTF-8.
        if (unit >= 0xDC80 && unit <= 0xDCFF)
            out.push_back(static_cast<char>(unit & 0xFF));
        else
            append_utf8(out, 0xFFFD);
    });
}

std::string display_utf8(std::u16string_view text) {
    return encode_utf8(text, [](std::string& out, char16_t) { out.push_back('?'); });
}

bool is_valid_utf8(std::string_view text) {
    std::u16string round = utf8_to_utf16(text);
    return utf16_to_utf8(round) == text;
}

std::u16string ansi_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) out.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
    return out;
}

std::u16string system_error_text(uint32_t code) {
    const char* text = std::strerror(static_cast<int>(code));
    std::string s = text != nullptr ? text : "";
    if (s.empty() || s.rfind("Unknown error", 0) == 0) return u"Unknown error";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return utf8_to_utf16(s);
}

namespace {
std::string narrow(const std::u16string& path) { return encode_native_name(path); }
}  // namespace

std::u16string module_directory() {
    char buffer[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) return u".";
    std::u16string name = decode_native_name(std::string_view(buffer, static_cast<size_t>(n)));
    return has_folder_part(name) ? std::u16string(parent_folder(name)) : u".";
}

std::optional<std::u16string> user_config_directory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return decode_native_name(xdg);
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return decode_native_name(std::string(home) + "/.config");
    return std::nullopt;
}

char16_t path_separator() { return u'/'; }

bool is_path_separator(char16_t c) { return c == u'/'; }

std::u16string current_directory() {
    char buffer[PATH_MAX + 1];
    if (getcwd(buffer, sizeof buffer) == nullptr) return u".";
    std::u16string dir = decode_native_name(buffer);
    if (dir.size() > 1 && dir.back() == u'/') dir.pop_back();
    return dir;
}

void setup_console() {}

namespace {
// Returns 0, or the error of the write that failed.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

int stdout_error = 0;  // the first failed write to standard output
}  // namespace

void write_stdout(std::string_view bytes) {
    if (stdout_error == 0) stdout_error = write_all(1, bytes);
}

void write_stderr(std::string_view bytes) { write_all(2, bytes); }

bool close_stdout(uint32_t& error) {
    // Writes go straight to the descriptor, so there is nothing to flush. As with coreutils, a
    // descriptor that was closed before the program started is no error when nothing was written.
    int failed = stdout_error;
    if (failed == 0 && close(1) != 0 && errno != EBADF && errno != EINTR) failed = errno;
    error = static_cast<uint32_t>(failed);
    return failed == 0;
}

unsigned usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned all = std::thread::hardware_concurrency();
    return all == 0 ? 1 : all;
}

bool file_exists(const std::u16string& path) {
    struct stat st;
    return stat(narrow(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool path_exists(const std::u16string& path) {
    struct stat st;
    return lstat(narrow(path).c_str(), &st) == 0;
}

bool regular_file_exists(const std::u16string& path) {
    struct stat st;
    return stat(narrow(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_link(const std::u16string& path) {
    struct stat st;
    return lstat(narrow(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool is_read_only_file(const std::u16string& path) {
    struct stat st;
    if (stat(narrow(path).c_str(), &st) != 0) return false;
    return (st.st_mode & 0222) == 0 || access(narrow(path).c_str(), W_OK) != 0;
}

uint64_t file_size_by_name(const std::u16string& path) {
    struct stat st;
    if (stat(narrow(path).c_str(), &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

std::vector<std::u16string> list_folder_files(const std::u16string& folder) {
    std::vector<std::u16string> names;
    std::string dir = narrow(folder);
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (stat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(decode_native_name(name));
    }
    closedir(d);
    return names;
}

bool list_folder_entries(const std::u16string& folder, std::vector<FolderEntry>& entries, uint32_t& error) {
    const std::string dir = narrow(folder);
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        error = static_cast<uint32_t>(errno);
        return false;
    }
    const std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    for (;;) {
        errno = 0;
        dirent* e = readdir(d);
        if (e == nullptr) break;
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        unsigned char type = e->d_type;
        struct stat st;
        if (type == DT_UNKNOWN) {
            // Some file systems do not fill the type in.
            type = lstat((prefix + name).c_str(), &st) != 0 ? DT_REG
                   : S_ISREG(st.st_mode)                    ? DT_REG
                   : S_ISDIR(st.st_mode)                    ? DT_DIR
                   : S_ISLNK(st.st_mode)                    ? DT_LNK
                                                            : DT_UNKNOWN;
        }
        EntryKind kind = EntryKind::other;
        if (type == DT_REG) {
            kind = EntryKind::file;
        } else if (type == DT_DIR) {
            kind = EntryKind::folder;
        } else if (type == DT_LNK) {
            if (stat((prefix + name).c_str(), &st) != 0)
                kind = EntryKind::file;
            else if (S_ISREG(st.st_mode))
                kind = EntryKind::file;
        }
        entries.push_back({decode_native_name(name), kind});
    }
    const int read_error = errno;
    closedir(d);
    if (read_error != 0) {
        error = static_cast<uint32_t>(read_error);
        return false;
    }
    return true;
}

bool folder_exists(const std::u16string& path) {
    struct stat st;
    return stat(narrow(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::u16string> expand_wildcards(const std::u16string& argument, uint32_t& error) {
    // The shell expanded what it would before qln started; a '*' left over is part of a name.
    error = 0;
    return {argument};
}

bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

size_t stderr_terminal_width() {
    struct winsize size {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

void create_folder(const std::u16string& path) { mkdir(narrow(path).c_str(), 0777); }

bool folder_is_writable(const std::u16string& folder) {
    // A fixed name would let anyone who can write the folder plant a link there and have the
    // probe truncate the file it points to; O_EXCL never opens what exists, links included.
    static std::atomic<uint32_t> counter{0};
    std::random_device random;
    const std::string prefix = narrow(folder) + "/qln_write_test_" + std::to_string(getpid()) + "_";
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string probe =
            prefix + std::to_string(counter.fetch_add(1)) + "_" + std::to_string(random()) + ".tmp";
        int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            unlink(probe.c_str());
            close(fd);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

std::optional<FileIdentity> file_identity(const std::u16string& path) {
    struct stat st;
    if (stat(narrow(path).c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

namespace {

bool pread_some(int fd, uint64_t offset, uint8_t* buffer, size_t length, size_t& got, uint32_t& error) {
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, length, static_cast<off_t>(offset));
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

bool pwrite_all(int fd, uint64_t offset, std::string_view bytes, uint32_t& error) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? static_cast<uint32_t>(errno) : static_cast<uint32_t>(EIO);
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

class PosixFileInPlace : public FileInPlace {
public:
    PosixFileInPlace(int fd, FileIdentity identity) : fd_(fd), identity_(identity) {}
    ~PosixFileInPlace() override { close(fd_); }
    FileIdentity identity() const override { return identity_; }
    bool lock(uint32_t& error) override {
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            // A file system without locks (some network ones) still takes the in-place check.
            if (errno == ENOLCK || errno == EOPNOTSUPP) return true;
            error = static_cast<uint32_t>(errno);
            return false;
        }
        return true;
    }
    bool size(uint64_t& size, uint32_t& error) override {
        struct stat st;
        if (fstat(fd_, &st) != 0) {
            error = static_cast<uint32_t>(errno);
            return false;
        }
        size = static_cast<uint64_t>(st.st_size);
        return true;
    }
    bool read_at(uint64_t offset, uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        return pread_some(fd_, offset, buffer, length, got, error);
    }
    bool write_at(uint64_t offset, std::string_view bytes, uint32_t& error) override {
        return pwrite_all(fd_, offset, bytes, error);
    }
    bool truncate(uint64_t size, uint32_t& error) override {
        if (ftruncate(fd_, static_cast<off_t>(size)) == 0) return true;
        error = static_cast<uint32_t>(errno);
        return false;
    }
    bool flush(uint32_t& error) override {
        if (fsync(fd_) == 0) return true;
        error = static_cast<uint32_t>(errno);
        return false;
    }

private:
    int fd_;
    FileIdentity identity_;
};

class PosixScratchFile : public ScratchFile {
public:
    explicit PosixScratchFile(int fd) : fd_(fd) {}
    ~PosixScratchFile() override { close(fd_); }
    bool append(std::string_view bytes, uint32_t& error) override {
        if (!pwrite_all(fd_, end_, bytes, error)) return false;
        end_ += bytes.size();
        return true;
    }
    bool read_at(uint64_t offset, uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        return pread_some(fd_, offset, buffer, length, got, error);
    }

private:
    int fd_;
    uint64_t end_ = 0;
};

}  // namespace

std::unique_ptr<FileInPlace> open_file_in_place(const std::u16string& path, uint32_t& error) {
    const int fd = open(narrow(path).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = static_cast<uint32_t>(errno);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = fstat(fd, &st) != 0 ? static_cast<uint32_t>(errno) : static_cast<uint32_t>(EINVAL);
        close(fd);
        return nullptr;
    }
    return std::make_unique<PosixFileInPlace>(
        fd, FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
}

std::unique_ptr<ScratchFile> create_scratch_file(uint32_t& error) {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string folder = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    int fd = -1;
#ifdef O_TMPFILE
    // Never named at all, where the system offers it.
    fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return std::make_unique<PosixScratchFile>(fd);
#endif
    // Else named for as long as it takes to unlink it.
    std::string name = folder + "/qln-XXXXXX";
    fd = mkstemp(name.data());
    if (fd < 0) {
        error = static_cast<uint32_t>(errno);
        return nullptr;
    }
    unlink(name.c_str());
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return std::make_unique<PosixScratchFile>(fd);
}

HeldSignals::HeldSignals() {
    static_assert(sizeof(sigset_t) <= sizeof(saved_));
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(saved_));
}

HeldSignals::~HeldSignals() { pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr); }

std::u16string name_case_key(std::u16string_view name) { return std::u16string(name); }

bool is_not_found_error(uint32_t error) { return error == ENOENT || error == ENOTDIR; }

std::optional<std::vector<uint8_t>> protect_for_user(const std::vector<uint8_t>&) { return std::nullopt; }
std::optional<std::vector<uint8_t>> unprotect_for_user(const std::vector<uint8_t>&) { return std::nullopt; }

}  // namespace qln
