/*
 * Holds the table of options and the rules between them, and reads the command line by them.
 * parse_command_line() first has separate_options() bring the arguments into one form, an option
 * and then its value, looks each one up with find_option() and calls the row's `apply`, which
 * writes to the options or settings through ParseState. It also marks each option in an OptionSet,
 * which check_option_rules() judges afterwards, once the format is settled. The help text is made
 * from the same rows, and option_table() and option_rules() give them to other code, so a new
 * option is a new row, placed where its OptionId stands.
 */
#include "cli/options.h"

#include <algorithm>

#include "cli/cli.h"
#include "platform/platform.h"
#include "qln_version.h"
#include "services/settings.h"

namespace qln {

// What the options set while the arguments are read; the format stays as typed until the end,
// where an unknown one is said (after a missing file name, which prints the help instead).
struct ParseState {
    // Both references are to objects of parse_command_line()'s caller, so what an `apply` has set
    // stays set even when a later argument is refused.
    ParseState(CliOptions& o, Settings& s) : options(o), settings(s) {}
    CliOptions& options;
    Settings& settings;
    std::string format = "text";
    // Tells a typed "text" from the default: `--tag` and `--zero` turn only the default into
    // "sum".
    bool format_given = false;
    std::string refused;  // a value an option cannot take, said once it was read
};

namespace {

using enum OptionId;

// clang-format off
constexpr OptionRow kOptions[] = {
    {.id = algo, .short_name = 'a', .long_name = "--algo", .value_name = "LIST", .value_kind = ValueKind::algorithms,
     .help = "comma separated algorithm ids, or 'all' (all 76)\n"
             "(default: the algorithms ticked in Quillon.ini)\n"
             "ids match in any letter case, and familiar names work too:\n"
             "sha256 sha-256 sha512-256 blake2b blake2s ripemd160 tiger ...\n"
             "note: the CRC-32 of zip, SFV files and rhash is 'crc32b'",
     .apply = [](ParseState& s, std::u16string&& v) { s.options.algo_list = utf16_to_utf8(v); },
     .empty_refused = "list"},
    {.id = list, .short_name = 'l', .long_name = "--list",
     .help = "list all 76 algorithm ids and exit",
     .answer = Answer::list},
    {.id = format, .short_name = 'f', .long_name = "--format", .value_name = "FMT", .value_kind = ValueKind::format,
     .help = "text (default), sum, csv, json or jsonl\n"
             "'sum' prints '<hash> *<name>' lines (md5sum style)\n"
             "'jsonl' prints one JSON object a line",
     .manual = "In the `sum` format the name is written as given (`a/x` and `b/x` stay two files), as sha256sum\n"
               "writes it, and the CSV rows keep it so too. With one algorithm a line is the md5sum layout,\n"
               "which sha256sum -c and the like read back; with several, each line ends in the algorithm's\n"
               "name after two blanks (`5891b5... *r.bin  (SHA2 256)`), which `qln --check` reads back as\n"
               "that algorithm's line. An `xxh3-64` hash is written behind xxhsum's `XXH3_`\n"
               "(`XXH3_3d5a... *a.txt`), as xxhsum 0.8.3 writes and reads it, because 16 plain digits are XXH64\n"
               "to `xxhsum -c`; `xxh3-128` lines are plain and `xxhsum -c` reads them as XXH128.",
     .apply = [](ParseState& s, std::u16string&& v) {
         // Any text is taken here, and a second -f replaces the first. Whether the name is known
         // is asked once, after the last argument.
         s.format = utf16_to_utf8(v);
         s.format_given = true;
     }},
    {.id = tag, .long_name = "--tag",
     .help = "BSD lines 'SHA256 (name) = hash', one per algorithm and\n"
             "file, as sha256sum --tag and rhash --bsd (implies -f sum)",
     .manual = "`--tag` writes BSD lines, `SHA256 (name) = hash`, one for each algorithm and file, with the tags\n"
               "other tools write and read back: `MD5`, `SHA1`, `SHA256`, `SHA512`, `BLAKE2b`, `SM3` as coreutils\n"
               "writes them, `CRC32` (for `crc32b`), `RMD160`, `TIGER`, `GOST94`, `GOST12-256`, `SHA3-256` as rhash\n"
               "does, `XXH32`, `XXH64`, `XXH3`, `XXH128` as xxhsum does, and else the id in upper case\n"
               "(`BLAKE3`, `HAVAL-256-5`; `CRC32-BZIP2` for the catalogue's own `crc32`). It is the form to write\n"
               "when a list holds several algorithms: `qln --check` and `rhash -c` read such a list whole, and\n"
               "the coreutils tool of an algorithm (`sha256sum -c`, `b2sum -c`, `md5sum -c`, `cksum -c`) reads\n"
               "the list of that one algorithm; `-f sum` names the algorithm in a note after the name, which\n"
               "only qln reads. Names are those of `-f sum` (the name as given, the path a walk built), escaped\n"
               "as there; `-u` and `-b`\n"
               "apply to the hash. It implies `-f sum` and takes no `--hmac`: nothing reading the line would\n"
               "know its hash is keyed.",
     .apply = [](ParseState& s, std::u16string&&) { s.options.tag = true; }},
    {.id = zero, .short_name = 'z', .long_name = "--zero",
     .help = "end each line of -f sum or --tag with a NUL and write\n"
             "names unescaped, as sha256sum -z (implies -f sum)",
     .manual = "`-z` ends each record of `-f sum` or `--tag` with a NUL instead of a line feed and writes names as\n"
               "they are, never escaped, as `sha256sum -z` does, so that a name holding a line feed reaches a\n"
               "program reading NUL-separated records whole; the lines of `-c` and `--verify` then go to standard\n"
               "error. As coreutils 9.1 refuses `sha256sum -c -z` (\"the --zero option is not supported when\n"
               "verifying checksums\"), `-z` with `--check` is an error.",
     .apply = [](ParseState& s, std::u16string&&) { s.options.zero = true; }},
    {.id = upper, .short_name = 'u', .long_name = "--upper",
     .help = "upper-case hexadecimal",
     .apply = [](ParseState& s, std::u16string&&) { s.settings.uppercase = 1; }},
    {.id = base64, .short_name = 'b', .long_name = "--base64",
     .help = "Base64 instead of hexadecimal",
     .apply = [](ParseState& s, std::u16string&&) { set_hash_form(s.settings, HashForm::base64); }},
    // The key is bytes: on POSIX the argument's own, on Windows the UTF-8 form of the typed text.
    {.id = hmac, .long_name = "--hmac", .value_name = "KEY", .value_kind = ValueKind::text,
     .help = "also print HMAC-<algo> where supported",
     .apply = [](ParseState& s, std::u16string&& v) { s.options.hmac_arg = encode_native_name(v); },
     .empty_refused = "key"},
    {.id = hmac_file, .long_name = "--hmac-file", .value_name = "FILE", .value_kind = ValueKind::file,
     .help = "the same with the key read from FILE ('-': standard input),\n"
             "out of sight of the process list; a final line break is dropped",
     .manual = "`--hmac-file FILE` reads the HMAC key from a file (`-`: standard input), where `--hmac KEY`\n"
               "would show it to every user of the machine in the process list. The key is the file's bytes\n"
               "without one final line break (LF or CR LF), so `echo key > k` gives the key `key`; an empty key,\n"
               "or both options at once, is an error, and the key appears in no output.",
     .apply = [](ParseState& s, std::u16string&& v) { s.options.hmac_file = std::move(v); },
     .counts_as = hmac},
    {.id = compare, .short_name = 'c', .long_name = "--compare", .value_name = "HASH", .value_kind = ValueKind::text,
     .help = "compare against HASH (exit code 2 on mismatch)",
     .manual = "`-c` reads a value as a user pastes it: a hash on its own, in byte groups (`ab:cd:ef:01`,\n"
               "`AB CD EF 01`) or in groups of four or eight digits, or the whole line a tool printed around it:\n"
               "`openssl dgst` with or without `-c`, `openssl x509 -fingerprint` (`sha256 Fingerprint=95:7E:...`),\n"
               "the lines of `sha256sum`, `sha256sum --tag`, `cksum -a`, `b3sum`, `rhash` (BSD and SFV forms),\n"
               "`xxhsum` and `gpg --print-md`, and qln's own `SHA2 256: ...`. A value that is not one hash (two\n"
               "hashes, a word with other letters among its digits, groups of unlike lengths, the decimal sums of\n"
               "plain `cksum` and `sum`) is refused, `the --compare value is not a hash` (exit status 1), rather\n"
               "than compared as another value. A line that names its algorithm (the tag of `b2sum --tag` or\n"
               "`openssl dgst -sm3`, a fingerprint's `sha1`, qln's `SHA2 256:`) is judged by that algorithm alone,\n"
               "which the run computes whatever `-a` chose, as `--verify` computes what its checksum files need;\n"
               "one that names an algorithm qln does not compute (`BLAKE2b-256 (f) = ...`), or whose hash is of\n"
               "another length than its algorithm's, is refused, and an `HMAC-...` line asks for its key.\n"
               "Otherwise, without `-a`, the value's length adds the algorithm `--check` tries\n"
               "first for a hash of that length (16 digits xxh64, 32 MD5, 48 Tiger, 64 SHA-256, ...). With\n"
               "`--hmac KEY` it is compared with the HMAC results only: the plain digest, which anyone can\n"
               "compute, does not pass for an authenticity check. An empty value (`-c ''`) or key (`--hmac ''`)\n"
               "is an error, so a script whose variable came out empty fails instead of checking nothing; so is\n"
               "an empty `-a ''` (or one of commas only), which would otherwise run the default algorithms.",
     .apply = [](ParseState& s, std::u16string&& v) { s.options.compare_value = utf16_to_utf8(v); },
     .empty_refused = "value"},
    {.id = verify, .long_name = "--verify",
     .help = "use a checksum file next to each file (.md5, .sha256, .sfv, SHA256SUMS)",
     .apply = [](ParseState& s, std::u16string&&) { s.options.verify = true; }},
    {.id = check, .short_name = 'C', .long_name = "--check",
     .help = "the files are checksum lists: verify every file they name\n"
             "(sha256sum, b3sum, rhash, cksum, openssl...; '-' reads standard input)",
     .apply = [](ParseState& s, std::u16string&&) { s.options.check = true; }},
    {.id = ignore_missing, .long_name = "--ignore-missing",
     .help = "with --check: pass over listed files that are not there",
     .apply = [](ParseState& s, std::u16string&&) { s.options.ignore_missing = true; }},
    {.id = strict, .long_name = "--strict",
     .help = "with --check: improperly formatted lines are an error",
     .apply = [](ParseState& s, std::u16string&&) { s.options.strict = true; }},
    {.id = unlisted, .long_name = "--unlisted", .value_name = "DIR", .value_kind = ValueKind::folder,
     .help = "with --check: then walk DIR as -r does and report each file no\n"
             "list names ('UNLISTED: name', exit code 1); may be repeated",
     .apply = [](ParseState& s, std::u16string&& v) { s.options.unlisted.push_back(std::move(v)); },
     .repeatable = true},
    {.id = update, .long_name = "--update",
     .help = "with --unlisted: add lines for those files to the one list, in\n"
             "its own form, unless a listed file failed the check",
     .apply = [](ParseState& s, std::u16string&&) { s.options.update = true; }},
    {.id = quiet, .short_name = 'q', .long_name = "--quiet",
     .help = "print nothing, only set the exit code (with -c / --verify / --check)",
     .apply = [](ParseState& s, std::u16string&&) { s.options.quiet = true; }},
    {.id = skip_ok, .long_name = "--skip-ok",
     .help = "with --check or --verify: print only the files that failed",
     .manual = "`--skip-ok` leaves out the lines of files that matched, as rhash's `--skip-ok` does: what is left\n"
               "is what needs looking at, on a screen or in a log. The summary and the exit status are as without it.",
     .apply = [](ParseState& s, std::u16string&&) { s.options.skip_ok = true; }},
    {.id = recursive, .short_name = 'r', .long_name = "--recursive",
     .help = "hash the files in the folders named and in their sub-folders,\n"
             "in name order; links to folders are not followed",
     .manual = "`-r` walks the folders named on the command line: every file in them and in their sub-folders, each\n"
               "folder's entries in the byte order of their names (UTF-8 on Windows), a sub-folder where its name\n"
               "falls, depth first, so `photos/a/x.jpg` comes before `photos/a.jpg` (`a` before `a.jpg`); the order\n"
               "is the same on every file system and in every run, and the files named and listed come in\n"
               "command-line order, each folder walked in its place. Names are the paths the walk builds from the\n"
               "folder as typed (`photos/2024/a.jpg`), joined with the separator typed in it, else the system's. In\n"
               "the `sum` format that path is written, so the list checks from the folder\n"
               "it was made in. A link to a file is hashed; a link to a folder, or a junction, is not entered, so a\n"
               "walk never loops. A sub-folder that cannot be read is reported as `qln: photos/private: Permission\n"
               "denied` (exit status 1) and the walk goes on. Files named beside folders are hashed as before, and\n"
               "without `-r` a folder is an error.",
     .apply = [](ParseState& s, std::u16string&&) { s.options.recursive = true; },
     .message_name = "-r"},
    {.id = exclude, .long_name = "--exclude", .value_name = "GLOB", .value_kind = ValueKind::text,
     .help = "with -r or --unlisted: leave out files and folders whose\n"
             "name, or path below the folder walked, matches GLOB;\n"
             "may be repeated",
     .manual = "`--exclude GLOB` leaves out of a walk (`-r`, `--unlisted`) every file and folder that GLOB matches,\n"
               "and a folder left out is not entered: `--exclude '*.tmp' --exclude .git`. GLOB follows fnmatch:\n"
               "`*` any run of characters, `?` one character, `[a-z]`, `[!a-z]` and `[[:digit:]]` one of a set or\n"
               "not, `\\` before a character that character itself (a `\\` that ends GLOB matches nothing).\n"
               "Without a `/` it is matched with each entry's name, at any depth; with one, with the entry's\n"
               "path below the folder walked, `/` between its parts, and `*` never crosses a `/` (fnmatch's\n"
               "`FNM_PATHNAME`): `build/*.o` leaves out the `.o` files of the top folder `build`, `/dist` only\n"
               "the `dist` at the top. A GLOB that ends in `/` matches folders only (`cache/`). A leading dot is\n"
               "matched as any character. On Windows, `\\` separates folders in\n"
               "GLOB as in paths (`build\\*.o`) and escapes nothing, and letter case is ignored, as the file system\n"
               "ignores it (`*.TMP` leaves out `a.tmp`); on POSIX, case counts. Files named on the command line or\n"
               "in a list are hashed as named.",
     .apply = [](ParseState& s, std::u16string&& v) { s.options.exclude.push_back(std::move(v)); },
     .repeatable = true, .empty_refused = "pattern"},
    {.id = files_from, .long_name = "--files-from", .value_name = "FILE", .value_kind = ValueKind::file,
     .help = "also hash the files FILE names, one a line ('-': standard\n"
             "input)",
     .manual = "`--files-from FILE` hashes the files FILE names, one a line, as xxhsum's `--files-from` reads them,\n"
               "and `--files0-from FILE` those it names each ended by a NUL, as `du` and `wc` read the output of\n"
               "`find -print0`; `-` is standard input. The list is read as the run goes, so ten million names cost\n"
               "no more memory than ten, and its names come in their order where the option stands among the\n"
               "names on the command line, with the output naming them would give: a name that is not there is\n"
               "reported as on the command line, a folder is walked with `-r`, `-` is standard input. A line list\n"
               "may be UTF-8, UTF-16 with its byte order mark (PowerShell's `>`), or bytes; when its first line\n"
               "ends in CR LF, a carriage return is dropped from the end of every line, and empty lines are passed\n"
               "over; a name is taken as it is, blanks and backslashes included. A name holding a line feed needs\n"
               "`--files0-from`, where an empty name is an error (`qln: -:2: invalid zero-length file name`) and\n"
               "the last name may lack its NUL. The totals of the progress line are not known ahead. Wildcards in\n"
               "a list are names, on Windows too. Both options may be repeated.",
     .apply = [](ParseState& s, std::u16string&& v) {
         // The number of file names read so far marks the place of the list among them: in `a b
         // --files-from L c` it is 2, so the names of L come after b and before c. The flag says
         // whether a NUL ends each name; here it does not.
         s.options.name_lists.push_back({std::move(v), false, s.options.files.size()});
     },
     .repeatable = true, .empty_refused = "file name"},
    {.id = files0_from, .long_name = "--files0-from", .value_name = "FILE", .value_kind = ValueKind::file,
     .help = "the same with the names each ended by a NUL (find -print0)",
     .apply = [](ParseState& s, std::u16string&& v) {
         // Goes into the same vector as the lists of --files-from, so that lists of both forms
         // keep the order they were given in.
         s.options.name_lists.push_back({std::move(v), true, s.options.files.size()});
     },
     .repeatable = true, .empty_refused = "file name"},
    {.id = shard, .long_name = "--shard", .value_name = "K/N", .value_kind = ValueKind::text,
     .help = "hash only the files of shard K of N, chosen by their\n"
             "path: N runs on N machines share one tree or list",
     .manual = "`--shard K/N` hashes only the files of shard K of N: each file belongs to exactly one shard,\n"
               "chosen by its path as qln names it (as typed, as listed, or as the walk built it), so N runs, on N\n"
               "machines that do not talk to each other, together hash every file once, and their outputs\n"
               "concatenated hold exactly the lines of one run over everything. The shard of a path is XXH64\n"
               "(seed 0) of its bytes (UTF-8; on POSIX a name's own bytes; `\\` between folders taken as `/` on\n"
               "Windows), modulo N, plus 1: the same on every machine, system and build, and checkable by hand:\n"
               "`printf %s tree/a.txt | xxhsum -H64` gives the number. Name the tree the same way on every machine\n"
               "(`tree` and `./tree` are different paths). Every run walks the whole tree, and what is not a file\n"
               "(a folder that cannot be read, a list that cannot be opened) is reported by every shard. With\n"
               "`--check` the lines of the lists are shared out by the names they list, and with `--unlisted` the\n"
               "files of the walk. The recipe for GNU parallel and for a Slurm array is in EXAMPLES.",
     .apply = [](ParseState& s, std::u16string&& v) {
         // An `apply` returns nothing and has no console, so the message is left in `refused`;
         // parse_command_line() prints it right after the call and stops.
         if (std::optional<Shard> shard = parse_shard(v))
             s.options.shard = *shard;
         else
             s.refused = "--shard takes K/N with 1 <= K <= N, not '" + utf16_to_utf8(v) + "'";
     }},
    {.id = progress, .long_name = "--progress",
     .help = "show the progress line even when standard error is not a terminal",
     .manual = "While a file takes more than a second, and standard error is a terminal (a console on Windows),\n"
               "a line on standard error shows its name (shortened in the middle to 40 characters), the percent\n"
               "done, MB/s and the time left. With `-r`, `--check` or more than one file the line is for the\n"
               "whole run, once it takes more than a second: files done of the total, bytes read (of the total),\n"
               "MB/s, the time left, and the name and percent of a large file (16 MiB or more) being read, as in\n"
               "`3/120 files  1.20/4.00 GB  210.4 MB/s  0:13 left  iso/debian.iso   42%`. The totals of\n"
               "`--check` are read ahead from its lists; with a list on standard input they are not known and\n"
               "the line counts what was done. The line is rewritten in place at most ten times a second,\n"
               "cleared before any result is printed and at the end, and never takes more than the terminal's\n"
               "width less one column (the name is shortened further, then fields are left out), so a narrow\n"
               "terminal does not wrap it. When the terminal does not tell its width, the `COLUMNS` environment\n"
               "variable gives it, else 80. `--progress` shows it from the start even when standard error is not\n"
               "a terminal, `--no-progress` never; `-q` never shows it. Standard output is the same with or\n"
               "without it.",
     .apply = [](ParseState& s, std::u16string&&) { s.options.progress = CliOptions::Progress::on; }},
    {.id = no_progress, .long_name = "--no-progress",
     .help = "never show the progress line (shown on a terminal once a file,\n"
             "or a run of several files, takes more than a second)",
     .apply = [](ParseState& s, std::u16string&&) { s.options.progress = CliOptions::Progress::off; }},
    {.id = help, .short_name = 'h', .long_name = "--help",
     .help = "this help",
     .answer = Answer::help, .other_spelling = "/?"},
    {.id = version, .long_name = "--version",
     .help = "print the version",
     .answer = Answer::version},
};

// In the order they are checked: the first one broken is said.
const OptionRule kRules[] = {
    {.kind = OptionRule::Kind::needs, .options = {ignore_missing, strict}, .others = {check}},
    {.kind = OptionRule::Kind::needs, .options = {skip_ok}, .others = {check, verify}},
    {.kind = OptionRule::Kind::needs, .options = {exclude}, .others = {recursive, unlisted}},
    {.kind = OptionRule::Kind::excludes, .options = {zero}, .others = {check}, .formats = {OutputFormat::sum}},
    {.kind = OptionRule::Kind::excludes, .options = {tag}, .others = {check, hmac}, .formats = {OutputFormat::sum}},
    {.kind = OptionRule::Kind::excludes, .options = {check}, .others = {files_from, files0_from}},
    {.kind = OptionRule::Kind::one_of, .options = {hmac, hmac_file}},
    {.kind = OptionRule::Kind::needs, .options = {update}, .others = {unlisted}},
    {.kind = OptionRule::Kind::needs, .options = {unlisted}, .others = {check}},
    {.kind = OptionRule::Kind::excludes, .options = {check}, .others = {compare, verify, hmac, recursive},
     .formats = {OutputFormat::text, OutputFormat::json, OutputFormat::jsonl}},
    // Each shard would put its own new file in the list's place.
    {.kind = OptionRule::Kind::excludes, .options = {update}, .others = {shard}},
};
// clang-format on

constexpr bool rows_in_id_order() {
    // Runs at compile time. option_row() takes an id as an index into the table, so a row in the
    // wrong place would give one option the name, value and action of another.
    for (size_t i = 0; i < std::size(kOptions); ++i)
        if (static_cast<size_t>(kOptions[i].id) != i) return false;
    return true;
}
// The order alone would not show that rows are missing at the end of the table. With both checks,
// each id has exactly one row and option_row() stays inside the array.
static_assert(std::size(kOptions) == kOptionCount, "one row for every option");
static_assert(rows_in_id_order(), "the rows follow OptionId, so that an id is its row's index");

// format_name() takes the value of an OutputFormat as the index, so the names have to stand in the
// order of that enum. The assertion below compares only the lengths: two names that changed places
// would still compile, and would swap what -f selects.
constexpr const char* kFormatNames[] = {"text", "sum", "csv", "json", "jsonl"};
static_assert(std::size(kFormatNames) == std::size(kOutputFormats));

// "a", "a and b", "a, b and c"
template <typename Name>
std::string joined(size_t count, Name name, const char* last_word) {
    // `name` gives the text of item i. The separator is chosen before each item but the first:
    // with three items, i = 1 gets ", " and i = 2, the last, gets `last_word` between blanks. No
    // items give an empty text.
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        if (i != 0) text += i + 1 == count ? std::string(" ") + last_word + " " : ", ";
        text += name(i);
    }
    return text;
}

// The ids are written as shown_name() gives them, in the order the rule lists them, so the order
// within a rule is the order of words in its message.
std::string joined_options(const std::vector<OptionId>& ids, const char* last_word) {
    return joined(
        ids.size(), [&](size_t i) { return std::string(option_row(ids[i]).shown_name()); }, last_word);
}

// Whether the option, or one that counts as it, was given.
bool given_as(const OptionSet& given, OptionId id) {
    // `--hmac-file` has hmac in its `counts_as`, so a rule that names hmac meets it as well:
    // `--tag --hmac-file k` is refused by the rule that keeps --tag from --hmac. A new option that
    // does the work of another needs only this field, not a place in every rule.
    for (const OptionRow& row : kOptions)
        if (row.counts_as == id && given[static_cast<size_t>(row.id)]) return true;
    return false;
}

// One id of the list is enough, and an empty list gives false. That is why an `excludes` rule may
// do without `formats` but a `needs` rule without `others` could never be met.
bool any_given(const OptionSet& given, const std::vector<OptionId>& ids) {
    for (OptionId id : ids)
        if (given_as(given, id)) return true;
    return false;
}

// Says whether the command line keeps one rule. `needs` asks for any one of `others` as soon as
// one of `options` is there, so --skip-ok is content with --check or --verify. A rule whose
// options were not given holds whatever else was. The `format` is the final one, after --tag or
// --zero may have changed it.
bool rule_holds(const OptionRule& rule, const OptionSet& given, OutputFormat format) {
    switch (rule.kind) {
        case OptionRule::Kind::needs: return !any_given(given, rule.options) || any_given(given, rule.others);
        case OptionRule::Kind::one_of: {
            size_t count = 0;
            // Reads the bits themselves and not given_as(), where --hmac-file counts as --hmac:
            // the two options this rule has to tell apart would become one. An option given twice
            // still has one bit and counts once.
            for (OptionId id : rule.options) count += given[static_cast<size_t>(id)] ? 1 : 0;
            return count <= 1;
        }
        case OptionRule::Kind::excludes: {
            if (!any_given(given, rule.options)) return true;
            // An empty list of formats allows every format, as in the rule between --update and
            // --shard. For --check the list is text, json and jsonl, so `--check -f csv` breaks
            // the rule even with none of the `others` given.
            const bool format_allowed = rule.formats.empty() || std::find(rule.formats.begin(), rule.formats.end(),
                                                                          format) != rule.formats.end();
            return format_allowed && !any_given(given, rule.others);
        }
    }
    return true;
}

// Lays out each row as its names, blanks up to the help column, and the help. The part before the
// long name takes six characters with or without a short name, so that the long names stand below
// each other.
std::string help_option_lines() {
    constexpr size_t kHelpColumn = 22;  // where each option's help begins
    std::string text;
    for (const OptionRow& row : kOptions) {
        std::string left = row.short_name != 0 ? std::string("  -") + row.short_name + ", " : "      ";
        left += row.long_name;
        if (row.takes_value()) left += std::string(" ") + row.value_name;
        // A name that leaves fewer than two blanks before the column has its help on the next line.
        text += left + (left.size() + 2 > kHelpColumn ? "\n" + std::string(kHelpColumn, ' ')
                                                      : std::string(kHelpColumn - left.size(), ' '));
        std::string_view help = row.help;
        // The first help line continues the line of the names, and later ones are indented to the
        // column. The line break comes with the help, so each row needs a help text; without one
        // the next option would follow on the same line.
        for (bool first = true; !help.empty(); first = false) {
            const size_t end = std::min(help.find('\n'), help.size());
            if (!first) text += std::string(kHelpColumn, ' ');
            text += std::string(help.substr(0, end)) + "\n";
            help.remove_prefix(std::min(end + 1, help.size()));
        }
    }
    return text;
}

}  // namespace

std::string_view format_name(OutputFormat format) { return kFormatNames[static_cast<size_t>(format)]; }

// The comparison is exact, letter case included: "json" is found, while "JSON" gives nothing and
// is refused by parse_command_line() as an unknown format.
std::optional<OutputFormat> format_named(std::string_view name) {
    for (OutputFormat format : kOutputFormats)
        if (format_name(format) == name) return format;
    return std::nullopt;
}

std::span<const OptionRow> option_table() { return kOptions; }

// The id must be a real option, below kOptionCount, as the index is not checked here. The
// reference is to the static table and stays valid for the whole run.
const OptionRow& option_row(OptionId id) { return kOptions[static_cast<size_t>(id)]; }

// Finds the row for one whole argument: its long name, its short form or its other spelling such
// as "/?". An attached value or a bundle is not understood, which is why separate_options() runs
// first. File names and unknown options both give nullptr, and the caller tells them apart.
const OptionRow* find_option(std::u16string_view arg) {
    for (const OptionRow& row : kOptions) {
        const auto spelled = [&](std::string_view name) {
            // The sizes are compared first because std::equal() reads as many units of `arg` as
            // the name is long. The test for an empty name keeps an empty argument from matching a
            // row that has no other spelling.
            return !name.empty() && arg.size() == name.size() && std::equal(name.begin(), name.end(), arg.begin());
        };
        // For a row without a short name this is just "-", which on the command line means
        // standard input. The test of short_name below keeps that argument from being taken for an
        // option.
        const char short_form[] = {'-', row.short_name, '\0'};
        if (spelled(row.long_name) || (row.short_name != 0 && spelled(short_form)) || spelled(row.other_spelling))
            return &row;
    }
    return nullptr;
}

std::span<const OptionRule> option_rules() { return kRules; }

// Words a broken rule from its lists alone: it does not know what was typed, so `--strict` without
// --check gets a message naming both options of the rule.
std::string rule_message(const OptionRule& rule) {
    switch (rule.kind) {
        case OptionRule::Kind::needs:
            return joined_options(rule.options, "and") + (rule.options.size() == 1 ? " goes with " : " go with ") +
                   joined_options(rule.others, "or");
        case OptionRule::Kind::one_of: return joined_options(rule.options, "and") + " do not go together";
        case OptionRule::Kind::excludes: {
            // The formats are those allowed, not those refused; for the rule of --check the text
            // ends in ", and prints text, json or jsonl".
            std::string text = joined_options(rule.options, "and") + " takes no " + joined_options(rule.others, "or");
            if (!rule.formats.empty())
                text +=
                    ", and prints " +
                    joined(
                        rule.formats.size(), [&](size_t i) { return std::string(format_name(rule.formats[i])); }, "or");
            return text;
        }
    }
    return {};
}

// Rewrites the arguments so that each option stands alone and a value is always the argument after
// it: `--algo=sha256` and `-asha256` both become two arguments, and `-qr` becomes `-q` and `-r`.
// Nothing is reported from here; what cannot be taken apart is passed on whole, for
// parse_command_line() to refuse or to take as a file name.
std::vector<std::u16string> separate_options(const std::vector<std::u16string>& args) {
    const auto takes_value = [](std::u16string_view option) {
        const OptionRow* row = find_option(option);
        return row != nullptr && row->takes_value();
    };
    const auto is_short_flag = [](char16_t letter) {
        // -h and -l are flags here too, as they take no value, so they may stand in a bundle.
        // Letters outside ASCII are not looked up, as no short name is one.
        const OptionRow* row = letter < 0x80 ? find_option(std::u16string{u'-', letter}) : nullptr;
        return row != nullptr && !row->takes_value();
    };
    std::vector<std::u16string> out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::u16string& a = args[i];
        if (a == u"--") {
            // The "--" is copied along with everything behind it, since parse_command_line() needs
            // it to know that the rest are file names. A file named `-qr` behind it must not be
            // split.
            out.insert(out.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        const size_t equals = a.find(u'=');
        // Split at the first "=", so a value may hold more of them: `--files-from=a=b` names the
        // file a=b. `--algo=` gives an empty value, which is refused later. A flag is not split,
        // so `--tag=x` stays whole and ends as an unknown option.
        if (a.starts_with(u"--") && equals != std::u16string::npos && takes_value(a.substr(0, equals))) {
            out.push_back(a.substr(0, equals));
            out.push_back(a.substr(equals + 1));
            continue;
        }
        // A lone "-", a plain flag such as "-q" and long options do not come here; they are
        // handled at the end of the loop.
        if (a.size() > 2 && a[0] == u'-' && a[1] != u'-') {
            std::vector<std::u16string> parts;
            // The parts are collected apart from `out`, because a letter further on may still show
            // that the word is no bundle.
            bool separates = true, value_next = false;
            for (size_t at = 1; at < a.size(); ++at) {
                const std::u16string option{u'-', a[at]};
                if (takes_value(option)) {
                    parts.push_back(option);
                    // A letter that takes a value ends the bundle: the rest of the word is its
                    // value, so `-rasha256` gives `-r`, `-a` and `sha256`. When nothing is left,
                    // as in `-ra sha256`, the next argument is the value.
                    if (at + 1 < a.size())
                        parts.push_back(a.substr(at + 1));
                    else
                        value_next = true;
                    break;
                }
                // One letter that is no option keeps the whole word together: `-qx` is passed on
                // as typed, and the message names `-qx` and not a part of it.
                if (!is_short_flag(a[at])) {
                    separates = false;
                    break;
                }
                parts.push_back(option);
            }
            if (separates) {
                out.insert(out.end(), parts.begin(), parts.end());
                // The value is copied here without being looked at, so one that starts with "-" is
                // neither split nor taken for an option. If the arguments end here, nothing is
                // added, and parse_command_line() reports the missing value.
                if (value_next && i + 1 < args.size()) out.push_back(args[++i]);
                continue;
            }
        }
        out.push_back(a);
        // The same for an option standing alone: in `--hmac -qr` the key is "-qr", and a "--" in
        // this place is a value, not the end of the options.
        if (takes_value(a) && i + 1 < args.size()) out.push_back(args[++i]);
    }
    return out;
}

// Reads the arguments from left to right and stops at the first that is refused or that answers at
// once. `options`, `settings` and `given` are filled as it goes, so they are complete only with
// ParseEnd::run. Bits are added to `given` and none are cleared, so the caller passes an empty
// set. The rules between options are not checked here: check_option_rules() does that with the
// same `given`.
ParseEnd parse_command_line(const std::vector<std::u16string>& given_args, CliOptions& options, Settings& settings,
                            OptionSet& given, ConsoleOutput& console) {
    const std::vector<std::u16string> args = separate_options(given_args);
    if (args.empty()) return ParseEnd::no_files;
    ParseState state(options, settings);
    bool options_ended = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::u16string a = args[i];
        if (options_ended) {
            options.files.push_back(std::move(a));
            continue;
        }
        if (a == u"--") {
            options_ended = true;
            continue;
        }
        const OptionRow* row = find_option(a);
        if (row == nullptr) {
            // A lone "-" is shorter than two characters and goes on as a file name, standard
            // input. A file whose name starts with "-" has to come after "--".
            if (a.size() >= 2 && a[0] == u'-') {
                console.err("unknown option " + utf16_to_utf8(a) + "\n");
                return ParseEnd::refused;
            }
            options.files.push_back(std::move(a));
            continue;
        }
        // These return before the rest is read, so `--help` wins over a mistake behind it but not
        // over one before it, and file names are not needed.
        switch (row->answer) {
            case Answer::help: return ParseEnd::help;
            case Answer::version: return ParseEnd::version;
            case Answer::list: return ParseEnd::list;
            case Answer::none: break;
        }
        // Set before the value is read; the bit says that the option was typed, not what it was
        // given. check_option_rules() sees nothing else of most options.
        given.set(static_cast<size_t>(row->id));
        std::u16string value;
        if (row->takes_value()) {
            // Happens only when the option is the last argument; otherwise the next one is its
            // value, whatever it looks like.
            if (i + 1 == args.size()) {
                console.err("missing value for " + utf16_to_utf8(a) + "\n");
                return ParseEnd::refused;
            }
            value = args[++i];
            // An empty value would turn the check off, and a script whose variable came out empty
            // would pass: the check it asked for is refused instead.
            if (value.empty() && row->empty_refused[0] != '\0') {
                console.err(std::string("the ") + row->long_name + " " + row->empty_refused + " is empty\n");
                return ParseEnd::refused;
            }
        }
        // A flag gets an empty value, which its `apply` ignores. For an option that takes one, the
        // text is moved on and `value` is not used again.
        row->apply(state, std::move(value));
        if (!state.refused.empty()) {
            console.err(state.refused + "\n");
            return ParseEnd::refused;
        }
    }

    // A list from --files-from or --files0-from counts as files even if it turns out to name none,
    // since it has not been opened yet.
    if (options.files.empty() && options.name_lists.empty()) return ParseEnd::no_files;
    // BSD lines and NUL-ended records are forms of checksum lines: asked for alone, they are -f sum.
    if (!state.format_given && (options.tag || options.zero)) state.format = "sum";
    // A format typed with -f is kept here even when it does not suit the other options: `--tag -f
    // json` arrives as json, and the rule that allows --tag only with sum then refuses it.
    const std::optional<OutputFormat> format = format_named(state.format);
    if (!format) {
        console.err("unknown format '" + state.format + "'\n");
        return ParseEnd::refused;
    }
    options.format = *format;
    return ParseEnd::run;
}

// To be called after parse_command_line() returned ParseEnd::run, as the rules on formats need the
// final `options.format`. Only the first broken rule is printed, so the order of kRules decides
// the message: `--update` on its own is told about --unlisted before anything is said of --check.
// False means the run should not start.
bool check_option_rules(const OptionSet& given, const CliOptions& options, ConsoleOutput& console) {
    for (const OptionRule& rule : kRules) {
        if (rule_holds(rule, given, options.format)) continue;
        console.err(rule_message(rule) + "\n");
        return false;
    }
    return true;
}

const std::string& help_text() {
    // Made on the first call and kept, so the reference stays valid. The version is joined to its
    // neighbours as a string literal, so QLN_VERSION_TEXT has to be one.
    static const std::string text = "Quillon " QLN_VERSION_TEXT
                                    " - file hash calculator\n"
                                    "\n"
                                    "Usage: qln [options] file...\n"
                                    "       a file named '-' is standard input; '--' ends the options\n"
                                    "\n" +
                                    help_option_lines() +
                                    "Options take their value as the next argument or attached: --algo=sha256, "
                                    "-asha256;\n"
                                    "flags bundle: -qr.\n"
                                    "\n"
                                    "Exit codes: 0 ok, 1 error, 2 hash mismatch.\n";
    return text;
}

}  // namespace qln
