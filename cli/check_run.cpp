#include "cli/check_run.h"

#include <memory>
#include <optional>

#include "cli/shown_names.h"
#include "platform/platform.h"
#include "platform/text_rules.h"
#include "services/batch_hashing.h"
#include "services/check_lists.h"
#include "services/checksum_files.h"
#include "services/reports.h"

namespace qln {
namespace {

enum class Verdict { ok, mismatch, missing, error };

std::string counted(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

class CheckRun {
public:
    CheckRun(const CheckOptions& options, ConsoleOutput& console, const FileOpener& opener)
        : options_(options), console_(console), opener_(opener) {}

    int run(const std::vector<std::u16string>& lists) {
        const bool json = options_.json && !options_.quiet;
        if (json) console_.out("[\n");
        for (const std::u16string& list : lists) check_list(list);
        if (json) console_.out("\n]\n");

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
            console_.err(line + "\n");
        }
        if (mismatched_ != 0) return 2;
        return missing_ != 0 || unreadable_ != 0 || list_failed_ ? 1 : 0;
    }

private:
    std::unique_ptr<InputFile> open(const std::u16string& path, uint32_t& error) const {
        return opener_ ? opener_(path, error) : open_input_file(path, error);
    }

    void list_problem(const std::string& label, const std::string& text) {
        console_.err("qln: " + label + ": " + text + "\n");
        list_failed_ = true;
    }

    // The whole list, or nothing with the reason said.
    std::optional<std::string> read_list(const std::u16string& list, const std::string& label) {
        uint32_t error = 0;
        std::unique_ptr<InputFile> file = list == u"-" ? open_standard_input() : open(list, error);
        if (file == nullptr) {
            list_problem(label, display_utf8(system_error_text(error)));
            return std::nullopt;
        }
        std::string bytes;
        if (file->size() <= kMaxCheckListSize) bytes.reserve(static_cast<size_t>(file->size()));
        std::vector<uint8_t> buffer(1 << 20);
        for (;;) {
            size_t got = 0;
            if (!file->read(buffer.data(), buffer.size(), got, error)) {
                list_problem(label, display_utf8(system_error_text(error)));
                return std::nullopt;
            }
            if (got == 0) break;
            if (bytes.size() + got > kMaxCheckListSize) {
                list_problem(label, "larger than " + std::to_string(kMaxCheckListSize >> 30) + " GiB; not read");
                return std::nullopt;
            }
            bytes.append(reinterpret_cast<const char*>(buffer.data()), got);
        }
        return bytes;
    }

    void check_list(const std::u16string& list_path) {
        const bool from_input = list_path == u"-";
        const std::string label = shown_name(list_path);
        CheckList list;
        {
            std::optional<std::string> bytes = read_list(list_path, label);
            if (!bytes) return;
            list = parse_check_list(*bytes, from_input ? std::u16string_view() : base_name(list_path), options_.chosen);
        }
        if (list.bad_lines != 0) {
            if (!options_.quiet)
                console_.err("qln: " + label + ": " + counted(list.bad_lines, "line is", "lines are") +
                             " improperly formatted\n");
            if (options_.strict) list_failed_ = true;
        }
        if (list.lines.empty()) {
            list_problem(label, "no properly formatted checksum lines found");
            return;
        }
        // Names are relative to the list's folder; standard input's to the current one.
        const std::u16string folder = from_input ? std::u16string() : list_path.substr(0, file_name_start(list_path));
        auto path_of = [&](const CheckLine& l) {
            std::u16string name(list.name_of(l));
            // A separator of the list becomes one of the platform (on Windows "\" already is).
            if (!is_path_separator(u'\\'))
                for (char16_t& c : name)
                    if (c == u'\\' && is_listed_separator(c, l.escaped)) c = u'/';
            const bool absolute =
                is_path_separator(name[0]) || (is_path_separator(u'\\') && name.size() >= 2 && name[1] == u':');
            return absolute ? name : folder + name;
        };

        const size_t verified_before = verified_;
        BatchOptions batch;
        batch.opener = opener_;
        hash_batch(
            list.lines.size(),
            [&](size_t i) -> std::optional<HashRequest> {
                const CheckLine& l = list.lines[i];
                HashRequest request;
                request.path = path_of(l);
                request.algorithms = {&list.algorithm_of(l)};
                return request;
            },
            [&](size_t i, HashOutcome* outcome) {
                const CheckLine& l = list.lines[i];
                const std::string name = display_utf8(list.name_of(l));
                const std::string expected = list.hash_of(l);
                if (outcome != nullptr && outcome->ok && outcome->entries.size() == 1) {
                    const std::string actual = to_hex(outcome->entries[0].digest, false);
                    const bool ok = actual == expected;
                    ++verified_;
                    if (!ok) ++mismatched_;
                    report(name, l, list, ok ? Verdict::ok : Verdict::mismatch, &actual, "");
                    return;
                }
                // Told apart by opening it again: the outcome only has the system's text.
                uint32_t error = 0;
                const std::u16string path = path_of(l);
                const bool missing = open(path, error) == nullptr && is_not_found_error(error);
                if (missing) {
                    if (options_.ignore_missing) return;
                    ++missing_;
                    report(name, l, list, Verdict::missing, nullptr, "");
                    return;
                }
                ++unreadable_;
                const std::string reason =
                    outcome != nullptr && !outcome->error_text.empty() ? display_utf8(outcome->error_text) : "not read";
                report(name, l, list, Verdict::error, nullptr, reason);
            },
            batch);
        if (options_.ignore_missing && verified_ == verified_before) list_problem(label, "no file was verified");
    }

    void report(const std::string& name, const CheckLine& l, const CheckList& list, Verdict verdict,
                const std::string* actual, const std::string& reason) {
        ++checked_;
        if (options_.quiet) return;
        static constexpr const char* kWords[] = {"OK", "MISMATCH", "MISSING", "ERROR"};
        const char* word = kWords[static_cast<int>(verdict)];
        if (!options_.json) {
            std::string line = std::string(word) + ": " + one_line(name);
            if (verdict == Verdict::error) line += ": " + one_line(reason);
            console_.out(line + "\n");
            return;
        }
        std::string object = first_object_ ? "  {" : ",\n  {";
        first_object_ = false;
        object += "\"file\": \"" + json_escape(name) + "\", \"algorithm\": \"" + list.algorithm_of(l).id +
                  "\", \"expected\": \"" + list.hash_of(l) +
                  "\", \"actual\": " + (actual != nullptr ? "\"" + *actual + "\"" : std::string("null")) +
                  ", \"verdict\": \"" + word + "\"}";
        console_.out(object);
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
};

}  // namespace

int run_check(const std::vector<std::u16string>& lists, const CheckOptions& options, ConsoleOutput& console,
              const FileOpener& opener) {
    return CheckRun(options, console, opener).run(lists);
}

}  // namespace qln
