#include "cli/hash_run.h"

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "cli/file_arguments.h"
#include "cli/progress.h"
#include "cli/run_inputs.h"
#include "cli/run_items.h"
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

// Items are hashed a batch at a time, as many as are at hand up to this, so that a list or a tree
// of any size costs the same memory.
constexpr size_t kItemsAtOnce = 4096;

// The state of one run over the files: prepare_file runs ahead on the calling thread, finish_file
// prints in order. Indices are of the current batch; the progress line counts through the run.
class HashRun {
public:
    HashRun(const CliOptions& options, const Settings& settings, const std::vector<const AlgorithmInfo*>& selection,
            const ExpectedValue& expected, ConsoleOutput& console, const FileOpener& opener)
        : options_(options), settings_(settings), selection_(selection), expected_(expected),
          progress_(make_progress(console)), console_(progress_ ? *progress_ : console), inputs_(opener),
          source_(options_, inputs_) {}

    ExitStatus run() {
        RunItemFeed feed(source_);
        // Whether the run is one file or several is known once two items have come, or the end; only
        // the text format and the progress line differ by it, and a slow list is waited for only then.
        if (options_.format == OutputFormat::text || progress_ != nullptr) {
            bool walked = false;
            several_files_ = feed.wait_for(2, walked) >= 2 || walked;
        }
        if (progress_ != nullptr && several_files_) count_run();
        const bool json = options_.format == OutputFormat::json;
        if (json) json_.open();
        BatchOptions batch;
        batch.opener = inputs_.opener();
        batch.before_long_file = [this] { console_.flush(); };
        batch.before_wait = [this] { console_.flush(); };
        if (progress_ != nullptr)
            batch.progress = [this](size_t i, uint64_t done, uint64_t size) {
                progress_->update(first_ + i, done, size);
            };
        const auto let_out = [this] { console_.flush(); };
        for (feed.take(items_, kItemsAtOnce, let_out); !items_.empty(); feed.take(items_, kItemsAtOnce, let_out)) {
            hash_batch(
                items_.size(), [this](size_t i) { return prepare_file(i); },
                [this](size_t i, HashOutcome* outcome) {
                    if (progress_ != nullptr) progress_->finish(first_ + i, items_[i].is_file());
                    finish_item(i, outcome);
                },
                batch);
            first_ += items_.size();
        }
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

    // A line for the whole run when it is several files (count_run), else for the file. It asks for
    // the names of the files being read, which are in the current batch.
    std::unique_ptr<ProgressLine> make_progress(ConsoleOutput& console) {
        return make_progress_line(options_.progress, options_.quiet, console,
                                  [this](size_t i) { return progress_name(items_[i - first_].path); });
    }

    // The files of the run and their bytes, for the line to count against, from a walk of their
    // own ahead of the run; the bytes are not known when standard input is among them, nor either
    // when lists of names are, which are read once, as the run goes.
    void count_run() {
        if (source_.reads_lists()) {
            progress_->count_run(0, 0);
            return;
        }
        const FileOpener no_opener;
        RunInputs inputs(no_opener);
        RunItemSource counted(options_, inputs);
        uint64_t files = 0, bytes = 0;
        bool bytes_known = true;
        for (RunItem item; counted.next(item);) {
            if (!item.is_file()) continue;
            ++files;
            if (item.kind == RunItem::Kind::standard_input) {
                bytes_known = false;
            } else {
                const uint64_t size = file_size_by_name(item.path);
                // A pipe or a device tells no size either (/dev/zero never ends).
                if (size == 0 && path_exists(item.path) && !regular_file_exists(item.path)) bytes_known = false;
                bytes += size;
            }
        }
        progress_->count_run(files, bytes_known ? bytes : 0);
    }

    // Items that need no hashing say why in their place; the rest are files with results.
    void finish_item(size_t index, HashOutcome* outcome) {
        const RunItem& item = items_[index];
        if (outcome != nullptr) {
            finish_file(index, *outcome);
        } else if (item.kind == RunItem::Kind::unreadable_folder) {
            err(shown_line("qln: " + shown_name(item.path) + ": " + display_utf8(system_error_text(item.error))));
            tally_.note(ExitStatus::error);
        } else if (item.kind == RunItem::Kind::unmatched) {
            err(unmatched_line(item.path, item.error));
            tally_.note(ExitStatus::error);
        } else if (item.kind == RunItem::Kind::list_problem) {
            err(item.message);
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
            if (!found.passed_over.empty()) pending_passed_over_[index] = std::move(found.passed_over);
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
        std::vector<PassedOverChecksumFile> passed_over;
        if (auto found = pending_passed_over_.find(index); found != pending_passed_over_.end()) {
            passed_over = std::move(found->second);
            pending_passed_over_.erase(found);
        }
        if (!outcome.ok) {
            err(shown_line(name + ": " + display_utf8(outcome.error_text)));
            tally_.count(Verdict::error);
            return;
        }
        if (!options_.quiet) report_passed_over(file, passed_over);
        if (!options_.quiet) print_results(item, name, outcome.entries);

        if (!expected_.hex.empty()) {
            // With a key, the value is an authenticity check: only the HMAC results may answer it.
            const CompareScope scope =
                !options_.hmac_arg.empty() ? CompareScope::hmac_only : CompareScope::every_result;
            const Verdict verdict =
                compare_with_results(outcome.entries, expected_.hex, {}, scope, expected_.algorithm).verdict;
            if (shows(verdict)) verdict_line(shown_line(verdict_word(verdict) + ": " + name));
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
                if (shows(verdicts[i].verdict))
                    verdict_line(shown_line(verdict_word(verdicts[i].verdict) + ": " + name + " (" +
                                            shown_name(checks[i].checksum_file) + guess + ")"));
            }
            tally_.count(overall_verdict(verdicts));
            if (checks.empty() && !options_.quiet) verdict_line(shown_line("NO CHECKSUM FILE: " + name));
        }
    }

    // Whether a check line is printed: never with -q, and with --skip-ok only when the file failed.
    bool shows(Verdict verdict) const { return !options_.quiet && !(options_.skip_ok && verdict == Verdict::match); }

    // Check lines go with the results, except where standard output must stay one JSON document,
    // one object a line, one CSV table or NUL-ended records.
    void verdict_line(const std::string& line) {
        if (options_.format == OutputFormat::json || options_.format == OutputFormat::jsonl ||
            options_.format == OutputFormat::csv || options_.zero)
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
            err(shown_line(shown_name(shown) + ": " + display_utf8(u.reason)));
        }
    }

    // A checksum file beside the file that did not judge it is named with the reason, so that
    // "NO CHECKSUM FILE" (or one verdict fewer) is never a mystery. What holds for every file of a
    // folder (a list too large to read, the candidates beyond the limit) is said once per run.
    void report_passed_over(const std::u16string& file, const std::vector<PassedOverChecksumFile>& passed_over) {
        using Why = PassedOverChecksumFile::Why;
        const std::u16string folder(folder_with_separator(file));
        const std::string target = shown_name(std::u16string(base_name(file)));
        for (const PassedOverChecksumFile& p : passed_over) {
            const std::u16string path = folder + p.checksum_file;
            const std::string shown = shown_name(path);
            switch (p.why) {
                case Why::too_large:
                    if (passed_over_reported_.insert(path).second)
                        err(shown_line("qln: " + shown + ": passed over, as it is larger than 4 MiB"));
                    break;
                case Why::unknown_algorithm:
                    err(shown_line("qln: " + shown + ": the line for " + target + " uses " + shown_name(p.detail) +
                                   ", which qln does not compute"));
                    break;
                case Why::improper_line:
                    err(shown_line("qln: " + shown + ": the line for " + target + " is improperly formatted"));
                    break;
                case Why::names_another_file:
                    err(shown_line("qln: " + shown + ": passed over, as it names " + shown_name(p.detail) + ", not " +
                                   target));
                    break;
                case Why::no_usable_line:
                    err(shown_line("qln: " + shown + ": passed over, as it holds no usable checksum line"));
                    break;
                case Why::beyond_limit:
                    if (passed_over_reported_.insert(folder).second)
                        err(shown_line("qln: " + (folder.empty() ? std::string(".") : shown_name(folder)) + ": " +
                                       counted(p.count, "checksum file was", "checksum files were") +
                                       " passed over, as only " + std::to_string(kMaxChecksumCandidates) +
                                       " are read beside a file"));
                    break;
            }
        }
    }

    void print_results(const RunItem& item, const std::string& name, const std::vector<HashEntry>& entries) {
        const std::u16string& file = item.path;
        const bool several_files = several_files_;
        const OutputFormat format = options_.format;
        if (format == OutputFormat::text) {
            std::string text;
            if (several_files) text += shown_line("File: " + name);
            for (const HashEntry& e : entries) text += e.display_name + ": " + hash_of(e) + "\n";
            if (several_files) text += "\n";
            out(text);
        } else if (format == OutputFormat::sum) {
            // The name as given, or as the walk built it from the folder named, as sha256sum
            // writes it: a list checks from where it was made, and a/x and b/x stay two files.
            const RecordEnd end = options_.zero ? RecordEnd::nul : RecordEnd::line_feed;
            for (const HashEntry& e : entries) {
                const AlgorithmInfo* algorithm = find_algorithm(e.id);
                if (options_.tag && algorithm != nullptr)
                    out(tagged_line(bsd_tag(*algorithm), file, hash_of(e), end));
                else
                    out(checksum_line(hash_in_line(algorithm, hash_of(e)), file,
                                      entries.size() >= 2 ? "  (" + e.display_name + ")" : "", end));
            }
        } else if (format == OutputFormat::csv) {
            std::string text = render(kExportCsv, file, size_of(item), entries, CsvName::as_given);
            if (!first_csv_) {
                size_t lf = text.find('\n');
                text.erase(0, lf == std::string::npos ? text.size() : lf + 1);
            }
            first_csv_ = false;
            out(text);
        } else if (format == OutputFormat::jsonl) {
            const HashTextForm form = hash_text_form(settings_);
            out(json_line(file, size_of(item), entries, form.base64, form.upper));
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
                       const std::vector<HashEntry>& entries, CsvName csv_name = CsvName::base_name) {
        std::string text;
        std::u16string message;
        const HashTextForm form = hash_text_form(settings_);
        render_report(kind, file, size, entries, form.base64, form.upper, text, message, csv_name);
        return text;
    }

    const CliOptions& options_;
    const Settings& settings_;
    const std::vector<const AlgorithmInfo*>& selection_;
    const ExpectedValue& expected_;
    std::unique_ptr<ProgressLine> progress_;  // while a run shows one; what the run writes goes through it
    HeldConsole console_;
    JsonArray json_{console_};
    RunInputs inputs_;
    RunTally tally_;
    RunItemSource source_;
    std::vector<RunItem> items_;  // the batch being hashed
    size_t first_ = 0;            // the place of its first item in the run
    bool several_files_ = false;  // two or more items, or a folder walked
    ChecksumIndex checksum_files_;
    std::map<size_t, std::vector<ChecksumEntry>> pending_checks_;  // prepared, not yet finished
    std::map<size_t, std::vector<UnreadableChecksumFile>> pending_unreadable_;
    std::set<std::u16string> unreadable_reported_;
    std::map<size_t, std::vector<PassedOverChecksumFile>> pending_passed_over_;
    std::set<std::u16string> passed_over_reported_;  // what is said once per run
    bool first_csv_ = true;
};

}  // namespace

ExitStatus run_hashing(const CliOptions& options, const Settings& settings,
                       const std::vector<const AlgorithmInfo*>& selection, const ExpectedValue& expected,
                       ConsoleOutput& console, const FileOpener& opener) {
    return HashRun(options, settings, selection, expected, console, opener).run();
}

}  // namespace qln
