#include "cli/check_run.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "cli/file_arguments.h"
#include "cli/folder_walk.h"
#include "cli/progress.h"
#include "cli/run_inputs.h"
#include "cli/run_output.h"
#include "cli/shown_names.h"
#include "cli/tree_audit.h"
#include "platform/platform.h"
#include "platform/system_text.h"
#include "services/batch_hashing.h"
#include "services/line_writer.h"
#include "services/list_text.h"
#include "services/listed_names.h"
#include "services/list_check.h"
#include "services/reports.h"

namespace qln {
namespace {

// Lines are hashed a window at a time, so a list of any length costs the same memory.
constexpr size_t kLinesAtOnce = 4096;

// One usable line on its way through the hashing.
struct ListedFile {
    ChecksumLine line;
    std::u16string path;  // where the name was found, or would be
    bool found = false;
    bool standard_input = false;  // the name "-"
};

// What a line of a list is to the check: the parser's kind, and a usable line must name a file
// (a name holding U+0000 would name another file than it says).
LineKind line_kind(ChecksumLineParser& parser, const std::u16string& line, ChecksumLine& parsed) {
    const LineKind kind = parser.parse(line, parsed);
    if (kind == LineKind::usable && (parsed.name.empty() || parsed.name.find(u'\0') != std::u16string::npos))
        return LineKind::malformed;
    return kind;
}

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
    void out(std::string_view bytes) { console_.out(bytes); }
    void err(std::string_view bytes) { console_.err(bytes); }

    // One line for the whole check.
    std::unique_ptr<ProgressLine> make_progress(ConsoleOutput& console) {
        return make_progress_line(options_.progress, options_.quiet, console,
                                  [this](size_t i) { return one_line(display_utf8((*window_)[i].line.name)); });
    }

    // The files the lists name and their bytes, read ahead from lists that are regular files; not
    // known when a list is standard input or a pipe, which can be read only once.
    void count_run(const std::vector<std::u16string>& lists) {
        uint64_t files = 0, bytes = 0;
        bool files_known = true, bytes_known = true;
        for (const std::u16string& list_path : lists) {
            if (list_path == u"-" || (path_exists(list_path) && !regular_file_exists(list_path))) {
                files_known = bytes_known = false;
                break;
            }
            uint32_t error = 0;
            std::unique_ptr<InputFile> file = inputs_.open(list_path, error);
            if (file == nullptr) continue;  // said when its turn comes
            ListText text(*file);
            ChecksumLineParser parser(list_rules(base_name(list_path), options_.chosen));
            const ListedNames names = ListedNames::for_list(list_path);
            std::u16string line;
            ChecksumLine parsed;
            while (text.next(line)) {
                if (text.too_long() || line_kind(parser, line, parsed) != LineKind::usable) continue;
                bool found = parsed.name == u"-";
                const std::u16string path = found ? u"-" : names.resolve(parsed.name, parsed.escaped, found);
                if (!found && options_.ignore_missing) continue;
                ++files;
                if (path == u"-")
                    bytes_known = false;  // standard input tells no size
                else if (found)
                    bytes += file_size_by_name(path);
            }
        }
        progress_->count_run(files_known ? files : 0, bytes_known ? bytes : 0);
    }

    void list_problem(const std::string& label, const std::string& text) {
        err("qln: " + label + ": " + text + "\n");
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
        std::unique_ptr<InputFile> file = inputs_.open(list_path, error);
        if (file == nullptr) {
            list_problem(label, display_utf8(system_error_text(error)));
            return;
        }

        ListText text(*file);
        ChecksumLineParser parser(
            list_rules(from_input ? std::u16string_view() : base_name(list_path), options_.chosen));
        const ListedNames names = from_input ? ListedNames{} : ListedNames::for_list(list_path);
        size_t bad_lines = 0, usable = 0;
        std::vector<std::pair<std::u16string, size_t>> unknown;  // tags qln does not compute, first seen first
        const size_t verified_before = tally_.verified();

        std::vector<ListedFile> window;
        std::u16string line;
        ListedFile next;
        while (text.next(line)) {
            if (text.too_long()) {
                ++bad_lines;
                continue;
            }
            switch (line_kind(parser, line, next.line)) {
                case LineKind::blank: continue;
                case LineKind::malformed: ++bad_lines; continue;
                case LineKind::unknown_algorithm: {
                    auto seen = std::find_if(unknown.begin(), unknown.end(),
                                             [&](const auto& u) { return u.first == next.line.tag; });
                    if (seen == unknown.end())
                        unknown.emplace_back(next.line.tag, 1);
                    else
                        ++seen->second;
                    // The file is listed all the same, though qln cannot check it.
                    bool found = false;
                    if (listed_ && !next.line.name.empty() && next.line.name.find(u'\0') == std::u16string::npos)
                        listed_->add(names.resolve(next.line.name, next.line.escaped, found));
                    continue;
                }
                case LineKind::usable: break;
            }
            if (++usable == 1 && options_.update) {
                // Lines added to the list take the form of its first.
                update_form_.line = next.line.form;
                update_form_.tag = next.line.tag;
                update_form_.algorithm = next.line.algorithm;
            }
            if (next.line.name == u"-") {
                // Standard input, as sha256sum reads it; once only.
                next.standard_input = inputs_.claim_standard_input();
                next.found = true;
                next.path = u"-";
            } else {
                next.path = names.resolve(next.line.name, next.line.escaped, next.found);
                if (listed_) listed_->add(next.path);
                // Passed over in silence, and without a place in the window.
                if (!next.found && options_.ignore_missing) continue;
            }
            window.push_back(std::move(next));
            next = ListedFile{};
            if (window.size() == kLinesAtOnce) {
                check_files(window);
                window.clear();
            }
        }
        check_files(window);
        update_form_.text = text.form();
        if (text.failed()) list_problem(label, display_utf8(system_error_text(text.error())));
        if (text.odd_tail()) ++bad_lines;  // a last byte that is half a character was cut off a line

        if (bad_lines != 0) {
            if (!options_.quiet)
                err("qln: " + label + ": " + counted(bad_lines, "line is", "lines are") + " improperly formatted\n");
            if (options_.strict) tally_.note(ExitStatus::error);
        }
        for (const auto& [tag, count] : unknown) {
            if (!options_.quiet)
                err("qln: " + label + ": " + counted(count, "line uses ", "lines use ") + display_utf8(tag) +
                    ", which qln does not compute\n");
            if (options_.strict) tally_.note(ExitStatus::error);
        }
        if (usable == 0) {
            if (!text.failed()) list_problem(label, "no properly formatted checksum lines found");
            return;
        }
        if (options_.ignore_missing && tally_.none_verified(verified_before))
            err("qln: " + label + ": no file was verified\n");
    }

    // Hashes and judges one window of listed files, in list order.
    void check_files(std::vector<ListedFile>& files) {
        window_ = &files;
        const bool any_to_read = std::any_of(files.begin(), files.end(), [](const ListedFile& f) { return f.found; });
        if (!any_to_read) {
            for (size_t i = 0; i < files.size(); ++i) {
                if (progress_ != nullptr) progress_->finish(i);
                judge(files[i], nullptr);
            }
            return;
        }
        BatchOptions batch;
        batch.before_long_file = [this] { console_.flush(); };  // what is known is said before a long wait
        batch.opener = inputs_.opener();
        if (progress_ != nullptr)
            batch.progress = [this](size_t i, uint64_t done, uint64_t size) { progress_->update(i, done, size); };
        hash_batch(
            files.size(),
            [&](size_t i) -> std::optional<HashRequest> {
                const ListedFile& f = files[i];
                if (!f.found || (f.path == u"-" && !f.standard_input)) return std::nullopt;
                HashRequest request;
                request.path = f.path;
                for (const AlgorithmInfo* info : f.line.candidates()) request.algorithms.push_back(info);
                return request;
            },
            [&](size_t i, HashOutcome* outcome) {
                if (progress_ != nullptr) progress_->finish(i);
                judge(files[i], outcome);
            },
            batch);
    }

    void judge(const ListedFile& f, HashOutcome* outcome) {
        if (outcome == nullptr) {
            if (f.line.name == u"-") {  // a second "-"
                report(f, Verdict::error, nullptr, RunInputs::kReadAlready);
                return;
            }
            if (options_.ignore_missing) return;
            report(f, Verdict::missing, nullptr, "");
            return;
        }
        const ListedVerdict judged = judge_listed_file(f.line, outcome);
        if (judged.verdict == Verdict::error || judged.verdict == Verdict::none) {
            report(f, Verdict::error, nullptr, judged.reason.empty() ? "not read" : display_utf8(judged.reason));
            return;
        }
        // A list whose algorithm only its lengths suggest is added to in the first one that matched.
        if (options_.update && update_form_.algorithm == nullptr && judged.verdict == Verdict::match)
            update_form_.algorithm = find_algorithm(judged.algorithm);
        report(f, judged.verdict, &judged, "");
    }

    void report(const ListedFile& f, Verdict verdict, const ListedVerdict* actual, const std::string& reason) {
        tally_.count(verdict);
        if (options_.quiet) return;
        const std::string word = verdict_word(verdict);
        const ChecksumLine& l = f.line;
        const std::string name = display_utf8(l.name);
        if (!options_.json) {
            std::string text = word + ": " + one_line(name);
            if (verdict == Verdict::error) text += ": " + one_line(reason);
            // A line whose algorithm only its length suggested says which one matched, or which were tried.
            const std::string note = guess_note(l, verdict, actual != nullptr ? actual->algorithm : std::string());
            if (!note.empty()) text += " (" + note + ")";
            out(text + "\n");
            return;
        }
        const std::string algorithm = actual != nullptr ? actual->algorithm : std::string(l.candidates().front()->id);
        std::string object = "  {\"file\": \"" + json_escape(name) + "\", \"algorithm\": \"" + algorithm +
                             "\", \"expected\": \"" + l.hex() + "\", \"actual\": " +
                             (actual != nullptr && !actual->actual.empty() ? "\"" + to_hex(actual->actual, false) + "\""
                                                                           : std::string("null")) +
                             ", \"verdict\": \"" + word + "\"";
        if (l.guessed()) {
            object += ", \"guessed\": true, \"tried\": [";
            bool first = true;
            for (const AlgorithmInfo* info : l.candidates()) {
                object += std::string(first ? "" : ", ") + "\"" + info->id + "\"";
                first = false;
            }
            object += "]";
        }
        json_.add(object + "}");
    }

    // Walks the folders of --unlisted for files that no list names, and with --update adds them
    // to `list`. The walk is streamed: only a window of unlisted files is held at a time.
    void find_unlisted(const std::u16string& list) {
        std::optional<ListUpdate> update;
        const bool refused =
            options_.update && (tally_.status() != ExitStatus::ok || update_form_.algorithm == nullptr);
        if (options_.update && !refused) {
            update.emplace(list);
            std::string reason;
            if (!update->begin(update_form_, reason)) {
                err("qln: " + shown_name(list) + ": not updated: " + one_line(reason) + "\n");
                tally_.note(ExitStatus::error);
                update.reset();
            } else {
                listed_->add(update->temporary_path());
            }
        }
        ListUpdate* adding = update ? &*update : nullptr;
        std::vector<std::u16string> found;
        auto report_found = [&] {
            report_unlisted(found, adding);
            found.clear();
        };
        for (const std::u16string& folder : folders_to_walk()) {
            walk_folder(
                folder,
                [&](const std::u16string& path) {
                    if (listed_->contains(path)) return;
                    found.push_back(path);
                    if (found.size() == kLinesAtOnce) report_found();
                },
                [&](const std::u16string& path, uint32_t error) {
                    report_found();  // said in walk order
                    err("qln: " + shown_name(path) + ": " + display_utf8(system_error_text(error)) + "\n");
                    tally_.note(ExitStatus::error);
                });
        }
        report_found();

        const std::string label = shown_name(list);
        if (refused) {
            err("qln: " + label + ": not updated, as the check did not pass\n");
        } else if (update && update_failed_) {
            err("qln: " + label + ": not updated, as a file could not be added\n");
        } else if (update && update->added() != 0) {
            std::string reason;
            if (update->commit(reason)) {
                if (!options_.quiet)
                    err("qln: " + label + ": " + counted(update->added(), "line", "lines") + " added\n");
            } else {
                err("qln: " + label + ": not updated: " + one_line(reason) + "\n");
                tally_.note(ExitStatus::error);
            }
        }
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
                err("qln: " + shown_name(files[i]) + ": " + one_line(reason) + "\n");
                tally_.note(ExitStatus::error);
                update_failed_ = true;
            },
            batch);
    }

    void unlisted_line(const std::u16string& path) {
        tally_.count_unlisted();
        if (options_.quiet) return;
        const std::string name = display_utf8(path);
        if (!options_.json)
            out("UNLISTED: " + one_line(name) + "\n");
        else
            json_.add("  {\"file\": \"" + json_escape(name) +
                      "\", \"algorithm\": null, \"expected\": null, \"actual\": null, \"verdict\": \"UNLISTED\"}");
    }

    const CheckOptions& options_;
    std::unique_ptr<ProgressLine> progress_;  // while the check shows one; what it writes goes through it
    HeldConsole console_;
    JsonArray json_{console_};
    RunInputs inputs_;
    RunTally tally_;
    const std::vector<ListedFile>* window_ = nullptr;  // the lines being checked
    std::optional<ListedPaths> listed_;                // with --unlisted: every file the lists name
    ListForm update_form_;                             // with --update: how the list's lines are written
    bool update_failed_ = false;                       // a file to add to the list could not be read or written
};

}  // namespace

ExitStatus run_check(const std::vector<std::u16string>& lists, const CheckOptions& options, ConsoleOutput& console,
                     const FileOpener& opener) {
    return CheckRun(options, console, opener).run(lists);
}

}  // namespace qln
