#include "cli/run_outcome.h"

#include <algorithm>

namespace qln {

void RunTally::count(Verdict verdict) {
    if (verdict == Verdict::none) return;
    ++checked_;
    switch (verdict) {
        case Verdict::match: ++verified_; break;
        case Verdict::mismatch:
            ++verified_;
            ++mismatched_;
            note(ExitStatus::mismatch);
            break;
        case Verdict::missing:
            ++missing_;
            note(ExitStatus::error);
            break;
        case Verdict::error:
            ++unreadable_;
            note(ExitStatus::error);
            break;
        case Verdict::none: break;
    }
}

void RunTally::count_unlisted() {
    ++unlisted_;
    note(ExitStatus::error);
}

void RunTally::note(ExitStatus event) { status_ = std::max(status_, event); }

bool RunTally::none_verified(size_t since) {
    if (verified_ != since) return false;
    status_ = std::max(status_, ExitStatus::error);
    return true;
}

std::string RunTally::summary() const {
    if (mismatched_ + missing_ + unreadable_ == 0)
        return unlisted_ == 0 ? std::string() : "qln: " + counted(unlisted_, "file", "files") + " unlisted\n";
    const std::string of_all = " of " + counted(checked_, "file", "files");
    std::string line = "qln: ";
    if (mismatched_ != 0) {
        line += std::to_string(mismatched_) + of_all + " did not match";
        if (missing_ != 0) line += ", " + std::to_string(missing_) + " missing";
    } else if (missing_ != 0) {
        line += std::to_string(missing_) + of_all + " missing";
    }
    if (unreadable_ != 0)
        line +=
            (mismatched_ + missing_ != 0 ? ", " + std::to_string(unreadable_) : std::to_string(unreadable_) + of_all) +
            " unreadable";
    if (unlisted_ != 0) line += ", " + std::to_string(unlisted_) + " unlisted";
    return line + "\n";
}

std::string no_file_verified_line(const std::string& label) {
    return (label.empty() ? std::string() : "qln: " + label + ": ") + "no file was verified\n";
}

std::string counted(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace qln
