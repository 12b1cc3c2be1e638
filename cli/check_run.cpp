#include "cli/check_run.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "cli/run_inputs.h"
#include "cli/run_output.h"
#include "cli/shown_names.h"
#include "platform/platform.h"
#include "platform/system_text.h"
#include "services/batch_hashing.h"
#include "services/checksum_lines.h"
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

class CheckRun {
public:
    CheckRun(const CheckOptions& options, ConsoleOutput& console, const FileOpener& opener)
        : options_(options), console_(console), inputs_(opener) {}

    ExitStatus run(const std::vector<std::u16string>& lists) {
        const bool json = options_.json && !options_.quiet;
        if (json) json_.open();
        for (const std::u16string& list : lists) check_list(list);
        if (json) json_.close();
        console_.flush();
        if (const std::string summary = tally_.summary(); !summary.empty() && !options_.quiet) err(summary);
        return tally_.status();
    }

private:
    void out(std::string_view bytes) { console_.out(bytes); }
    void err(std::string_view bytes) { console_.err(bytes); }

    void list_problem(const std::string& label, const std::string& text) {
        err("qln: " + label + ": " + text + "\n");
        tally_.note(ExitStatus::error);
    }

    void check_list(const std::u16string& list_path) {
        const bool from_input = list_path == u"-";
        const std::string label = shown_name(list_path);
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
            switch (parser.parse(line, next.line)) {
                case LineKind::blank: continue;
                case LineKind::malformed: ++bad_lines; continue;
                case LineKind::unknown_algorithm: {
                    auto seen = std::find_if(unknown.begin(), unknown.end(),
                                             [&](const auto& u) { return u.first == next.line.tag; });
                    if (seen == unknown.end())
                        unknown.emplace_back(next.line.tag, 1);
                    else
                        ++seen->second;
                    continue;
                }
                case LineKind::usable: break;
            }
            // A line must name a file, and a name holding U+0000 would name another file than it says.
            if (next.line.name.empty() || next.line.name.find(u'\0') != std::u16string::npos) {
                ++bad_lines;
                continue;
            }
            ++usable;
            if (next.line.name == u"-") {
                // Standard input, as sha256sum reads it; once only.
                next.standard_input = inputs_.claim_standard_input();
                next.found = true;
                next.path = u"-";
            } else {
                next.path = names.resolve(next.line.name, next.line.escaped, next.found);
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
        const bool any_to_read = std::any_of(files.begin(), files.end(), [](const ListedFile& f) { return f.found; });
        if (!any_to_read) {
            for (const ListedFile& f : files) judge(f, nullptr);
            return;
        }
        BatchOptions batch;
        batch.before_long_file = [this] { console_.flush(); };  // what is known is said before a long wait
        batch.opener = inputs_.opener();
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
            [&](size_t i, HashOutcome* outcome) { judge(files[i], outcome); }, batch);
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
        report(f, judged.verdict, &judged, "");
    }

    void report(const ListedFile& f, Verdict verdict, const ListedVerdict* actual, const std::string& reason) {
        tally_.count(verdict);
        if (options_.quiet) return;
        const std::string word = verdict_word(verdict);
        const ChecksumLine& l = f.line;
        const std::string name = display_utf8(l.name);
        // A line whose algorithm only its length suggested says which one matched, or which were tried.
        std::string tried;
        for (const AlgorithmInfo* info : l.candidates()) tried += (tried.empty() ? "" : ", ") + std::string(info->id);
        if (!options_.json) {
            std::string text = word + ": " + one_line(name);
            if (verdict == Verdict::error) text += ": " + one_line(reason);
            if (l.guessed() && verdict == Verdict::match) text += " (" + actual->algorithm + ")";
            if (l.guessed() && verdict == Verdict::mismatch) text += " (tried " + tried + ")";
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

    const CheckOptions& options_;
    HeldConsole console_;
    JsonArray json_{console_};
    RunInputs inputs_;
    RunTally tally_{RunTally::Rule::worst};
};

}  // namespace

ExitStatus run_check(const std::vector<std::u16string>& lists, const CheckOptions& options, ConsoleOutput& console,
                     const FileOpener& opener) {
    return CheckRun(options, console, opener).run(lists);
}

}  // namespace qln
