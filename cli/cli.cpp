#include "cli/cli.h"

#include <algorithm>
#include <optional>

#include "cli/algorithm_names.h"
#include "cli/check_run.h"
#include "cli/hash_run.h"
#include "cli/run_outcome.h"
#include "cli/shown_names.h"
#include "core/catalogue.h"
#include "platform/platform.h"
#include "qln_version.h"

namespace qln {
namespace {

constexpr const char* kHelpText =
    "Quillon " QLN_VERSION_TEXT
    " - file hash calculator\n"
    "\n"
    "Usage: qln [options] file...\n"
    "       a file named '-' is standard input; '--' ends the options\n"
    "\n"
    "  -a, --algo LIST     comma separated algorithm ids, or 'all' (all 76)\n"
    "                      (default: the algorithms ticked in Quillon.ini)\n"
    "                      ids match in any letter case, and familiar names work too:\n"
    "                      sha256 sha-256 sha512-256 blake2b blake2s ripemd160 tiger ...\n"
    "                      note: the CRC-32 of zip, SFV files and rhash is 'crc32b'\n"
    "  -l, --list          list all 76 algorithm ids and exit\n"
    "  -f, --format FMT    text (default), sum, csv or json\n"
    "                      'sum' prints '<hash> *<name>' lines (md5sum style)\n"
    "  -u, --upper         upper-case hexadecimal\n"
    "  -b, --base64        Base64 instead of hexadecimal\n"
    "      --hmac KEY      also print HMAC-<algo> where supported\n"
    "      --hmac-file FILE\n"
    "                      the same with the key read from FILE ('-': standard input),\n"
    "                      out of sight of the process list; a final line break is dropped\n"
    "  -c, --compare HASH  compare against HASH (exit code 2 on mismatch)\n"
    "      --verify        use a checksum file next to each file (.md5, .sha256, .sfv, SHA256SUMS)\n"
    "  -C, --check         the files are checksum lists: verify every file they name\n"
    "                      (sha256sum, b3sum, rhash, cksum, openssl...; '-' reads standard input)\n"
    "      --ignore-missing\n"
    "                      with --check: pass over listed files that are not there\n"
    "      --strict        with --check: improperly formatted lines are an error\n"
    "      --unlisted DIR  with --check: then walk DIR as -r does and report each file no\n"
    "                      list names ('UNLISTED: name', exit code 1); may be repeated\n"
    "      --update        with --unlisted: add lines for those files to the one list, in\n"
    "                      its own form, unless a listed file failed the check\n"
    "  -q, --quiet         print nothing, only set the exit code (with -c / --verify / --check)\n"
    "  -r, --recursive     hash the files in the folders named and in their sub-folders,\n"
    "                      in name order; links to folders are not followed\n"
    "      --progress      show the progress line even when standard error is not a terminal\n"
    "      --no-progress   never show the progress line (shown on a terminal once a file,\n"
    "                      or a run of several files, takes more than a second)\n"
    "  -h, --help          this help\n"
    "      --version       print the version\n"
    "Options take their value as the next argument or attached: --algo=sha256, -asha256;\n"
    "flags bundle: -qr.\n"
    "\n"
    "Exit codes: 0 ok, 1 error, 2 hash mismatch.\n";

class ProcessConsole : public ConsoleOutput {
public:
    void out(std::string_view bytes) override { write_stdout(bytes); }
    void err(std::string_view bytes) override { write_stderr(bytes); }
};

// The options that take a value, as the command line may write them.
bool takes_value(std::u16string_view option) {
    return option == u"-a" || option == u"--algo" || option == u"-f" || option == u"--format" || option == u"-c" ||
           option == u"--compare" || option == u"--hmac" || option == u"--hmac-file" || option == u"--unlisted";
}
bool is_short_flag(char16_t letter) {
    return std::u16string_view(u"hlubqrC").find(letter) != std::u16string_view::npos;
}

}  // namespace

// The arguments with the GNU spellings taken apart: "--algo=sha256" as "--algo" "sha256",
// "-asha256" as "-a" "sha256", "-qr" as "-q" "-r". An option's value and everything after "--" are
// left as they are; an argument that does not come apart so stays whole, to be reported unknown.
std::vector<std::u16string> separate_options(const std::vector<std::u16string>& args) {
    std::vector<std::u16string> out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::u16string& a = args[i];
        if (a == u"--") {
            out.insert(out.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        const size_t equals = a.find(u'=');
        if (a.starts_with(u"--") && equals != std::u16string::npos && takes_value(a.substr(0, equals))) {
            out.push_back(a.substr(0, equals));
            out.push_back(a.substr(equals + 1));
            continue;
        }
        if (a.size() > 2 && a[0] == u'-' && a[1] != u'-') {
            std::vector<std::u16string> parts;
            bool separates = true, value_next = false;
            for (size_t at = 1; at < a.size(); ++at) {
                const std::u16string option{u'-', a[at]};
                if (takes_value(option)) {
                    parts.push_back(option);
                    if (at + 1 < a.size())
                        parts.push_back(a.substr(at + 1));
                    else
                        value_next = true;
                    break;
                }
                if (!is_short_flag(a[at])) {
                    separates = false;
                    break;
                }
                parts.push_back(option);
            }
            if (separates) {
                out.insert(out.end(), parts.begin(), parts.end());
                if (value_next && i + 1 < args.size()) out.push_back(args[++i]);
                continue;
            }
        }
        out.push_back(a);
        if (takes_value(a) && i + 1 < args.size()) out.push_back(args[++i]);
    }
    return out;
}

namespace {

// Reads the arguments into `options` (and -u, -b into `settings`). Nothing when they ask for a
// run; otherwise the status to end with, after the help, the version or the list of algorithms
// was printed, or what is wrong was said.
std::optional<ExitStatus> parse_arguments(const std::vector<std::u16string>& given, CliOptions& options,
                                          Settings& settings, ConsoleOutput& console) {
    const std::vector<std::u16string> args = separate_options(given);
    if (args.empty()) {
        console.out(kHelpText);
        return ExitStatus::error;
    }
    bool options_ended = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::u16string& a = args[i];
        if (options_ended) {
            options.files.push_back(a);
            continue;
        }
        if (a == u"--") {
            options_ended = true;
            continue;
        }
        if (a == u"-h" || a == u"--help" || a == u"/?") {
            console.out(kHelpText);
            return ExitStatus::ok;
        }
        if (a == u"--version") {
            console.out("qln " QLN_VERSION_TEXT "\n");
            return ExitStatus::ok;
        }
        if (a == u"-l" || a == u"--list") {
            for (const AlgorithmInfo& info : algorithm_catalogue())
                console.out(std::string(info.id) + "\t" + info.display_name + "\t[" + info.group + "]\n");
            return ExitStatus::ok;
        }
        std::string* value = a == u"-a" || a == u"--algo"      ? &options.algo_list
                             : a == u"-f" || a == u"--format"  ? &options.format
                             : a == u"--hmac"                  ? &options.hmac_arg
                             : a == u"-c" || a == u"--compare" ? &options.compare_value
                                                               : nullptr;
        if (a == u"--hmac-file" || a == u"--unlisted") {
            if (i + 1 == args.size()) {
                console.err("missing value for " + utf16_to_utf8(a) + "\n");
                return ExitStatus::error;
            }
            if (a == u"--unlisted")
                options.unlisted.push_back(args[++i]);
            else
                options.hmac_file = args[++i];
        } else if (value != nullptr) {
            if (i + 1 == args.size()) {
                console.err("missing value for " + utf16_to_utf8(a) + "\n");
                return ExitStatus::error;
            }
            // The HMAC key is bytes: on POSIX the argument's own, on Windows the UTF-8 form of
            // the typed text.
            *value = value == &options.hmac_arg ? encode_native_name(args[i + 1]) : utf16_to_utf8(args[i + 1]);
            // An empty value would turn the check off, and a script whose variable came out empty
            // would pass: the check it asked for is refused instead.
            if (value->empty() && (value == &options.compare_value || value == &options.hmac_arg)) {
                console.err(value == &options.hmac_arg ? "the --hmac key is empty\n"
                                                       : "the --compare value is empty\n");
                return ExitStatus::error;
            }
            ++i;
        } else if (a == u"-u" || a == u"--upper") {
            settings.uppercase = 1;
        } else if (a == u"-b" || a == u"--base64") {
            settings.hash_form = 1;
        } else if (a == u"--verify") {
            options.verify = true;
        } else if (a == u"-q" || a == u"--quiet") {
            options.quiet = true;
        } else if (a == u"-r" || a == u"--recursive") {
            options.recursive = true;
        } else if (a == u"--progress") {
            options.progress = CliOptions::Progress::on;
        } else if (a == u"--no-progress") {
            options.progress = CliOptions::Progress::off;
        } else if (a == u"-C" || a == u"--check") {
            options.check = true;
        } else if (a == u"--ignore-missing") {
            options.ignore_missing = true;
        } else if (a == u"--strict") {
            options.strict = true;
        } else if (a == u"--update") {
            options.update = true;
        } else if (a.size() >= 2 && a[0] == u'-') {
            console.err("unknown option " + utf16_to_utf8(a) + "\n");
            return ExitStatus::error;
        } else {
            options.files.push_back(a);
        }
    }

    if (options.files.empty()) {
        console.out(kHelpText);
        return ExitStatus::error;
    }
    const std::string& f = options.format;
    if (f != "text" && f != "sum" && f != "csv" && f != "json") {
        console.err("unknown format '" + f + "'\n");
        return ExitStatus::error;
    }
    return std::nullopt;
}

// The algorithms -a names, in its order, or those the settings tick; false when a name is unknown.
bool select_algorithms(const CliOptions& options, const Settings& settings,
                       std::vector<const AlgorithmInfo*>& selection, ConsoleOutput& console) {
    if (options.algo_list.empty()) {
        selection = enabled_algorithms(settings);
        return true;
    }
    if (means_all_algorithms(options.algo_list)) {
        for (const AlgorithmInfo& info : algorithm_catalogue()) selection.push_back(&info);
        return true;
    }
    size_t start = 0;
    while (start <= options.algo_list.size()) {
        size_t comma = options.algo_list.find(',', start);
        if (comma == std::string::npos) comma = options.algo_list.size();
        std::string piece = options.algo_list.substr(start, comma - start);
        start = comma + 1;
        if (piece.empty()) continue;
        const AlgorithmInfo* info = algorithm_by_name(piece);
        if (info == nullptr) {
            console.err("unknown algorithm '" + piece + "' (see --list)\n");
            if (std::optional<std::string> near = suggest_algorithm(piece))
                console.err("did you mean '" + *near + "'?\n");
            return false;
        }
        selection.push_back(info);
    }
    return true;
}

// Whether the options go together: --check takes its own.
bool validate_options(const CliOptions& options, ConsoleOutput& console) {
    if (!options.check && (options.ignore_missing || options.strict)) {
        console.err("--ignore-missing and --strict go with --check\n");
        return false;
    }
    if (!options.hmac_arg.empty() && !options.hmac_file.empty()) {
        console.err("--hmac and --hmac-file do not go together\n");
        return false;
    }
    if (options.hmac_file == u"-" &&
        std::find(options.files.begin(), options.files.end(), u"-") != options.files.end()) {
        console.err("standard input holds the --hmac-file key; it cannot also be a file to hash\n");
        return false;
    }
    if (options.update && options.unlisted.empty()) {
        console.err("--update goes with --unlisted\n");
        return false;
    }
    if (!options.check && !options.unlisted.empty()) {
        console.err("--unlisted goes with --check\n");
        return false;
    }
    if (options.update) {
        // Checked before anything is read: the list is replaced by a new file, which only a
        // single list that is a file of its own can be.
        if (options.files.size() != 1) {
            console.err("--update adds to one list; " + std::to_string(options.files.size()) + " were given\n");
            return false;
        }
        if (options.files.front() == u"-") {
            console.err("--update cannot add to a list read from standard input\n");
            return false;
        }
        if (!regular_file_exists(options.files.front())) {
            console.err(shown_name(options.files.front()) + ": --update adds only to a list that is a regular file\n");
            return false;
        }
        // The new file would take the place of the link, not of the list it leads to.
        if (is_link(options.files.front())) {
            console.err(shown_name(options.files.front()) +
                        ": --update does not add to a list reached through a link\n");
            return false;
        }
        if (is_read_only_file(options.files.front())) {
            console.err(shown_name(options.files.front()) + ": --update does not add to a read-only list\n");
            return false;
        }
    }
    if (options.check &&
        (options.verify || options.recursive || !options.compare_value.empty() || !options.hmac_arg.empty() ||
         !options.hmac_file.empty() || (options.format != "text" && options.format != "json"))) {
        console.err("--check takes no --compare, --verify, --hmac or -r, and prints text or json\n");
        return false;
    }
    return true;
}

// The key --hmac-file names, into options.hmac_arg: the file's bytes without one final line break
// (LF or CR LF), so that "echo key > file" gives "key". The key itself is never written anywhere.
bool read_hmac_key(CliOptions& options, ConsoleOutput& console, const FileOpener& opener) {
    if (options.hmac_file.empty()) return true;
    constexpr uint64_t kMaxKeyBytes = 1u << 20;
    const std::string shown = options.hmac_file == u"-" ? "standard input" : shown_name(options.hmac_file);
    uint32_t error = 0;
    std::unique_ptr<InputFile> file =
        options.hmac_file == u"-" && !opener ? open_standard_input() : open_with(opener, options.hmac_file, error);
    ReadAll read = file ? read_all(*file, kMaxKeyBytes, options.hmac_arg, error) : ReadAll::failed;
    if (read == ReadAll::too_large) {
        console.err(shown + ": the key file is larger than 1 MiB\n");
        return false;
    }
    if (read == ReadAll::failed) {
        console.err(shown + ": " + utf16_to_utf8(system_error_text(error)) + "\n");
        return false;
    }
    std::string& key = options.hmac_arg;
    if (key.ends_with('\n')) {
        key.pop_back();
        if (key.ends_with('\r')) key.pop_back();
    }
    if (key.empty()) {
        console.err("the --hmac-file key is empty\n");
        return false;
    }
    return true;
}

CheckOptions check_options(const CliOptions& options, const std::vector<const AlgorithmInfo*>& selection) {
    CheckOptions check;
    check.ignore_missing = options.ignore_missing;
    check.strict = options.strict;
    check.quiet = options.quiet;
    check.json = options.format == "json";
    check.progress = options.progress;
    check.unlisted = options.unlisted;
    check.update = options.update;
    // A line that says nothing of its algorithm may take the one the user named.
    if (!options.algo_list.empty() && selection.size() == 1) check.chosen = selection.front();
    return check;
}

// The --compare value as lower-case hexadecimal (empty when none was given), and with no -a the
// algorithm its length suggests added to the selection; false when it is not a hash.
bool prepare_compare(const CliOptions& options, std::vector<const AlgorithmInfo*>& selection, std::string& expected,
                     ConsoleOutput& console) {
    if (options.compare_value.empty()) return true;
    expected = normalize_expected_hash(utf8_to_utf16(options.compare_value));
    if (expected.empty()) {
        console.err("the --compare value is not a hash\n");
        return false;
    }
    std::optional<std::string> guess = algorithm_for_hash_length(expected.size());
    if (guess && options.algo_list.empty()) {
        bool present = false;
        for (const AlgorithmInfo* a : selection) present = present || *guess == a->id;
        const AlgorithmInfo* info = find_algorithm(*guess);
        if (!present && info != nullptr) selection.push_back(info);
    }
    return true;
}

// Reads the command line, checks it, and runs what it selects: the check of lists, or the hashing.
ExitStatus run_arguments(const std::vector<std::u16string>& args, Settings settings, ConsoleOutput& console,
                         const FileOpener& opener) {
    CliOptions options;
    if (const std::optional<ExitStatus> answered = parse_arguments(args, options, settings, console)) return *answered;
    std::vector<const AlgorithmInfo*> selection;
    if (!select_algorithms(options, settings, selection, console) || !validate_options(options, console) ||
        !read_hmac_key(options, console, opener))
        return ExitStatus::error;
    if (options.check) return run_check(options.files, check_options(options, selection), console, opener);

    std::string expected;
    if (!prepare_compare(options, selection, expected, console)) return ExitStatus::error;
    if (selection.empty()) {
        console.err("no algorithm selected\n");
        return ExitStatus::error;
    }
    return run_hashing(options, settings, selection, expected, console, opener);
}

}  // namespace

ConsoleOutput& process_console() {
    static ProcessConsole console;
    return console;
}

int run_qln(const std::vector<std::u16string>& args, Settings settings, ConsoleOutput& console,
            const FileOpener& opener) {
    return exit_code(run_arguments(args, std::move(settings), console, opener));
}

}  // namespace qln
