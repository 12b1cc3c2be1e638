// qln's options, one row each: how an option is spelled, whether it takes a value, its lines in
// --help, what it sets, and the rules between options. The parser, --help, the usage errors, the
// manual page and the shell completions are all made from these rows, so adding an option is
// adding a row (and, where it needs one, a rule).
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/shards.h"

namespace qln {

struct ConsoleOutput;
struct Settings;

// The forms -f chooses; their names are the values -f takes, case matters.
// jsonl: JSON Lines, one object a line.
enum class OutputFormat : uint8_t { text, sum, csv, json, jsonl };
inline constexpr OutputFormat kOutputFormats[] = {OutputFormat::text, OutputFormat::sum, OutputFormat::csv,
                                                  OutputFormat::json, OutputFormat::jsonl};
std::string_view format_name(OutputFormat format);
std::optional<OutputFormat> format_named(std::string_view name);

// What the options set, for one run.
struct CliOptions {
    std::string algo_list;
    OutputFormat format = OutputFormat::text;
    std::string hmac_arg;      // the key's bytes, from --hmac or read from --hmac-file
    std::u16string hmac_file;  // --hmac-file: where the key is read from ("-": standard input)
    std::string compare_value;
    bool verify = false;
    bool quiet = false;
    bool check = false;  // the files are checksum lists to verify
    bool ignore_missing = false;
    bool strict = false;
    bool recursive = false;               // -r: folders named are walked
    std::vector<std::u16string> exclude;  // --exclude, repeated: what walks leave out
    Shard shard;                          // --shard K/N: the part of the files this run takes
    bool tag = false;                     // --tag: BSD lines
    bool zero = false;                    // -z: sum records end with NUL, names unescaped
    bool skip_ok = false;                 // --skip-ok: check lines only for what failed
    // --files-from and --files0-from, in the order given: lists of names read in the run, each
    // before the name options.files holds at `before` (at the end when there is none).
    struct NameList {
        std::u16string path;  // "-": standard input
        bool nul_separated = false;
        size_t before = 0;
    };
    std::vector<NameList> name_lists;
    std::vector<std::u16string> unlisted;  // --unlisted, repeated: folders checked for files no list names
    bool update = false;                   // --update: those files are added to the list
    enum class Progress { automatic, on, off } progress = Progress::automatic;
    std::vector<std::u16string> files;  // "-" is standard input
    // Wildcards among `files` that matched nothing, by their place there, each with the reason its
    // folder could not be searched (0 when it was searched).
    std::map<size_t, uint32_t> unmatched;
};

// One per row of the table, in its order (the order of --help).
enum class OptionId : uint8_t {
    algo,
    list,
    format,
    tag,
    zero,
    upper,
    base64,
    hmac,
    hmac_file,
    compare,
    verify,
    check,
    ignore_missing,
    strict,
    unlisted,
    update,
    quiet,
    skip_ok,
    recursive,
    exclude,
    files_from,
    files0_from,
    shard,
    progress,
    no_progress,
    help,
    version,
};
inline constexpr size_t kOptionCount = static_cast<size_t>(OptionId::version) + 1;
using OptionSet = std::bitset<kOptionCount>;  // the options a command line gave, by id

// What an option's value is, so that a shell completes the right words after it.
enum class ValueKind : uint8_t { none, algorithms, format, file, folder, text };

// Options that answer at once instead of running: the rest of the command line is not read.
enum class Answer : uint8_t { none, help, version, list };

// Where an option's value goes while the arguments are read (options.cpp).
struct ParseState;
using ApplyOption = void (*)(ParseState& state, std::u16string&& value);

struct OptionRow {
    OptionId id;
    char short_name = 0;          // 'a' for -a; 0 when there is only the long form
    const char* long_name = "";   // "--algo"
    const char* value_name = "";  // "LIST" as --help shows it; empty for a flag
    ValueKind value_kind = ValueKind::none;
    const char* help = "";    // its lines in --help, separated by '\n'
    const char* manual = "";  // what the manual page says besides the help, or empty
    Answer answer = Answer::none;
    ApplyOption apply = nullptr;      // sets what the option asks for (not for answers)
    bool repeatable = false;          // given again it adds to the first (--unlisted); else the last wins
    const char* empty_refused = "";   // "value": an empty value is "the --compare value is empty"
    OptionId counts_as = id;          // in the rules: --hmac-file gives the --hmac key another way
    const char* message_name = "";    // how rule messages name it, when not by its long name ("-r")
    const char* other_spelling = "";  // a further spelling that is no GNU option ("/?")

    bool takes_value() const { return value_name[0] != '\0'; }
    std::string_view shown_name() const { return message_name[0] != '\0' ? message_name : long_name; }
};

// Every option, in the order of --help.
std::span<const OptionRow> option_table();
const OptionRow& option_row(OptionId id);
// The option spelled exactly `arg` ("-a", "--algo", "/?"), or nullptr.
const OptionRow* find_option(std::u16string_view arg);

// A rule between options, checked once the command line is read; the first broken rule in the
// order of option_rules() is said, in a message made from the options' names:
//   needs:    "--update goes with --unlisted", "--ignore-missing and --strict go with --check"
//   one_of:   "--hmac and --hmac-file do not go together"
//   excludes: "--check takes no --compare, --verify, --hmac or -r, and prints text, json or jsonl"
struct OptionRule {
    enum class Kind : uint8_t { needs, one_of, excludes } kind;
    std::vector<OptionId> options;           // the rule is about these (any one given)
    std::vector<OptionId> others = {};       // needs: one of these; excludes: none of these
    std::vector<OutputFormat> formats = {};  // excludes: the only formats allowed, or empty for any
};
std::span<const OptionRule> option_rules();
// The message of a broken rule, without the line feed.
std::string rule_message(const OptionRule& rule);

// The arguments with the GNU spellings taken apart: "--algo=sha256" as "--algo" "sha256",
// "-asha256" as "-a" "sha256", "-qr" as "-q" "-r". An option's value and everything after "--" are
// left as they are; an argument that does not come apart so stays whole, to be reported unknown.
std::vector<std::u16string> separate_options(const std::vector<std::u16string>& args);

// What reading the command line came to.
enum class ParseEnd : uint8_t {
    run,       // the options are read, with files to work on and a known format
    help,      // -h: print the help, exit 0
    version,   // --version
    list,      // -l: print the catalogue
    no_files,  // nothing to work on: print the help, exit 1
    refused,   // a usage error, already said on the console
};

// Reads the arguments into `options` (and -u, -b into `settings`), strictly left to right, then
// checks that files were named and the format is known. `given` says which options appeared.
ParseEnd parse_command_line(const std::vector<std::u16string>& args, CliOptions& options, Settings& settings,
                            OptionSet& given, ConsoleOutput& console);

// Whether the rules between the options hold; the first broken one is said.
bool check_option_rules(const OptionSet& given, const CliOptions& options, ConsoleOutput& console);

// qln --help, made from the table.
const std::string& help_text();

}  // namespace qln
