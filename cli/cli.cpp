#include "cli/cli.h"

#include <atomic>
#include <map>
#include <optional>
#include <set>

#include "cli/algorithm_names.h"
#include "cli/check_run.h"
#include "cli/folder_walk.h"
#include "cli/progress.h"
#include "cli/shown_names.h"
#include "platform/platform.h"
#include "platform/text_rules.h"
#include "qln_version.h"
#include "services/batch_hashing.h"
#include "services/checksum_files.h"
#include "services/checksum_lines.h"
#include "services/reports.h"
#include "services/verdicts.h"

namespace qln {
namespace {

constexpr const char* kHelpText =
    "Quillon " QLN_VERSION_TEXT
    " - file hash calculator\n"
    "\n"
    "Usage: qln [options] file...\n"
    "       a file named '-' is standard input; '--' ends the options\n"
    "\n"
    "  -a, --algo LIST     comma separated algorithm ids, or 'all'\n"
    "                      (default: the algorithms ticked in Quillon.ini)\n"
    "                      ids match in any letter case, and familiar names work too:\n"
    "                      sha256 sha-256 sha512-256 blake2b blake2s ripemd160 tiger ...\n"
    "                      note: the CRC-32 of zip, SFV files and rhash is 'crc32b'\n"
    "  -l, --list          list all algorithm ids and exit\n"
    "  -f, --format FMT    text (default), sum, csv or json\n"
    "                      'sum' prints '<hash> *<name>' lines (md5sum style)\n"
    "  -u, --upper         upper-case hexadecimal\n"
    "  -b, --base64        Base64 instead of hexadecimal\n"
    "      --hmac KEY      also print HMAC-<algo> where supported\n"
    "  -c, --compare HASH  compare against HASH (exit code 2 on mismatch)\n"
    "      --verify        use a checksum file next to each file (.md5, .sha256, .sfv, SHA256SUMS)\n"
    "  -C, --check         the files are checksum lists: verify every file they name\n"
    "                      (sha256sum, b3sum, rhash, cksum, openssl...; '-' reads standard input)\n"
    "      --ignore-missing\n"
    "                      with --check: pass over listed files that are not there\n"
    "      --strict        with --check: improperly formatted lines are an error\n"
    "  -q, --quiet         print nothing, only set the exit code (with -c / --verify / --check)\n"
    "  -r, --recursive     hash the files in the folders named and in their sub-folders,\n"
    "                      in name order; links to folders are not followed\n"
    "      --progress      show the progress line even when standard error is not a terminal\n"
    "      --no-progress   never show the progress line (shown on a terminal for files\n"
    "                      that take more than a second)\n"
    "  -h, --help          this help\n"
    "      --version       print the version\n"
    "\n"
    "Exit codes: 0 ok, 1 error, 2 hash mismatch.\n";

class ProcessConsole : public ConsoleOutput {
public:
    void out(std::string_view bytes) override { write_stdout(bytes); }
    void err(std::string_view bytes) override { write_stderr(bytes); }
};

// One thing a run reads: a file named on the command line, a file a walk through a folder found,
// standard input, or a folder of the walk that could not be listed (reported in its place).
struct RunItem {
    enum class Kind { file, walked_file, standard_input, unreadable_folder };
    std::u16string path;  // as typed or as the walk built it; "-" for standard input
    Kind kind = Kind::file;
    uint32_t error = 0;  // why an unreadable folder could not be listed
};

// The items of a run, in command-line order, each folder's files (with -r) where it was named.
std::vector<RunItem> run_items(const CliOptions& options, bool& walked) {
    std::vector<RunItem> items;
    walked = false;
    for (const std::u16string& file : options.files) {
        if (file == u"-") {
            items.push_back({file, RunItem::Kind::standard_input});
        } else if (options.recursive && folder_exists(file)) {
            walked = true;
            walk_folder(
                file,
                [&](const std::u16string& path) {
                    items.push_back({path, RunItem::Kind::walked_file});
                },
                [&](const std::u16string& path, uint32_t error) {
                    items.push_back({path, RunItem::Kind::unreadable_folder, error});
                });
        } else {
            items.push_back({file, RunItem::Kind::file});
        }
    }
    return items;
}

// Standard input as a file of a run, counting the bytes it gives (its size is not known ahead).
class CountedInput : public InputFile {
public:
    CountedInput(std::unique_ptr<InputFile> inner, std::atomic<uint64_t>& count)
        : inner_(std::move(inner)), count_(count) {}
    bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        const bool ok = inner_->read(buffer, length, got, error);
        if (ok) count_ += got;
        return ok;
    }
    uint64_t size() override { return inner_->size(); }

private:
    std::unique_ptr<InputFile> inner_;
    std::atomic<uint64_t>& count_;
};

// The state of one run over the files: prepare_file runs ahead on the calling thread, finish_file prints in order.
class FileRun {
public:
    FileRun(const CliOptions& options, const Settings& settings, const std::vector<const AlgorithmInfo*>& selection,
            const std::string& expected, ConsoleOutput& console, const FileOpener& opener)
        : options_(options), settings_(settings), selection_(selection), expected_(expected), console_(console),
          opener_(opener) {
        items_ = run_items(options_, walked_);
    }

    int run() {
        const bool json = options_.format == "json";
        if (json) out("[\n");
        BatchOptions batch;
        // "-" is standard input, read once; tests' openers stand in for it too.
        batch.opener = [this](const std::u16string& path, uint32_t& error) -> std::unique_ptr<InputFile> {
            if (path == u"-") {
                std::unique_ptr<InputFile> in = opener_ ? opener_(path, error) : open_standard_input();
                return in ? std::make_unique<CountedInput>(std::move(in), stdin_bytes_) : nullptr;
            }
            return opener_ ? opener_(path, error) : open_input_file(path, error);
        };
        batch.before_long_file = [this] { flush(); };
        std::optional<ProgressLine> progress;
        if (shows_progress()) {
            // Asked for in so many words, it shows from the start; on its own, only for files that
            // take a while.
            const bool forced = options_.progress == CliOptions::Progress::on;
            progress.emplace([this](std::string_view bytes) { console_.err(bytes); },
                             [this](size_t i) { return shown_name(items_[i].path); },
                             forced ? ProgressLine::Clock::duration::zero() : ProgressLine::kShowAfter);
            batch.progress = [&progress](size_t i, uint64_t done, uint64_t size) { progress->update(i, done, size); };
        }
        progress_ = progress ? &*progress : nullptr;
        hash_batch(
            items_.size(), [this](size_t i) { return prepare_file(i); },
            [this](size_t i, HashOutcome* outcome) {
                if (progress_ != nullptr) progress_->finish(i);
                finish_item(i, outcome);
                if (progress_ != nullptr) {
                    // Someone is watching: each file's results go out before the next line is drawn.
                    flush();
                    progress_->release();
                }
            },
            batch);
        progress_ = nullptr;
        if (json) out("\n]\n");
        flush();
        // Nothing checked is not a success, as with sha256sum -c --ignore-missing: a script must be
        // able to trust the status after --verify.
        if (options_.verify && verified_ == 0) {
            err("no file was verified\n");
            if (status_ != 2) status_ = 1;
        }
        return status_;
    }

private:
    // Standard output is held back and written in large pieces: one write per file would cost more
    // than hashing a small one. Anything for standard error first lets out what is held, so the two
    // streams interleave as they would unheld.
    static constexpr size_t kHeldOutput = 65536;
    void out(std::string_view bytes) {
        held_ += bytes;
        if (held_.size() >= kHeldOutput) flush();
    }
    void err(std::string_view bytes) {
        flush();
        console_.err(bytes);
    }
    void flush() {
        if (held_.empty()) return;
        console_.out(held_);
        held_.clear();
    }

    std::string hash_of(const HashEntry& e) const { return hash_text(e.digest, settings_); }

    // The progress line is for people watching a terminal: never with -q; --progress and
    // --no-progress decide over the terminal test, which only the process's own console takes.
    bool shows_progress() const {
        if (options_.quiet || options_.progress == CliOptions::Progress::off) return false;
        if (options_.progress == CliOptions::Progress::on) return true;
        return &console_ == &process_console() && stderr_is_terminal();
    }

    // Items that need no hashing say why in their place; the rest are files with results.
    void finish_item(size_t index, HashOutcome* outcome) {
        const RunItem& item = items_[index];
        if (outcome != nullptr) {
            finish_file(index, *outcome);
        } else if (item.kind == RunItem::Kind::unreadable_folder) {
            err("qln: " + shown_name(item.path) + ": " + display_utf8(system_error_text(item.error)) + "\n");
            status_ = 1;
        } else if (item.kind == RunItem::Kind::standard_input) {
            err(options_.verify ? "-: standard input has no checksum file beside it\n"
                                : "-: standard input was read already\n");
            status_ = 1;
        }
    }

    // The request for one file, and the checksum entries that will judge it; runs ahead of
    // finish_file, in command-line order.
    std::optional<HashRequest> prepare_file(size_t index) {
        const RunItem& item = items_[index];
        const std::u16string& file = item.path;
        if (item.kind == RunItem::Kind::unreadable_folder) return std::nullopt;
        if (item.kind == RunItem::Kind::standard_input) {
            // Standard input is read once: a second "-" would find it empty, or half read by the first.
            if (options_.verify || stdin_requested_) return std::nullopt;
            stdin_requested_ = true;
        }
        HashRequest request;
        request.path = file;
        request.algorithms = selection_;
        request.hmac_key = options_.hmac_arg;
        request.hmac_enabled = !options_.hmac_arg.empty();

        std::vector<ChecksumEntry> checks;
        if (options_.verify) {
            // A bare name lies in the current folder; discovery needs a folder to look in.
            std::u16string where = has_folder_part(file) ? file : current_directory() + path_separator() + file;
            ChecksumLookup found = checksum_files_.find(where);
            checks = std::move(found.entries);
            add_entry_algorithms(request.algorithms, checks);
            pending_unreadable_[index] = std::move(found.unreadable);
        }
        pending_checks_[index] = std::move(checks);
        return request;
    }

    // Prints one file's results and verdicts, in command-line order.
    void finish_file(size_t index, HashOutcome& outcome) {
        const RunItem& item = items_[index];
        const std::u16string& file = item.path;
        const std::string name = shown_name(file);
        const std::vector<ChecksumEntry> checks = std::move(pending_checks_[index]);
        pending_checks_.erase(index);
        // Said when the file's turn comes, as if it had been looked at just then.
        if (auto found = pending_unreadable_.find(index); found != pending_unreadable_.end()) {
            report_unreadable(file, found->second);
            pending_unreadable_.erase(found);
        }
        if (!outcome.ok) {
            err(name + ": " + utf16_to_utf8(outcome.error_text) + "\n");
            status_ = 1;
            return;
        }
        if (!options_.quiet) print_results(item, name, outcome.entries);

        if (!expected_.empty()) {
            // With a key, the value is an authenticity check: only the HMAC results may answer it.
            const CompareScope scope =
                !options_.hmac_arg.empty() ? CompareScope::hmac_only : CompareScope::every_result;
            const bool holds = compare_with_results(outcome.entries, expected_, {}, scope).verdict == Verdict::match;
            if (!options_.quiet) verdict_line((holds ? "OK: " : "MISMATCH: ") + one_line(name) + "\n");
            if (!holds) status_ = 2;
        }
        if (options_.verify) {
            const std::vector<EntryVerdict> verdicts = check_entries(checks, outcome.entries);
            for (size_t i = 0; i < checks.size(); ++i) {
                // An entry whose algorithm has no result cannot confirm the file.
                const bool holds = verdicts[i].verdict == Verdict::match;
                // An algorithm only the hash's length suggested is named: the one that matched, or
                // those tried.
                std::string guess;
                if (checks[i].guessed && holds) {
                    guess = ", " + outcome.entries[verdicts[i].result].id;
                } else if (checks[i].guessed) {
                    guess = "; tried " + checks[i].algorithm;
                    for (const std::string& other : checks[i].other_algorithms) guess += ", " + other;
                }
                if (!options_.quiet)
                    verdict_line((holds ? "OK: " : "MISMATCH: ") + one_line(name) + " (" +
                                 shown_name(checks[i].checksum_file) + guess + ")\n");
                if (!holds) status_ = 2;
            }
            verified_ += checks.empty() ? 0 : 1;
            if (checks.empty() && !options_.quiet) verdict_line("NO CHECKSUM FILE: " + one_line(name) + "\n");
        }
    }

    // Check lines go with the results, except where standard output must stay one JSON document
    // or one CSV table.
    void verdict_line(const std::string& line) {
        if (options_.format == "json" || options_.format == "csv")
            err(line);
        else
            out(line);
    }

    // A checksum file that is there but cannot be read is said once per run, named as the file
    // beside it was typed, never passed over in silence.
    void report_unreadable(const std::u16string& file, const std::vector<UnreadableChecksumFile>& unreadable) {
        const std::u16string folder = file.substr(0, file_name_start(file));
        for (const UnreadableChecksumFile& u : unreadable) {
            const std::u16string shown = folder + u.checksum_file;
            if (!unreadable_reported_.insert(shown).second) continue;
            err(shown_name(shown) + ": " + utf16_to_utf8(u.reason) + "\n");
        }
    }

    void print_results(const RunItem& item, const std::string& name, const std::vector<HashEntry>& entries) {
        const std::u16string& file = item.path;
        // A folder walked is several files, however many it holds.
        const bool several_files = items_.size() >= 2 || walked_;
        const std::string& format = options_.format;
        if (format == "text") {
            std::string text;
            if (several_files) text += "File: " + name + "\n";
            for (const HashEntry& e : entries) text += e.display_name + ": " + hash_of(e) + "\n";
            if (several_files) text += "\n";
            out(text);
        } else if (format == "sum") {
            // A file a walk found is written with the path from the folder named, so that a
            // checksum list of a tree checks from where it was made.
            const std::u16string base =
                item.kind == RunItem::Kind::walked_file ? file : std::u16string(base_name(file));
            for (const HashEntry& e : entries)
                out(checksum_line(hash_of(e), base, entries.size() >= 2 ? "  (" + e.display_name + ")" : ""));
        } else if (format == "csv") {
            std::string text = render(kExportCsv, file, size_of(item), entries);
            if (!first_csv_) {
                size_t lf = text.find('\n');
                text.erase(0, lf == std::string::npos ? text.size() : lf + 1);
            }
            first_csv_ = false;
            out(text);
        } else {
            std::string text = render(kExportJson, file, size_of(item), entries);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            out(first_json_ ? text : ",\n" + text);
            first_json_ = false;
        }
    }

    // Asked only where a format shows it: standard input's is what was read.
    uint64_t size_of(const RunItem& item) const {
        return item.kind == RunItem::Kind::standard_input ? stdin_bytes_.load() : file_size_by_name(item.path);
    }

    std::string render(int kind, const std::u16string& file, uint64_t size, const std::vector<HashEntry>& entries) {
        std::string text;
        std::u16string message;
        const HashTextForm form = hash_text_form(settings_);
        render_report(kind, file, size, entries, form.base64, form.upper, text, message);
        return text;
    }

    const CliOptions& options_;
    const Settings& settings_;
    const std::vector<const AlgorithmInfo*>& selection_;
    const std::string& expected_;
    ConsoleOutput& console_;
    const FileOpener& opener_;
    std::vector<RunItem> items_;
    bool walked_ = false;  // a folder was walked
    bool stdin_requested_ = false;
    std::atomic<uint64_t> stdin_bytes_{0};
    ProgressLine* progress_ = nullptr;  // while a run shows one
    ChecksumIndex checksum_files_;
    std::map<size_t, std::vector<ChecksumEntry>> pending_checks_;  // prepared, not yet finished
    std::map<size_t, std::vector<UnreadableChecksumFile>> pending_unreadable_;
    std::string held_;  // standard output not yet written
    std::set<std::u16string> unreadable_reported_;
    size_t verified_ = 0;  // files that received at least one verdict from a checksum file
    bool first_csv_ = true;
    bool first_json_ = true;
    int status_ = 0;
};

}  // namespace

ConsoleOutput& process_console() {
    static ProcessConsole console;
    return console;
}

int run_qln(const std::vector<std::u16string>& args, Settings settings, ConsoleOutput& console,
            const FileOpener& opener) {
    CliOptions options;
    if (args.empty()) {
        console.out(kHelpText);
        return 1;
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
            return 0;
        }
        if (a == u"--version") {
            console.out("qln " QLN_VERSION_TEXT "\n");
            return 0;
        }
        if (a == u"-l" || a == u"--list") {
            for (const AlgorithmInfo& info : algorithm_catalogue())
                console.out(std::string(info.id) + "\t" + info.display_name + "\t[" + info.group + "]\n");
            return 0;
        }
        std::string* value = a == u"-a" || a == u"--algo"      ? &options.algo_list
                             : a == u"-f" || a == u"--format"  ? &options.format
                             : a == u"--hmac"                  ? &options.hmac_arg
                             : a == u"-c" || a == u"--compare" ? &options.compare_value
                                                               : nullptr;
        if (value != nullptr) {
            if (i + 1 == args.size()) {
                console.err("missing value for " + utf16_to_utf8(a) + "\n");
                return 1;
            }
            // The HMAC key is bytes: on POSIX the argument's own, on Windows the UTF-8 form of
            // the typed text.
            *value = value == &options.hmac_arg ? encode_native_name(args[i + 1]) : utf16_to_utf8(args[i + 1]);
            // An empty value would turn the check off, and a script whose variable came out empty
            // would pass: the check it asked for is refused instead.
            if (value->empty() && (value == &options.compare_value || value == &options.hmac_arg)) {
                console.err(value == &options.hmac_arg ? "the --hmac key is empty\n"
                                                       : "the --compare value is empty\n");
                return 1;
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
        } else if (a.size() >= 2 && a[0] == u'-') {
            console.err("unknown option " + utf16_to_utf8(a) + "\n");
            return 1;
        } else {
            options.files.push_back(a);
        }
    }

    if (options.files.empty()) {
        console.out(kHelpText);
        return 1;
    }
    const std::string& f = options.format;
    if (f != "text" && f != "sum" && f != "csv" && f != "json") {
        console.err("unknown format '" + f + "'\n");
        return 1;
    }

    std::vector<const AlgorithmInfo*> selection;
    if (options.algo_list.empty()) {
        selection = enabled_algorithms(settings);
    } else if (means_all_algorithms(options.algo_list)) {
        for (const AlgorithmInfo& info : algorithm_catalogue()) selection.push_back(&info);
    } else {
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
                return 1;
            }
            selection.push_back(info);
        }
    }

    if (!options.check && (options.ignore_missing || options.strict)) {
        console.err("--ignore-missing and --strict go with --check\n");
        return 1;
    }
    if (options.check) {
        if (options.verify || options.recursive || !options.compare_value.empty() || !options.hmac_arg.empty() ||
            (f != "text" && f != "json")) {
            console.err("--check takes no --compare, --verify, --hmac or -r, and prints text or json\n");
            return 1;
        }
        CheckOptions check;
        check.ignore_missing = options.ignore_missing;
        check.strict = options.strict;
        check.quiet = options.quiet;
        check.json = f == "json";
        // A line that says nothing of its algorithm may take the one the user named.
        if (!options.algo_list.empty() && selection.size() == 1) check.chosen = selection.front();
        return run_check(options.files, check, console, opener);
    }

    std::string expected;
    if (!options.compare_value.empty()) {
        expected = normalize_expected_hash(utf8_to_utf16(options.compare_value));
        if (expected.empty()) {
            console.err("the --compare value is not a hash\n");
            return 1;
        }
        std::optional<std::string> guess = algorithm_for_hash_length(expected.size());
        if (guess && options.algo_list.empty()) {
            bool present = false;
            for (const AlgorithmInfo* a : selection) present = present || *guess == a->id;
            const AlgorithmInfo* info = find_algorithm(*guess);
            if (!present && info != nullptr) selection.push_back(info);
        }
    }
    if (selection.empty()) {
        console.err("no algorithm selected\n");
        return 1;
    }

    return FileRun(options, settings, selection, expected, console, opener).run();
}

}  // namespace qln
