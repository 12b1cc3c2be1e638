#include "cli/run_outcome.h"

#include <algorithm>

#include "cli/shown_names.h"

namespace qln {

void RunTally::count(Verdict verdict) {
    if (verdict == Verdict::none) return;
    verdicts_.count(verdict);
    if (verdict == Verdict::mismatch) note(ExitStatus::mismatch);
    if (verdict == Verdict::missing || verdict == Verdict::error) note(ExitStatus::error);
}

void RunTally::count_unlisted() {
    ++unlisted_;
    note(ExitStatus::error);
}

void RunTally::note(ExitStatus event) { status_ = std::max(status_, event); }

bool RunTally::none_verified(size_t since) {
    if (verified() != since) return false;
    status_ = std::max(status_, ExitStatus::error);
    return true;
}

std::string RunTally::summary() const {
    const size_t mismatched = verdicts_.mismatched, missing = verdicts_.missing, unreadable = verdicts_.unreadable;
    if (verdicts_.failures() == 0)
        return unlisted_ == 0 ? std::string() : "qln: " + counted(unlisted_, "file", "files") + " unlisted\n";
    const std::string of_all = " of " + counted(verdicts_.checked(), "file", "files");
    std::string line = "qln: ";
    if (mismatched != 0) {
        line += std::to_string(mismatched) + of_all + " did not match";
        if (missing != 0) line += ", " + std::to_string(missing) + " missing";
    } else if (missing != 0) {
        line += std::to_string(missing) + of_all + " missing";
    }
    if (unreadable != 0)
        line += (mismatched + missing != 0 ? ", " + std::to_string(unreadable) : std::to_string(unreadable) + of_all) +
                " unreadable";
    if (unlisted_ != 0) line += ", " + std::to_string(unlisted_) + " unlisted";
    return line + "\n";
}

std::string no_file_verified_line(const std::string& label) {
    return shown_line((label.empty() ? std::string() : "qln: " + label + ": ") + "no file was verified");
}

std::string counted(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace qln
