// The whole --check path over a folder and a list the fuzzer writes: reading and decoding the
// list, the algorithm of each line, finding the files, the verdicts printed by qln. The one
// property that matters most: "OK" only for a file whose digest is the one listed.
#include <sys/stat.h>

#include <cerrno>
#include <map>

#include "cli/cli.h"
#include "core/text_rules.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "services/line_writer.h"
#include "services/list_text.h"
#include "services/listed_names.h"

using namespace qln;

namespace {

fuzz::ScratchFolder folder;

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

constexpr const char* kListNames[] = {"SHA256SUMS", "list.md5", "disc.sfv",    "release.b3",
                                      "B2SUMS",     "hashes",   "MD5SUMS.txt", "sums.sha1"};

// Where a listed name leads. The fuzzer's opener reads only files directly in its folder, so a
// name found anywhere else (the current folder, an absolute path, "./x") can only be an error.
enum class Place { nowhere, folder, elsewhere };
struct Found {
    Place place = Place::nowhere;
    std::string name;  // the bytes of the name found in the folder
};

// The names a listed name is tried as, in turn, each in the list's folder and then in the current
// one: as written; with "\" as "/" (unless GNU-escaped); without trailing white space.
Found locate(const ChecksumLine& l) {
    std::vector<std::u16string> variants{l.name};
    if (!l.escaped && l.name.find(u'\\') != std::u16string::npos) {
        std::u16string slashed = l.name;
        for (char16_t& c : slashed)
            if (c == u'\\') c = u'/';
        variants.push_back(slashed);
    }
    for (size_t i = 0, n = variants.size(); i < n; ++i) {
        std::u16string trimmed = variants[i];
        while (!trimmed.empty() && is_white_space(trimmed.back())) trimmed.pop_back();
        if (!trimmed.empty() && trimmed != variants[i]) variants.push_back(trimmed);
    }
    for (const std::u16string& v : variants) {
        const std::string bytes = encode_native_name(v);
        if (v[0] != u'/' && exists(folder.path() + "/" + bytes)) return {Place::folder, bytes};
        if (exists(bytes)) return {Place::elsewhere, {}};
    }
    return {};
}

std::vector<uint8_t> digest_of(const AlgorithmInfo* info, const std::string& content) {
    HasherPtr h = info->factory();
    h->update(reinterpret_cast<const uint8_t*>(content.data()), content.size());
    return h->final();
}

// A run's input, its files written to the folder: name -> content, the list among them.
struct Case {
    std::string list_name;
    std::string_view list_bytes;
    bool chosen = false;  // also name one algorithm with -a
    std::map<std::string, std::string> files;
};

// Input: a byte choosing the list's name, the list's bytes (two-byte length first), then files,
// each a name (one-byte length) and its content (two-byte length). False when it is too short.
bool write_case(const uint8_t* data, size_t size, Case& c) {
    fuzz::FieldReader in{fuzz::as_view(data, size)};
    std::string_view choice;
    if (!in.take(1, choice) || !in.field(2, c.list_bytes)) return false;
    c.list_name = kListNames[uint8_t(choice[0]) % std::size(kListNames)];
    c.chosen = uint8_t(choice[0]) & 0x80;

    folder.clear();
    for (int count = 0; count < 8; ++count) {
        std::string_view name_raw, content;
        if (!in.file(48, name_raw, content)) break;
        const std::string name = fuzz::folder_file_name(name_raw);
        if (name.empty() || name == c.list_name) continue;
        folder.write(name, content);
        c.files[name] = std::string(content);
    }
    folder.write(c.list_name, c.list_bytes);
    c.files[c.list_name] = std::string(c.list_bytes);  // a list may name itself
    return true;
}

// Only the fuzzer's folder is reachable: a listed "/dev/zero" or "../x" reads as missing.
FileOpener folder_only_opener(const std::string& prefix) {
    return [prefix](const std::u16string& path, uint32_t& error) -> std::unique_ptr<InputFile> {
        const std::string bytes = encode_native_name(path);
        if (bytes.compare(0, prefix.size(), prefix) != 0 || bytes.find('/', prefix.size()) != std::string::npos) {
            error = ENOENT;
            return nullptr;
        }
        return open_input_file(path, error);
    };
}

// The lines that get a verdict, read as --check reads them: blank lines, malformed ones and
// those of an algorithm qln does not compute get none, nor does a line that names no file or
// a name holding U+0000.
std::vector<ChecksumLine> lines_with_verdicts(const Case& c) {
    std::vector<ChecksumLine> listed;
    const std::unique_ptr<InputFile> bytes = memory_input(c.list_bytes);
    ListText text(*bytes);
    ChecksumLineParser parser(list_rules(utf8_to_utf16(c.list_name), c.chosen ? find_algorithm("blake3") : nullptr));
    std::u16string line;
    ChecksumLine l;
    while (text.next(line))
        if (parser.parse(line, l) == LineKind::usable && !l.name.empty() && l.name.find(u'\0') == std::u16string::npos)
            listed.push_back(l);
    FUZZ_CHECK(!text.failed());
    return listed;
}

std::vector<std::string> output_lines(const std::string& out) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < out.size();) {
        size_t end = out.find('\n', start);
        FUZZ_CHECK(end != std::string::npos);  // every verdict ends its line
        lines.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// True when `line` starts with "<word>: <shown>", which is then taken off its front.
// The name is its own bytes; a line whose name holds a line break is escaped as a whole, and what
// follows the name is qln's own text, which escaping leaves as it is.
bool take_head(std::string_view& line, std::string_view word, const std::string& shown) {
    std::string head = fuzz::gnu_line(std::string(word) + ": " + shown);
    head.pop_back();
    if (line.substr(0, head.size()) != head) return false;
    line.remove_prefix(head.size());
    return true;
}

// The verdict of a file of the folder: judged by its content, under the line's algorithm or, for
// a guessed one, under each algorithm its length allows. True for a mismatch.
bool check_folder_file_verdict(const ChecksumLine& l, std::string_view line, const std::string& shown,
                               const std::string& content) {
    const AlgorithmInfo* matched = nullptr;
    std::string tried;
    for (const AlgorithmInfo* info : l.candidates()) {
        tried += (tried.empty() ? "" : ", ") + std::string(info->id);
        if (digest_of(info, content) == l.expected) {
            matched = info;
            break;
        }
    }
    if (matched == nullptr) {
        FUZZ_CHECK(take_head(line, "MISMATCH", shown));
        FUZZ_CHECK(line == (l.guessed() ? " (tried " + tried + ")" : std::string()));
        return true;
    }
    FUZZ_CHECK(take_head(line, "OK", shown));
    if (!l.guessed()) {
        FUZZ_CHECK(line.empty());
        return false;
    }
    // Names an algorithm whose digest of the file is the listed one.
    FUZZ_CHECK(line.size() > 3 && line.substr(0, 2) == " (" && line.back() == ')');
    const AlgorithmInfo* named = find_algorithm(line.substr(2, line.size() - 3));
    FUZZ_CHECK(named != nullptr && digest_of(named, content) == l.expected);
    bool candidate = false;
    for (const AlgorithmInfo* info : l.candidates()) candidate = candidate || info == named;
    FUZZ_CHECK(candidate);
    return false;
}

// What each verdict adds to the run's exit status.
struct Outcome {
    bool mismatch = false, failed = false;
};

// One printed line against the listed line it answers.
void check_verdict(const ChecksumLine& l, std::string_view line, const Case& c, Outcome& outcome) {
    const std::string shown = encode_native_name(l.name);
    const Found found = l.name == u"-" ? Found{Place::elsewhere, {}} : locate(l);
    const auto file = found.place == Place::folder ? c.files.find(found.name) : c.files.end();
    if (file != c.files.end()) {
        outcome.mismatch |= check_folder_file_verdict(l, line, shown, file->second);
    } else if (found.place == Place::nowhere) {
        FUZZ_CHECK(take_head(line, "MISSING", shown) && line.empty());
        outcome.failed = true;
    } else {
        // A folder, "./name", a file outside the folder or standard input: unreadable here.
        FUZZ_CHECK(take_head(line, "ERROR", shown) && line.size() > 2 && line.substr(0, 2) == ": ");
        outcome.failed = true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A listed "-" is standard input: it must read as empty, never wait for a terminal.
    if (std::freopen("/dev/null", "rb", stdin) == nullptr) std::abort();
    folder.create("check");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Case c;
    if (!write_case(data, size, c)) return 0;

    const std::string prefix = folder.path() + "/";
    fuzz::CapturedConsole console;
    std::vector<std::u16string> args = {u"-C"};
    if (c.chosen) args.insert(args.end(), {u"-a", u"blake3"});
    args.push_back(decode_native_name(prefix + c.list_name));
    const int status = run_qln(args, Settings(), console, folder_only_opener(prefix));

    const std::vector<ChecksumLine> listed = lines_with_verdicts(c);
    const std::vector<std::string> lines = output_lines(console.out_text);
    // One verdict per line that names a file, in list order.
    FUZZ_CHECK(lines.size() == listed.size());
    Outcome outcome;
    outcome.failed = listed.empty();
    for (size_t i = 0; i < lines.size(); ++i) check_verdict(listed[i], lines[i], c, outcome);
    FUZZ_CHECK(status == (outcome.mismatch ? 2 : outcome.failed ? 1 : 0));
    return 0;
}
