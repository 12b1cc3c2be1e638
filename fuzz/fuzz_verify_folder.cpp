// The whole --verify path over a folder the fuzzer writes: discovery, decoding, line parsing and
// the verdicts printed by qln. The one property that matters most: "OK" only for a matching file.
#include <algorithm>
#include <set>

#include "cli/cli.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "services/checksum_files.h"

using namespace qln;

namespace {

fuzz::ScratchFolder folder;

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder.create("verify");
    return 0;
}

// Input: the target's bytes, then files, each a name and a content, every field preceded by its
// length (one byte for names and the target, two for contents).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FieldReader in{fuzz::as_view(data, size)};
    std::string_view target;
    if (!in.field(1, target)) return 0;

    folder.clear();
    folder.write("data.bin", target);
    std::set<std::string> written;
    for (int files = 0; files < 12; ++files) {
        std::string_view name_raw, content;
        if (!in.file(64, name_raw, content)) break;
        const std::string name = fuzz::folder_file_name(name_raw);
        if (name.empty() || lower(name) == "data.bin") continue;
        folder.write(name, content);
        written.insert(name);
    }

    const std::u16string path = utf8_to_utf16(folder.path() + "/data.bin");
    const std::vector<ChecksumEntry> entries = find_checksum_entries(path);
    FUZZ_CHECK(entries.size() <= kMaxChecksumCandidates && entries.size() <= written.size());
    std::set<std::u16string> seen;
    for (const ChecksumEntry& e : entries) {
        FUZZ_CHECK(seen.insert(e.checksum_file).second);  // one entry per checksum file
        FUZZ_CHECK(written.count(encode_native_name(e.checksum_file)) == 1);
        FUZZ_CHECK(!e.expected.empty() && !e.candidates().empty());
    }

    fuzz::CapturedConsole console;
    int status = run_qln({u"--verify", u"-a", u"crc32", path}, Settings(), console);
    // Every file the fuzzer wrote can be read; nothing verified is said, and is not a success. A
    // checksum file passed over is named, as a file of the folder, each on a line of its own.
    std::string_view err = console.err_text;
    if (entries.empty()) {
        FUZZ_CHECK(err.ends_with("no file was verified\n"));
        err.remove_suffix(std::string_view("no file was verified\n").size());
    }
    const std::string note_start = "qln: " + folder.path() + "/";
    while (!err.empty()) {
        if (err.starts_with('\\')) err.remove_prefix(1);  // a note naming a file with a line break
        FUZZ_CHECK(err.starts_with(note_start));
        const size_t end = err.find('\n');
        FUZZ_CHECK(end != std::string_view::npos);
        err.remove_prefix(end + 1);
    }
    // The verdicts close the output: one line per entry, in order, each "OK" exactly when the
    // digest agrees. A checksum file's name is its own bytes, and a line whose name holds a line
    // break is escaped, so every verdict stays one line.
    std::string verdicts;
    bool any_mismatch = false;
    for (const ChecksumEntry& e : entries) {
        // Judged by the first algorithm it is tried as that gives its digest. A line whose
        // algorithm only its length suggests says which one that was, or which were tried.
        const AlgorithmInfo* agreeing = nullptr;
        std::string tried;
        for (const AlgorithmInfo* info : e.candidates()) {
            HasherPtr h = info->factory();
            h->update(reinterpret_cast<const uint8_t*>(target.data()), target.size());
            if (agreeing == nullptr && h->final() == e.expected) agreeing = info;
            tried += (tried.empty() ? "tried " : ", ") + std::string(info->id);
        }
        std::string note;
        if (e.guessed()) note = agreeing != nullptr ? ", " + std::string(agreeing->id) : "; " + tried;
        verdicts += fuzz::gnu_line((agreeing != nullptr ? "OK: " : "MISMATCH: ") + utf16_to_utf8(path) + " (" +
                                   encode_native_name(e.checksum_file) + note + ")");
        any_mismatch = any_mismatch || agreeing == nullptr;
    }
    if (entries.empty()) verdicts = "NO CHECKSUM FILE: " + utf16_to_utf8(path) + "\n";
    const std::string& out = console.out_text;
    FUZZ_CHECK(out.size() >= verdicts.size() &&
               out.compare(out.size() - verdicts.size(), verdicts.size(), verdicts) == 0);
    FUZZ_CHECK(status == (entries.empty() ? 1 : any_mismatch ? 2 : 0));
    size_t lines = 0;
    for (char c : verdicts) lines += c == '\n';
    FUZZ_CHECK(lines == std::max<size_t>(entries.size(), 1));
    return 0;
}
