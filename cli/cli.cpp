#include "cli/cli.h"

#include <algorithm>
#include <optional>

#include "cli/algorithm_names.h"
#include "cli/check_run.h"
#include "cli/file_arguments.h"
#include "cli/hash_run.h"
#include "cli/run_outcome.h"
#include "cli/shown_names.h"
#include "core/algorithms/kernels.h"
#include "core/catalogue.h"
#include "platform/platform.h"
#include "qln_version.h"
#include "services/list_names.h"

namespace qln {
namespace {

// Names are written as their bytes; only a terminal is kept from the control characters among them.
class ProcessConsole : public ConsoleOutput {
public:
    void out(std::string_view bytes) override {
        if (out_terminal_)
            write_stdout(terminal_safe(bytes));
        else
            write_stdout(bytes);
    }
    void err(std::string_view bytes) override {
        if (err_terminal_)
            write_stderr(terminal_safe(bytes));
        else
            write_stderr(bytes);
    }

private:
    const bool out_terminal_ = stdout_is_terminal();
    const bool err_terminal_ = stderr_is_terminal();
};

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
    // Only commas: as empty as no list at all, and no more a choice of the default.
    if (selection.empty()) {
        console.err("the --algo list is empty\n");
        return false;
    }
    return true;
}

// Whether what the options name can serve them: standard input once, and one list --update can
// replace. (The rules between the options themselves are option_rules(), checked before.)
bool check_values(const CliOptions& options, ConsoleOutput& console) {
    const bool file_from_input = std::find(options.files.begin(), options.files.end(), u"-") != options.files.end();
    if (options.hmac_file == u"-" && file_from_input) {
        console.err("standard input holds the --hmac-file key; it cannot also be a file to hash\n");
        return false;
    }
    // Standard input is read once: it can hold one of the key, a list of names or a file.
    const size_t lists_from_input = static_cast<size_t>(std::count_if(
        options.name_lists.begin(), options.name_lists.end(), [](const auto& list) { return list.path == u"-"; }));
    if (lists_from_input != 0 && options.hmac_file == u"-") {
        console.err("standard input holds the --hmac-file key; it cannot also be a list of names\n");
        return false;
    }
    if (lists_from_input > 1) {
        console.err("standard input can hold only one list of names\n");
        return false;
    }
    if (lists_from_input != 0 && file_from_input) {
        console.err("standard input holds a list of names; it cannot also be a file to hash\n");
        return false;
    }
    if (options.update) {
        // Checked before anything is read: lines are added in place to one list that is a file of
        // its own.
        if (options.files.size() != 1) {
            console.err("--update adds to one list; " + std::to_string(options.files.size()) + " were given\n");
            return false;
        }
        if (options.files.front() == u"-") {
            console.err("--update cannot add to a list read from standard input\n");
            return false;
        }
        if (!regular_file_exists(options.files.front())) {
            console.err(shown_line(shown_name(options.files.front()) +
                                   ": --update adds only to a list that is a regular file"));
            return false;
        }
        // Through a link the list's folder, where its names start, would be the link's, not the
        // folder the list's own tools check it from.
        if (is_link(options.files.front())) {
            console.err(shown_line(shown_name(options.files.front()) +
                                   ": --update does not add to a list reached through a link"));
            return false;
        }
        if (is_read_only_file(options.files.front())) {
            console.err(shown_line(shown_name(options.files.front()) + ": --update does not add to a read-only list"));
            return false;
        }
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
        console.err(shown_line(shown + ": the key file is larger than 1 MiB"));
        return false;
    }
    if (read == ReadAll::failed) {
        console.err(shown_line(shown + ": " + display_utf8(system_error_text(error))));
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
    check.json = options.format == OutputFormat::json;
    check.jsonl = options.format == OutputFormat::jsonl;
    check.skip_ok = options.skip_ok;
    check.shard = options.shard;
    check.exclude = options.exclude;
    check.progress = options.progress;
    check.unlisted = options.unlisted;
    check.update = options.update;
    check.unmatched = options.unmatched;
    // A line that says nothing of its algorithm may take the one the user named.
    if (!options.algo_list.empty() && selection.size() == 1) check.chosen = selection.front();
    return check;
}

// The --compare value read (nothing when none was given), and the algorithm added to the selection
// that judges it: the one it names, whatever -a chose, as --verify computes the algorithms its
// checksum files need; else, with no -a, the one its length suggests. False when it is no hash, or
// names an algorithm it cannot be a hash of.
bool prepare_compare(const CliOptions& options, std::vector<const AlgorithmInfo*>& selection, ExpectedValue& expected,
                     ConsoleOutput& console) {
    if (options.compare_value.empty()) return true;
    const PastedHash pasted = read_pasted_hash(utf8_to_utf16(options.compare_value));
    if (pasted.hex.empty()) {
        console.err("the --compare value is not a hash\n");
        return false;
    }
    const PastedAlgorithm named = pasted_algorithm(pasted);
    const std::string name = shown_name(pasted.name);
    if (!named.unknown.empty()) {
        console.err(shown_line("the --compare value is a " + name + " hash, which qln does not compute"));
        return false;
    }
    auto add = [&](const AlgorithmInfo* info) {
        if (std::find(selection.begin(), selection.end(), info) == selection.end()) selection.push_back(info);
    };
    expected.hex = pasted.hex;
    if (named.algorithm != nullptr) {
        const size_t digits = named.algorithm->digest_size * 2;
        if (pasted.hex.size() != digits) {
            console.err(shown_line("the --compare value names " + name + ", whose hash has " + std::to_string(digits) +
                                   " digits, not " + std::to_string(pasted.hex.size())));
            return false;
        }
        if (named.hmac && options.hmac_arg.empty()) {
            console.err(shown_line("the --compare value is an " + name + "; give its key with --hmac or --hmac-file"));
            return false;
        }
        expected.algorithm = named.algorithm;
        add(named.algorithm);
        return true;
    }
    std::optional<std::string> guess = algorithm_for_hash_length(expected.hex.size());
    if (guess && options.algo_list.empty())
        if (const AlgorithmInfo* info = find_algorithm(*guess)) add(info);
    return true;
}

void print_catalogue(ConsoleOutput& console) {
    for (const AlgorithmInfo& info : algorithm_catalogue())
        console.out(std::string(info.id) + "\t" + info.display_name + "\t[" + info.group + "]\n");
}

// Reads the command line, checks it, and runs what it selects: the check of lists, or the hashing.
ExitStatus run_arguments(const std::vector<std::u16string>& args, Settings settings, ConsoleOutput& console,
                         const FileOpener& opener) {
    CliOptions options;
    OptionSet given;
    switch (parse_command_line(args, options, settings, given, console)) {
        case ParseEnd::run: break;
        case ParseEnd::help: console.out(help_text()); return ExitStatus::ok;
        case ParseEnd::no_files: console.out(help_text()); return ExitStatus::error;
        case ParseEnd::version: console.out("qln " QLN_VERSION_TEXT "\n" + kernel_report()); return ExitStatus::ok;
        case ParseEnd::list: print_catalogue(console); return ExitStatus::ok;
        case ParseEnd::refused: return ExitStatus::error;
    }
    expand_file_arguments(options);
    std::vector<const AlgorithmInfo*> selection;
    if (!select_algorithms(options, settings, selection, console) || !check_option_rules(given, options, console) ||
        !check_values(options, console) || !read_hmac_key(options, console, opener))
        return ExitStatus::error;
    if (options.check) return run_check(options.files, check_options(options, selection), console, opener);

    ExpectedValue expected;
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
