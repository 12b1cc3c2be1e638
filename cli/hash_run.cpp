#include "cli/hash_run.h"

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "cli/file_arguments.h"
#include "cli/folder_walk.h"
#include "cli/progress.h"
#include "cli/run_inputs.h"
#include "cli/run_output.h"
#include "cli/shown_names.h"
#include "platform/platform.h"
#include "platform/system_text.h"
#include "services/batch_hashing.h"
#include "services/checksum_files.h"
#include "services/line_writer.h"
#include "services/list_text.h"
#include "services/listed_names.h"
#include "services/reports.h"
#include "services/verdicts.h"

namespace qln {
namespace {

// One thing a run reads: a file named on the command line, a file a walk through a folder found,
// standard input; or, reported in its place, a folder of the walk that could not be listed or a
// wildcard that matched nothing.
struct RunItem {
    enum class Kind { file, walked_file, standard_input, unreadable_folder, unmatched };
    std::u16string path;  // as typed or as the walk built it; "-" for standard input
    Kind kind = Kind::file;
    uint32_t error = 0;  // why an unreadable folder could not be listed, or a wildcard's folder searched
    bool is_file() const { return kind != Kind::unreadable_folder && kind != Kind::unmatched; }
};

// The items of a run, in command-line order, each folder's files (with -r) where it was named.
std::vector<RunItem> run_items(const CliOptions& options, bool& walked) {
    std::vector<RunItem> items;
    walked = false;
    for (size_t i = 0; i < options.files.size(); ++i) {
        const std::u16string& file = options.files[i];
        if (auto unmatched = options.unmatched.find(i); unmatched != options.unmatched.end()) {
            items.push_back({file, RunItem::Kind::unmatched, unmatched->second});
        } else if (file == u"-") {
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

// The state of one run over the files: prepare_file runs ahead on the calling thread, finish_file prints in order.
class HashRun {
public:
    HashRun(const CliOptions& options, const Settings& settings, const std::vector<const AlgorithmInfo*>& selection,
            const std::string& expected, ConsoleOutput& console, const FileOpener& opener)
        : options_(options), settings_(settings), selection_(selection), expected_(expected),
          progress_(make_progress(console)), console_(progress_ ? *progress_ : console), inputs_(opener) {
        items_ = run_items(options_, walked_);
        if (progress_ != nullptr && several_files()) count_run();
    }

    ExitStatus run() {
        const bool json = options_.format == OutputFormat::json;
        if (json) json_.open();
        BatchOptions batch;
        batch.opener = inputs_.opener();
        batch.before_long_file = [this] { console_.flush(); };
        if (progress_ != nullptr)
            batch.progress = [this](size_t i, uint64_t done, uint64_t size) { progress_->update(i, done, size); };
        hash_batch(
            items_.size(), [this](size_t i) { return prepare_file(i); },
            [this](size_t i, HashOutcome* outcome) {
                if (progress_ != nullptr) progress_->finish(i, items_[i].is_file());
                finish_item(i, outcome);
            },
            batch);
        if (json) json_.close();
        console_.flush();
        if (options_.verify && tally_.none_verified()) err(no_file_verified_line());
        if (progress_ != nullptr) progress_->end();
        return tally_.status();
    }

private:
    void out(std::string_view bytes) { console_.out(bytes); }
    void err(std::string_view bytes) { console_.err(bytes); }

    std::string hash_of(const HashEntry& e) const { return hash_text(e.digest, settings_); }

    // A line for the whole run when it is several files (count_run), else for the file.
    std::unique_ptr<ProgressLine> make_progress(ConsoleOutput& console) {
        return make_progress_line(options_.progress, options_.quiet, console,
                                  [this](size_t i) { return shown_name(items_[i].path); });
    }
    // A folder walked is several files, however many it holds.
    bool several_files() const { return items_.size() >= 2 || walked_; }

    // The files of the run and their bytes, for the line to count against; the bytes are not known
    // when standard input is among them.
    void count_run() {
        uint64_t files = 0, bytes = 0;
        bool bytes_known = true;
        for (const RunItem& item : items_) {
            if (!item.is_file()) continue;
            ++files;
            if (item.kind == RunItem::Kind::standard_input)
                bytes_known = false;
            else
                bytes += file_size_by_name(item.path);
        }
        progress_->count_run(files, bytes_known ? bytes : 0);
    }

    // Items that need no hashing say why in their place; the rest are files with results.
    void finish_item(size_t index, HashOutcome* outcome) {
        const RunItem& item = items_[index];
        if (outcome != nullptr) {
            finish_file(index, *outcome);
        } else if (item.kind == RunItem::Kind::unreadable_folder) {
            err("qln: " + shown_name(item.path) + ": " + display_utf8(system_error_text(item.error)) + "\n");
            tally_.note(ExitStatus::error);
        } else if (item.kind == RunItem::Kind::unmatched) {
            err(unmatched_line(item.path, item.error));
            tally_.note(ExitStatus::error);
        } else if (item.kind == RunItem::Kind::standard_input) {
            err(options_.verify ? "-: standard input has no checksum file beside it\n"
                                : RunInputs::read_already_line());
            tally_.count(Verdict::error);
        }
    }

    // The request for one file, and the checksum entries that will judge it; runs ahead of
    // finish_file, in command-line order.
    std::optional<HashRequest> prepare_file(size_t index) {
        const RunItem& item = items_[index];
        const std::u16string& file = item.path;
        if (!item.is_file()) return std::nullopt;
        if (item.kind == RunItem::Kind::standard_input && (options_.verify || !inputs_.claim_standard_input()))
            return std::nullopt;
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
            tally_.count(Verdict::error);
            return;
        }
        if (!options_.quiet) print_results(item, name, outcome.entries);

        if (!expected_.empty()) {
            // With a key, the value is an authenticity check: only the HMAC results may answer it.
            const CompareScope scope =
                !options_.hmac_arg.empty() ? CompareScope::hmac_only : CompareScope::every_result;
            const Verdict verdict = compare_with_results(outcome.entries, expected_, {}, scope).verdict;
            if (!options_.quiet) verdict_line(verdict_word(verdict) + ": " + one_line(name) + "\n");
            if (verdict == Verdict::mismatch) tally_.note(ExitStatus::mismatch);
        }
        if (options_.verify) {
            const std::vector<EntryVerdict> verdicts = check_entries(checks, outcome.entries, Uncomputed::mismatch);
            for (size_t i = 0; i < checks.size(); ++i) {
                const bool holds = verdicts[i].verdict == Verdict::match;
                // An algorithm only the hash's length suggested is named: the one that matched, or
                // those tried.
                std::string guess = guess_note(checks[i], verdicts[i].verdict,
                                               holds ? outcome.entries[verdicts[i].result].id : std::string());
                if (!guess.empty()) guess.insert(0, holds ? ", " : "; ");
                if (!options_.quiet)
                    verdict_line(verdict_word(verdicts[i].verdict) + ": " + one_line(name) + " (" +
                                 shown_name(checks[i].checksum_file) + guess + ")\n");
            }
            tally_.count(overall_verdict(verdicts));
            if (checks.empty() && !options_.quiet) verdict_line("NO CHECKSUM FILE: " + one_line(name) + "\n");
        }
    }

    // Check lines go with the results, except where standard output must stay one JSON document
    // or one CSV table.
    void verdict_line(const std::string& line) {
        if (options_.format == OutputFormat::json || options_.format == OutputFormat::csv)
            err(line);
        else
            out(line);
    }

    // A checksum file that is there but cannot be read is said once per run, named as the file
    // beside it was typed, never passed over in silence.
    void report_unreadable(const std::u16string& file, const std::vector<UnreadableChecksumFile>& unreadable) {
        const std::u16string folder(folder_with_separator(file));
        for (const UnreadableChecksumFile& u : unreadable) {
            const std::u16string shown = folder + u.checksum_file;
            if (!unreadable_reported_.insert(shown).second) continue;
            err(shown_name(shown) + ": " + utf16_to_utf8(u.reason) + "\n");
        }
    }

    void print_results(const RunItem& item, const std::string& name, const std::vector<HashEntry>& entries) {
        const std::u16string& file = item.path;
        const bool several_files = this->several_files();
        const OutputFormat format = options_.format;
        if (format == OutputFormat::text) {
            std::string text;
            if (several_files) text += "File: " + name + "\n";
            for (const HashEntry& e : entries) text += e.display_name + ": " + hash_of(e) + "\n";
            if (several_files) text += "\n";
            out(text);
        } else if (format == OutputFormat::sum) {
            // A file a walk found is written with the path from the folder named, so that a
            // checksum list of a tree checks from where it was made.
            const std::u16string base =
                item.kind == RunItem::Kind::walked_file ? file : std::u16string(base_name(file));
            for (const HashEntry& e : entries)
                out(checksum_line(hash_in_line(find_algorithm(e.id), hash_of(e)), base,
                                  entries.size() >= 2 ? "  (" + e.display_name + ")" : ""));
        } else if (format == OutputFormat::csv) {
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
            json_.add(text);
        }
    }

    // Asked only where a format shows it: standard input's is what was read.
    uint64_t size_of(const RunItem& item) const {
        return item.kind == RunItem::Kind::standard_input ? inputs_.standard_input_bytes()
                                                          : file_size_by_name(item.path);
    }

    std::string render(ExportKind kind, const std::u16string& file, uint64_t size,
                       const std::vector<HashEntry>& entries) {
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
    std::unique_ptr<ProgressLine> progress_;  // while a run shows one; what the run writes goes through it
    HeldConsole console_;
    JsonArray json_{console_};
    RunInputs inputs_;
    RunTally tally_;
    std::vector<RunItem> items_;
    bool walked_ = false;  // a folder was walked
    ChecksumIndex checksum_files_;
    std::map<size_t, std::vector<ChecksumEntry>> pending_checks_;  // prepared, not yet finished
    std::map<size_t, std::vector<UnreadableChecksumFile>> pending_unreadable_;
    std::set<std::u16string> unreadable_reported_;
    bool first_csv_ = true;
};

}  // namespace

ExitStatus run_hashing(const CliOptions& options, const Settings& settings,
                       const std::vector<const AlgorithmInfo*>& selection, const std::string& expected,
                       ConsoleOutput& console, const FileOpener& opener) {
    return HashRun(options, settings, selection, expected, console, opener).run();
}

}  // namespace qln
