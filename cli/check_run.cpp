#include "cli/check_run.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "cli/file_arguments.h"
#include "cli/folder_walk.h"
#include "cli/list_update.h"
#include "cli/progress.h"
#include "cli/run_inputs.h"
#include "cli/run_output.h"
#include "cli/shown_names.h"
#include "cli/tree_audit.h"
#include "platform/platform.h"
#include "platform/system_text.h"
#include "services/batch_hashing.h"
#include "services/list_checker.h"
#include "services/list_report.h"

namespace qln {
namespace {

class CheckRun {
public:
    CheckRun(const CheckOptions& options, ConsoleOutput& console, const FileOpener& opener)
        : options_(options), progress_(make_progress(console)), console_(progress_ ? *progress_ : console),
          inputs_(opener) {
        if (!options_.unlisted.empty()) listed_.emplace();
    }

    ExitStatus run(const std::vector<std::u16string>& lists) {
        if (progress_ != nullptr) count_run(lists);
        const bool json = options_.json && !options_.quiet;
        if (json) json_.open();
        for (size_t i = 0; i < lists.size(); ++i) {
            if (auto unmatched = options_.unmatched.find(i); unmatched != options_.unmatched.end()) {
                err(unmatched_line(lists[i], unmatched->second));
                tally_.note(ExitStatus::error);
            } else {
                check_list(lists[i]);
            }
        }
        if (listed_) find_unlisted(lists.front());
        if (json) json_.close();
        console_.flush();
        if (const std::string summary = tally_.summary(); !summary.empty() && !options_.quiet) err(summary);
        if (progress_ != nullptr) progress_->end();
        return tally_.status();
    }

private:
    // What the check makes of one list's lines as they are read and checked.
    class ListReport : public ListSink {
    public:
        ListReport(CheckRun& run, const ListedNames& names) : run_(run), names_(names) {}
        void passed_over(const ListEvent& event) override {
            // The file is listed all the same, though qln cannot check it.
            bool found = false;
            if (run_.listed_ && event.kind == ListEventKind::unknown_algorithm && names_a_file(event.line))
                run_.listed_->add(names_.resolve(event.line.name, event.line.escaped, found));
        }
        TakeRow take(ListedRow& row, const LinePlace&) override { return run_.take(row, ++rows_ == 1); }
        void window(std::span<const ListedRow> rows, size_t first) override {
            run_.window_ = rows;
            run_.window_first_ = first;
        }
        void reading(size_t index, uint64_t done, uint64_t size) override {
            if (run_.progress_ != nullptr) run_.progress_->update(index, done, size);
        }
        void before_long_file() override { run_.console_.flush(); }  // what is known is said before a long wait
        void judged(size_t index, const ListedRow& row, ListedVerdict&& verdict) override {
            if (run_.progress_ != nullptr) run_.progress_->finish(index);
            run_.judge(row, std::move(verdict));
        }

    private:
        CheckRun& run_;
        const ListedNames& names_;
        size_t rows_ = 0;
    };

    void out(std::string_view bytes) { console_.out(bytes); }
    void err(std::string_view bytes) { console_.err(bytes); }

    // One line for the whole check.
    std::unique_ptr<ProgressLine> make_progress(ConsoleOutput& console) {
        return make_progress_line(options_.progress, options_.quiet, console, [this](size_t i) {
            const size_t at = i - window_first_;
            return i < window_first_ || at >= window_.size() ? std::string() : progress_name(window_[at].line.name);
        });
    }

    // How a list is read and checked: by the rules its name sets ("-" is standard input, which
    // has none), its names looked for from its folder.
    ListCheckOptions list_options(const std::u16string& list_path) {
        const bool from_input = list_path == u"-";
        ListCheckOptions check;
        check.rules = list_rules(from_input ? std::u16string_view() : base_name(list_path), options_.chosen);
        check.locator.names = from_input ? ListedNames{} : ListedNames::for_list(list_path);
        check.locator.standard_input = true;
        check.opener = inputs_.opener();
        return check;
    }

    // The files the lists name and their bytes, read ahead from lists that are regular files; not
    // known when a list is standard input or a pipe, which can be read only once.
    void count_run(const std::vector<std::u16string>& lists) {
        struct Count : ListSink {
            bool ignore_missing;
            Shard shard;
            uint64_t files = 0, bytes = 0;
            bool bytes_known = true;
            Count(bool ignore, Shard s) : ignore_missing(ignore), shard(s) {}
            TakeRow take(ListedRow& row, const LinePlace&) override {
                if (!row.found && ignore_missing) return TakeRow::pass_over;
                if (!in_shard(row.line.name, shard)) return TakeRow::pass_over;
                ++files;
                if (row.path == u"-") {
                    bytes_known = false;  // standard input tells no size
                } else if (row.found) {
                    const uint64_t size = file_size_by_name(row.path);
                    // Nor does a pipe or a device (/dev/zero never ends).
                    if (size == 0 && !regular_file_exists(row.path)) bytes_known = false;
                    bytes += size;
                }
                return TakeRow::pass_over;
            }
        } count(options_.ignore_missing, options_.shard);
        bool files_known = true;
        for (const std::u16string& list_path : lists) {
            if (list_path == u"-" || (path_exists(list_path) && !regular_file_exists(list_path))) {
                files_known = count.bytes_known = false;
                break;
            }
            uint32_t error = 0;
            std::unique_ptr<InputFile> file = inputs_.open(list_path, error);
            if (file == nullptr) continue;  // said when its turn comes
            ListCheckOptions check = list_options(list_path);
            check.check_files = false;
            qln::check_list(*file, check, count);
        }
        progress_->count_run(files_known ? count.files : 0, count.bytes_known ? count.bytes : 0);
    }

    void list_problem(const std::string& label, const std::string& text) {
        err(shown_line("qln: " + label + ": " + text));
        tally_.note(ExitStatus::error);
    }

    void check_list(const std::u16string& list_path) {
        const bool from_input = list_path == u"-";
        const std::string label = shown_name(list_path);
        if (listed_ && !from_input) listed_->add(list_path);  // a list is not a file it leaves out
        if (from_input && !inputs_.claim_standard_input()) {
            err(RunInputs::read_already_line());
            tally_.note(ExitStatus::error);
            return;
        }
        uint32_t error = 0;
        std::unique_ptr<InputFile> file;
        // The list --update adds to is read through the update, which keeps what the check read.
        if (options_.update && !update_ && !from_input) {
            update_.emplace(list_path);
            if (update_->open(error)) {
                file = update_->reader();
            } else {
                update_refused_ = display_utf8(system_error_text(error));
                update_.reset();
            }
        }
        if (file == nullptr) file = inputs_.open(list_path, error);
        if (file == nullptr) {
            list_problem(label, display_utf8(system_error_text(error)));
            return;
        }
        const size_t verified_before = tally_.verified();
        const size_t taken_before = taken_;
        const ListCheckOptions check = list_options(list_path);
        ListReport report(*this, check.locator.names);
        const ListSummary list = qln::check_list(*file, check, report);
        update_form_.text = list.form;
        if (list.failed) list_problem(label, display_utf8(system_error_text(list.error)));

        if (list.counts.improper != 0) {
            if (!options_.quiet)
                err(shown_line("qln: " + label + ": " + counted(list.counts.improper, "line is", "lines are") +
                               " improperly formatted"));
            if (options_.strict) tally_.note(ExitStatus::error);
        }
        for (const auto& [tag, count] : list.counts.unknown) {
            if (!options_.quiet)
                err(shown_line("qln: " + label + ": " + counted(count, "line uses ", "lines use ") + shown_name(tag) +
                               ", which qln does not compute"));
            if (options_.strict) tally_.note(ExitStatus::error);
        }
        if (list.rows == 0) {
            if (!list.failed) list_problem(label, "no properly formatted checksum lines found");
            return;
        }
        // A shard speaks only for its part of the list: one whose part is empty has nothing to verify.
        const bool nothing_taken = !options_.shard.whole_run() && taken_ == taken_before;
        if (options_.ignore_missing && !nothing_taken && tally_.none_verified(verified_before))
            err(no_file_verified_line(label));
    }

    // A row found: standard input is read once; a file that is not there is passed over with
    // --ignore-missing, without a verdict.
    TakeRow take(ListedRow& row, bool first) {
        if (first && options_.update) {
            // Lines added to the list take the form of its first.
            update_form_.line = row.line.form;
            update_form_.tag = row.line.tag;
            update_form_.algorithm = row.line.algorithm;
        }
        // Another shard's row is its own: listed all the same, for --unlisted, but not checked here.
        if (!in_shard(row.line.name, options_.shard)) {
            if (listed_ && row.line.name != u"-") listed_->add(row.path);
            return TakeRow::pass_over;
        }
        ++taken_;
        if (row.line.name == u"-") {
            if (!inputs_.claim_standard_input()) row.refused = utf8_to_utf16(RunInputs::kReadAlready);
            return TakeRow::check;
        }
        // Lines added to the list name their files from where its own lines are found.
        if (options_.update && row.found) bases_seen_[static_cast<size_t>(row.base)] = true;
        if (listed_) listed_->add(row.path);
        return !row.found && options_.ignore_missing ? TakeRow::pass_over : TakeRow::check;
    }

    void judge(const ListedRow& row, ListedVerdict&& verdict) {
        // A file that is there but was not read is an error, whatever kept it from being read.
        if (verdict.verdict == Verdict::none) verdict.verdict = Verdict::error;
        if (verdict.verdict == Verdict::error && verdict.reason.empty()) verdict.reason = u"not read";
        // A list whose algorithm only its lengths suggest is added to in the first one that matched.
        if (options_.update && update_form_.algorithm == nullptr && verdict.verdict == Verdict::match)
            update_form_.algorithm = verdict.algorithm;
        tally_.count(verdict.verdict);
        if (options_.quiet || (options_.skip_ok && verdict.verdict == Verdict::match)) return;
        if (options_.json) {
            json_.add(list_json_row(row, verdict));
            return;
        }
        if (options_.jsonl) {
            out(list_json_line(row, verdict));
            return;
        }
        std::string text = verdict_word(verdict.verdict) + ": " + shown_name(row.line.name);
        if (verdict.verdict == Verdict::error) text += ": " + display_utf8(verdict.reason);
        // A line whose algorithm only its length suggested says which one matched, or which were tried.
        const std::string note =
            guess_note(row.line, verdict.verdict, verdict.algorithm != nullptr ? verdict.algorithm->id : "");
        if (!note.empty()) text += " (" + note + ")";
        out(shown_line(text));
    }

    // Walks the folders of --unlisted for files that no list names, and with --update adds them
    // to `list`. The walk is streamed: only a window of unlisted files is held at a time.
    void find_unlisted(const std::u16string& list) {
        const bool refused =
            options_.update && (tally_.status() != ExitStatus::ok || update_form_.algorithm == nullptr);
        ListUpdate* adding = nullptr;
        if (options_.update && !refused) {
            std::string reason = update_refused_;
            const std::optional<NameBase> base = update_base(reason);
            if (update_ && base && update_->begin(update_form_, *base, reason)) {
                adding = &*update_;
            } else {
                err(shown_line("qln: " + shown_name(list) + ": not updated: " + reason));
                tally_.note(ExitStatus::error);
            }
        }
        std::vector<std::u16string> found;
        auto report_found = [&] {
            report_unlisted(found, adding);
            found.clear();
        };
        const WalkExclusions exclusions(options_.exclude);
        for (const std::u16string& folder : folders_to_walk()) {
            walk_folder(
                folder,
                [&](const std::u16string& path) {
                    if (listed_->contains(path) || !in_shard(path, options_.shard)) return;
                    found.push_back(path);
                    if (found.size() == kRowsAtOnce) report_found();
                },
                [&](const std::u16string& path, uint32_t error) {
                    report_found();  // said in walk order
                    err(shown_line("qln: " + shown_name(path) + ": " + display_utf8(system_error_text(error))));
                    tally_.note(ExitStatus::error);
                },
                exclusions);
        }
        report_found();

        const std::string label = shown_name(list);
        if (refused) {
            err(shown_line("qln: " + label + ": not updated, as the check did not pass"));
        } else if (adding != nullptr && update_failed_) {
            err(shown_line("qln: " + label + ": not updated, as a file could not be added"));
        } else if (adding != nullptr && adding->added() != 0) {
            std::string reason;
            if (adding->commit(reason)) {
                if (!options_.quiet)
                    err(shown_line("qln: " + label + ": " + counted(adding->added(), "line", "lines") + " added"));
            } else {
                err(shown_line("qln: " + label + ": not updated: " + reason));
                tally_.note(ExitStatus::error);
            }
        }
    }

    // Where the names of the lines added start from: where the list's own found rows start, the
    // list's folder or the current one (sha256sum's fallback); absolute names when all of them are.
    // A list whose lines start from both cannot take lines any tool checks from one folder.
    std::optional<NameBase> update_base(std::string& reason) const {
        const bool list_folder = bases_seen_[static_cast<size_t>(NameBase::list_folder)];
        const bool current_folder = bases_seen_[static_cast<size_t>(NameBase::current_folder)];
        if (list_folder && current_folder) {
            if (reason.empty()) reason = "its lines name files from its own folder and from the current one";
            return std::nullopt;
        }
        if (current_folder) return NameBase::current_folder;
        if (!list_folder && bases_seen_[static_cast<size_t>(NameBase::absolute)]) return NameBase::absolute;
        return NameBase::list_folder;
    }

    // The --unlisted folders in order, less those inside another one given (or given again): a
    // file is reported, and added to a list, once.
    std::vector<std::u16string> folders_to_walk() const {
        const std::u16string current = current_directory();
        std::vector<std::u16string> keys;
        for (const std::u16string& folder : options_.unlisted) keys.push_back(path_key(folder, current));
        auto inside = [](const std::u16string& inner, const std::u16string& outer) {
            return inner.starts_with(outer) &&
                   (inner.size() == outer.size() || outer.back() == u'/' || inner[outer.size()] == u'/');
        };
        std::vector<std::u16string> folders;
        for (size_t i = 0; i < keys.size(); ++i) {
            bool covered = false;
            for (size_t j = 0; j < keys.size() && !covered; ++j)
                covered = j != i && inside(keys[i], keys[j]) && (keys[i] != keys[j] || j < i);
            if (!covered) folders.push_back(options_.unlisted[i]);
        }
        return folders;
    }

    // Reports unlisted files in walk order; with an update, hashes them and adds their lines.
    void report_unlisted(const std::vector<std::u16string>& files, ListUpdate* update) {
        if (update == nullptr || update_failed_) {
            for (const std::u16string& path : files) unlisted_line(path);
            return;
        }
        BatchOptions batch;
        batch.before_long_file = [this] { console_.flush(); };
        batch.before_wait = [this] { console_.flush(); };
        batch.opener = inputs_.opener();
        hash_batch(
            files.size(),
            [&](size_t i) -> std::optional<HashRequest> {
                HashRequest request;
                request.path = files[i];
                request.algorithms.push_back(update_form_.algorithm);
                return request;
            },
            [&](size_t i, HashOutcome* outcome) {
                unlisted_line(files[i]);
                std::string reason;
                if (!outcome->ok)
                    reason = outcome->error_text.empty() ? "not read" : display_utf8(outcome->error_text);
                else if (update_failed_ || update->add(files[i], outcome->entries.front().digest, reason))
                    return;
                err(shown_line("qln: " + shown_name(files[i]) + ": " + reason));
                tally_.note(ExitStatus::error);
                update_failed_ = true;
            },
            batch);
    }

    void unlisted_line(const std::u16string& path) {
        tally_.count_unlisted();
        if (options_.quiet) return;
        if (options_.json)
            json_.add(unlisted_json_row(path));
        else if (options_.jsonl)
            out(unlisted_json_line(path));
        else
            out(shown_line("UNLISTED: " + shown_name(path)));
    }

    const CheckOptions& options_;
    std::unique_ptr<ProgressLine> progress_;  // while the check shows one; what it writes goes through it
    HeldConsole console_;
    JsonArray json_{console_};
    RunInputs inputs_;
    RunTally tally_;
    std::span<const ListedRow> window_;  // the rows being checked, numbered from window_first_
    size_t window_first_ = 0;
    std::optional<ListedPaths> listed_;  // with --unlisted: every file the lists name
    ListForm update_form_;               // with --update: how the list's lines are written
    std::optional<ListUpdate> update_;   // with --update: the list, as the check read it
    std::string update_refused_;         // why the list could not be opened to be added to
    bool bases_seen_[3] = {};            // with --update: where the list's found rows start (NameBase)
    bool update_failed_ = false;         // a file to add to the list could not be read or written
    size_t taken_ = 0;                   // rows of this run's shard, of every list so far
};

}  // namespace

ExitStatus run_check(const std::vector<std::u16string>& lists, const CheckOptions& options, ConsoleOutput& console,
                     const FileOpener& opener) {
    return CheckRun(options, console, opener).run(lists);
}

}  // namespace qln
