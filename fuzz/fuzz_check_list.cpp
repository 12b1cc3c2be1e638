// The whole --check path over a folder and a list the fuzzer writes: reading and decoding the
// list, the algorithm of each line, finding the files, the verdicts printed by qln. The one
// property that matters most: "OK" only for a file whose digest is the one listed.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "cli/cli.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "services/check_lists.h"

using namespace qln;

namespace {

std::string folder;

struct Capture : ConsoleOutput {
    std::string out_text, err_text;
    void out(std::string_view b) override { out_text.append(b); }
    void err(std::string_view b) override { err_text.append(b); }
};

void clear_folder() {
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") unlink((folder + "/" + name).c_str());
        }
        closedir(d);
    }
}

void write_file(const std::string& name, std::string_view bytes) {
    if (FILE* f = std::fopen((folder + "/" + name).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Input: a byte choosing the list's name, the list's bytes (two-byte length first), then records
// of a file name (one-byte length) and its content (two-byte length).
struct Reader {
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
};

constexpr const char* kListNames[] = {"SHA256SUMS", "list.md5", "disc.sfv",    "release.b3",
                                      "B2SUMS",     "hashes",   "MD5SUMS.txt", "sums.sha1"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/qln_fuzz_check_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{fuzz::as_view(data, size)};
    size_t n = 0;
    std::string_view choice, list_bytes;
    if (!in.take(1, choice) || !in.length(2, n) || !in.take(n, list_bytes)) return 0;
    const std::string list_name = kListNames[uint8_t(choice[0]) % std::size(kListNames)];
    const bool chosen = uint8_t(choice[0]) & 0x80;  // also name one algorithm with -a

    clear_folder();
    std::map<std::string, std::string> files;
    for (int count = 0; count < 8; ++count) {
        std::string_view name_raw, content;
        if (!in.length(1, n) || !in.take(n % 48, name_raw) || !in.length(2, n) || !in.take(n, content)) break;
        std::string name(name_raw);
        for (char& c : name)
            if (c == '/' || c == '\0') c = '_';
        if (name.empty() || name == "." || name == ".." || name == list_name) continue;
        write_file(name, content);
        files[name] = std::string(content);
    }
    write_file(list_name, list_bytes);
    files[list_name] = std::string(list_bytes);  // a list may name itself

    // Only the fuzzer's folder is reachable: a listed "/dev/zero" or "../x" reads as missing.
    const std::string prefix = folder + "/";
    FileOpener opener = [&prefix](const std::u16string& path, uint32_t& error) -> std::unique_ptr<InputFile> {
        const std::string bytes = encode_native_name(path);
        if (bytes.compare(0, prefix.size(), prefix) != 0 || bytes.find('/', prefix.size()) != std::string::npos) {
            error = ENOENT;
            return nullptr;
        }
        return open_input_file(path, error);
    };

    Capture console;
    std::vector<std::u16string> args = {u"-C"};
    if (chosen) args.insert(args.end(), {u"-a", u"blake3"});
    args.push_back(decode_native_name(prefix + list_name));
    const int status = run_qln(args, Settings(), console, opener);

    const CheckList list =
        parse_check_list(list_bytes, utf8_to_utf16(list_name), chosen ? find_algorithm("blake3") : nullptr);
    std::vector<std::string> lines;
    for (size_t start = 0; start < console.out_text.size();) {
        size_t end = console.out_text.find('\n', start);
        FUZZ_CHECK(end != std::string::npos);  // every verdict ends its line
        lines.push_back(console.out_text.substr(start, end - start));
        start = end + 1;
    }
    // One verdict per usable line, in list order.
    FUZZ_CHECK(lines.size() == list.lines.size());
    bool mismatch = false, failed = list.lines.empty();
    for (size_t i = 0; i < lines.size(); ++i) {
        const CheckLine& l = list.lines[i];
        std::string name = encode_native_name(list.name_of(l));
        if (!l.escaped)
            for (char& c : name)
                if (c == '\\') c = '/';
        auto file = files.find(name);
        std::string digest;
        if (file != files.end()) {
            HasherPtr h = list.algorithm_of(l).factory();
            h->update(reinterpret_cast<const uint8_t*>(file->second.data()), file->second.size());
            digest = to_hex(h->final(), false);
        }
        const std::string_view line = lines[i];
        if (line.rfind("OK: ", 0) == 0) {
            FUZZ_CHECK(file != files.end() && digest == list.hash_of(l));
        } else if (line.rfind("MISMATCH: ", 0) == 0) {
            FUZZ_CHECK(file != files.end() && digest != list.hash_of(l));
            mismatch = true;
        } else if (line.rfind("MISSING: ", 0) == 0) {
            FUZZ_CHECK(file == files.end());
            failed = true;
        } else {
            FUZZ_CHECK(line.rfind("ERROR: ", 0) == 0 && file == files.end());
            failed = true;
        }
    }
    FUZZ_CHECK(status == (mismatch ? 2 : failed ? 1 : 0));
    return 0;
}
