// The command line: any arguments, with files served from memory so no disk is touched for hashing.
#include <unistd.h>

#include <algorithm>

#include "cli/cli.h"
#include "fuzz_support.h"
#include "platform/platform.h"

using namespace qln;

namespace {

// The file's bytes are its own name; a name starting with '!' cannot be opened and one starting
// with '?' fails in the middle of reading.
class NameFile : public InputFile {
public:
    NameFile(std::string bytes, bool fail) : bytes_(std::move(bytes)), fail_(fail) {}
    bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        if (fail_ && at_ > 0) {
            error = 5;
            got = 0;
            return false;
        }
        got = std::min(length, bytes_.size() - at_);
        std::copy_n(bytes_.data() + at_, got, buffer);
        at_ += got;
        if (got == 0 && fail_) return read(buffer, length, got, error);
        return true;
    }
    uint64_t size() override { return bytes_.size(); }

private:
    std::string bytes_;
    bool fail_;
    size_t at_ = 0;
};

std::unique_ptr<InputFile> open_by_name(const std::u16string& path, uint32_t& error) {
    if (!path.empty() && path[0] == u'!') {
        error = 2;
        return nullptr;
    }
    std::string bytes = utf16_to_utf8(path);
    if (bytes.empty()) bytes = "x";
    return std::make_unique<NameFile>(bytes, !path.empty() && path[0] == u'?');
}

bool ends_with_lf(const std::string& s) { return s.empty() || s.back() == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // --verify lists the folder of each name; an empty private folder keeps that quick and fixed.
    char dir[] = "/tmp/qln_fuzz_cli_XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2048) return 0;
    std::vector<std::u16string> args;
    for (std::string_view piece : fuzz::split_nul(fuzz::as_view(data, size))) {
        std::u16string arg = utf8_to_utf16(piece);
        // Names stay inside the private folder: a backslash names no real folder here (on POSIX it
        // is part of the name).
        std::replace(arg.begin(), arg.end(), u'/', u'\\');
        args.push_back(arg);
    }
    if (args.size() > 24) return 0;

    // Heavy algorithms on a few bytes are cheap; "all" would hash 76 times per file, which is fine.
    fuzz::CapturedConsole console;
    int status = run_qln(args, Settings(), console, open_by_name);
    // The options as qln reads them: "-qC" is "-q" "-C".
    args = separate_options(args);
    FUZZ_CHECK(status == 0 || status == 1 || status == 2);
    // With -z each record of standard output ends with a NUL instead (an argument "-z" may also be
    // another option's value or a name after "--", so a NUL end is allowed wherever one is given).
    const bool zero = std::find(args.begin(), args.end(), u"-z") != args.end() ||
                      std::find(args.begin(), args.end(), u"--zero") != args.end();
    FUZZ_CHECK(ends_with_lf(console.out_text) || (zero && console.out_text.back() == '\0'));
    FUZZ_CHECK(ends_with_lf(console.err_text));
    // Every message is an error, but for the warning about improperly formatted lines of --check.
    const bool check = std::find(args.begin(), args.end(), u"-C") != args.end() ||
                       std::find(args.begin(), args.end(), u"--check") != args.end();
    if (status == 0 && !check) FUZZ_CHECK(console.err_text.empty());
    if (status == 0 && check) {
        for (size_t start = 0; start < console.err_text.size();) {
            const size_t end = console.err_text.find('\n', start);
            FUZZ_CHECK(
                std::string_view(console.err_text).substr(start, end - start).ends_with(" improperly formatted"));
            start = end + 1;
        }
    }
    // A mismatch is said: on standard output, or on standard error beside a JSON or CSV document.
    if (status == 2)
        FUZZ_CHECK(console.out_text.find("MISMATCH: ") != std::string::npos ||
                   console.err_text.find("MISMATCH: ") != std::string::npos ||
                   console.out_text.find("\"verdict\": \"MISMATCH\"") != std::string::npos ||
                   std::find(args.begin(), args.end(), u"-q") != args.end() ||
                   std::find(args.begin(), args.end(), u"--quiet") != args.end());
    // Only the JSON form starts with a bracket, and its array is always closed.
    if (console.out_text.rfind("[\n", 0) == 0) {
        FUZZ_CHECK(console.out_text.size() >= 5);
        FUZZ_CHECK(console.out_text.compare(console.out_text.size() - 3, 3, "\n]\n") == 0);
    }
    return 0;
}
