#include "cli/check_run.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "cli/shown_names.h"
#include "platform/platform.h"
#include "platform/text_rules.h"
#include "services/batch_hashing.h"
#include "services/checksum_lines.h"
#include "services/reports.h"

namespace qln {
namespace {

enum class Verdict { ok, mismatch, missing, error };

std::string counted(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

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
        : options_(options), console_(console), opener_(opener) {}

    int run(const std::vector<std::u16string>& lists) {
        const bool json = options_.json && !options_.quiet;
        if (json) out("[\n");
        for (const std::u16string& list : lists) check_list(list);
        if (json) out("\n]\n");
        flush();

        const size_t failed = mismatched_ + missing_ + unreadable_;
        if (failed != 0 && !options_.quiet) {
            std::string line = "qln: ";
            if (mismatched_ != 0) {
                line += std::to_string(mismatched_) + " of " + counted(checked_, "file", "files") + " did not match";
                if (missing_ != 0) line += ", " + std::to_string(missing_) + " missing";
            } else if (missing_ != 0) {
                line += std::to_string(missing_) + " of " + counted(checked_, "file", "files") + " missing";
            }
            if (unreadable_ != 0)
                line += (mismatched_ + missing_ != 0
                             ? ", " + std::to_string(unreadable_)
                             : std::to_string(unreadable_) + " of " + counted(checked_, "file", "files")) +
                        " unreadable";
            err(line + "\n");
        }
        if (mismatched_ != 0) return 2;
        return missing_ != 0 || unreadable_ != 0 || list_failed_ ? 1 : 0;
    }

private:
    // Verdicts are held back and written in large pieces, or after a moment for someone watching:
    // a write per line would cost more than hashing a small file. Anything for standard error first
    // lets out what is held, so the two streams interleave as they would unheld.
    static constexpr size_t kHeldOutput = 65536;
    static constexpr std::chrono::milliseconds kHeldAtMost{200};
    void out(std::string_view bytes) {
        held_ += bytes;
        const auto now = std::chrono::steady_clock::now();
        if (held_.size() >= kHeldOutput || now - last_flush_ >= kHeldAtMost) flush();
    }
    void err(std::string_view bytes) {
        flush();
        console_.err(bytes);
    }
    void flush() {
        last_flush_ = std::chrono::steady_clock::now();
        if (held_.empty()) return;
        console_.out(held_);
        held_.clear();
    }

    std::unique_ptr<InputFile> open(const std::u16string& path, uint32_t& error) const {
        return opener_ ? opener_(path, error) : open_input_file(path, error);
    }

    void list_problem(const std::string& label, const std::string& text) {
        err("qln: " + label + ": " + text + "\n");
        list_failed_ = true;
    }

    void check_list(const std::u16string& list_path) {
        const bool from_input = list_path == u"-";
        const std::string label = shown_name(list_path);
        uint32_t error = 0;
        std::unique_ptr<InputFile> file;
        if (from_input) {
            if (input_taken_) {
                list_problem(label, "standard input was read already");
                return;
            }
            input_taken_ = true;
            file = open_standard_input();
        } else {
            file = open(list_path, error);
        }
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
        const size_t verified_before = verified_;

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
                next.standard_input = !input_taken_;
                next.found = true;
                next.path = u"-";
                input_taken_ = true;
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
            if (options_.strict) list_failed_ = true;
        }
        for (const auto& [tag, count] : unknown) {
            if (!options_.quiet)
                err("qln: " + label + ": " + counted(count, "line uses ", "lines use ") + display_utf8(tag) +
                    ", which qln does not compute\n");
            if (options_.strict) list_failed_ = true;
        }
        if (usable == 0) {
            if (!text.failed()) list_problem(label, "no properly formatted checksum lines found");
            return;
        }
        if (options_.ignore_missing && verified_ == verified_before) list_problem(label, "no file was verified");
    }

    // Hashes and judges one window of listed files, in list order.
    void check_files(std::vector<ListedFile>& files) {
        const bool any_to_read = std::any_of(files.begin(), files.end(), [](const ListedFile& f) { return f.found; });
        if (!any_to_read) {
            for (const ListedFile& f : files) judge(f, nullptr);
            return;
        }
        BatchOptions batch;
        batch.before_long_file = [this] { flush(); };  // what is known is said before a long wait
        batch.opener = [this](const std::u16string& path, uint32_t& error) -> std::unique_ptr<InputFile> {
            if (path == u"-") return opener_ ? opener_(path, error) : open_standard_input();
            return open(path, error);
        };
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
        const std::string name = display_utf8(f.line.name);
        if (outcome == nullptr) {
            if (f.line.name == u"-") {  // a second "-"
                ++unreadable_;
                report(f, Verdict::error, nullptr, "standard input was read already");
                return;
            }
            if (options_.ignore_missing) return;
            ++missing_;
            report(f, Verdict::missing, nullptr, "");
            return;
        }
        if (!outcome->ok) {
            ++unreadable_;
            report(f, Verdict::error, nullptr,
                   outcome->error_text.empty() ? "not read" : display_utf8(outcome->error_text));
            return;
        }
        ++verified_;
        // The first algorithm whose digest is the listed one; a fixed algorithm is the only one.
        const HashEntry* matched = nullptr;
        for (const HashEntry& e : outcome->entries) {
            if (e.digest.size() == f.line.digest.size() &&
                std::equal(e.digest.begin(), e.digest.end(), f.line.digest.begin(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); })) {
                matched = &e;
                break;
            }
        }
        if (matched == nullptr) ++mismatched_;
        report(f, matched ? Verdict::ok : Verdict::mismatch,
               matched ? matched : (outcome->entries.empty() ? nullptr : &outcome->entries.front()), "");
    }

    void report(const ListedFile& f, Verdict verdict, const HashEntry* actual, const std::string& reason) {
        ++checked_;
        if (options_.quiet) return;
        static constexpr const char* kWords[] = {"OK", "MISMATCH", "MISSING", "ERROR"};
        const char* word = kWords[static_cast<int>(verdict)];
        const ChecksumLine& l = f.line;
        const std::string name = display_utf8(l.name);
        // A line whose algorithm only its length suggested says which one matched, or which were tried.
        std::string tried;
        for (const AlgorithmInfo* info : l.candidates()) tried += (tried.empty() ? "" : ", ") + std::string(info->id);
        if (!options_.json) {
            std::string text = std::string(word) + ": " + one_line(name);
            if (verdict == Verdict::error) text += ": " + one_line(reason);
            if (l.guessed() && verdict == Verdict::ok) text += " (" + actual->id + ")";
            if (l.guessed() && verdict == Verdict::mismatch) text += " (tried " + tried + ")";
            out(text + "\n");
            return;
        }
        const std::string algorithm = actual != nullptr ? actual->id : std::string(l.candidates().front()->id);
        std::string object = first_object_ ? "  {" : ",\n  {";
        first_object_ = false;
        object += "\"file\": \"" + json_escape(name) + "\", \"algorithm\": \"" + algorithm + "\", \"expected\": \"" +
                  l.hex() + "\", \"actual\": " +
                  (actual != nullptr && verdict != Verdict::missing && verdict != Verdict::error
                       ? "\"" + to_hex(actual->digest, false) + "\""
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
        out(object + "}");
    }

    const CheckOptions& options_;
    ConsoleOutput& console_;
    const FileOpener& opener_;
    size_t checked_ = 0;   // files given a verdict
    size_t verified_ = 0;  // files read and compared
    size_t mismatched_ = 0;
    size_t missing_ = 0;
    size_t unreadable_ = 0;
    bool list_failed_ = false;
    bool first_object_ = true;
    bool input_taken_ = false;  // standard input was read, as a list or as a listed file
    std::string held_;          // standard output not yet written
    std::chrono::steady_clock::time_point last_flush_ = std::chrono::steady_clock::now();
};

}  // namespace

int run_check(const std::vector<std::u16string>& lists, const CheckOptions& options, ConsoleOutput& console,
              const FileOpener& opener) {
    return CheckRun(options, console, opener).run(lists);
}

}  // namespace qln
