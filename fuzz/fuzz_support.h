// Small helpers shared by the fuzz targets.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"

// A broken property is a crash: libFuzzer then keeps the input that shows it.
#define FUZZ_CHECK(cond)                                                                     \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

namespace fuzz {

inline std::string_view as_view(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Bytes taken as UTF-16 LE code units (an odd last byte is dropped), so that every unit value,
// unpaired surrogates included, is reachable.
inline std::u16string as_utf16(std::string_view bytes) {
    std::u16string out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
    return out;
}

// Pieces between NUL bytes.
inline std::vector<std::string_view> split_nul(std::string_view bytes) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find('\0', start);
        if (end == std::string_view::npos) end = bytes.size();
        out.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

inline bool is_lower_hex(std::string_view s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A line as sha256sum -c writes it (given without its line end, the POSIX targets' rules): as it is,
// or, where it holds a line feed or a carriage return, escaped with a leading backslash, so that
// every line stays one.
inline std::string gnu_line(std::string_view line) {
    if (line.find_first_of("\n\r") == std::string_view::npos) return std::string(line) + "\n";
    std::string out = "\\";
    for (char c : line) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + "\n";
}

// A console that keeps what qln writes: standard output in `out_text`, standard error in `err_text`.
// The unit tests have their own in test_helpers.h, which needs GoogleTest; the fuzz targets do not.
struct CapturedConsole : qln::ConsoleOutput {
    std::string out_text, err_text;
    void out(std::string_view b) override { out_text.append(b); }
    void err(std::string_view b) override { err_text.append(b); }
};

// A fuzz input read front to back: fields of fixed sizes and fields led by their length, a
// little-endian number of one or two bytes. Each call is false once the input runs out.
struct FieldReader {
    std::string_view rest;
    bool take(size_t n, std::string_view& out) {
        if (rest.size() < n) return false;
        out = rest.substr(0, n);
        rest.remove_prefix(n);
        return true;
    }
    bool length(size_t bytes, size_t& n) {
        std::string_view raw;
        if (!take(bytes, raw)) return false;
        n = 0;
        for (size_t i = 0; i < bytes; ++i) n |= size_t(uint8_t(raw[i])) << (8 * i);
        return true;
    }
    // A field led by a length of `length_bytes` bytes.
    bool field(size_t length_bytes, std::string_view& out) {
        size_t n = 0;
        return length(length_bytes, n) && take(n, out);
    }
    // A file: its name (a one-byte length, taken modulo `name_limit`), then its content (a
    // two-byte length).
    bool file(size_t name_limit, std::string_view& name, std::string_view& content) {
        size_t n = 0;
        return length(1, n) && take(n % name_limit, name) && field(2, content);
    }
};

// A file name as the fuzzer writes it in its folder: '/' and NUL read '_'. "" for a name that
// names no file of the folder ("", "." and "..").
inline std::string folder_file_name(std::string_view raw) {
    std::string name(raw);
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    return name == "." || name == ".." ? std::string() : name;
}

// A private folder for the files a target writes, made once per process (from LLVMFuzzerInitialize),
// in memory where the system offers /dev/shm, and emptied before each input.
class ScratchFolder {
public:
    // Makes the folder "qln_fuzz_<tag>_XXXXXX"; a failure ends the process.
    void create(const std::string& tag) {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + ("/qln_fuzz_" + tag + "_XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    const std::string& path() const { return path_; }

    void clear() const {
        if (DIR* d = opendir(path_.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                if (name != "." && name != "..") unlink((path_ + "/" + name).c_str());
            }
            closedir(d);
        }
    }
    void write(const std::string& name, std::string_view bytes) const {
        if (FILE* f = std::fopen((path_ + "/" + name).c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }

private:
    std::string path_;
};

}  // namespace fuzz
