// What a run of qln comes to: the verdicts on its files, counted, and the exit status they make.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "services/checksum_files.h"
#include "services/file_hashing.h"
#include "services/verdicts.h"

namespace qln {

enum class ExitStatus {
    ok = 0,        // every file read, every check asked for held
    error = 1,     // a usage error, or something could not be read or used
    mismatch = 2,  // a file did not match what it was checked against
};

inline int exit_code(ExitStatus status) { return static_cast<int>(status); }

// The verdicts of a run, counted, and its exit status: the worst that happened, in any order of
// the files, as sha256sum -c gives it. A mismatch anywhere makes 2, though a later file could not
// be read: a script testing for 2 must not miss a tampered file for the one after it.
class RunTally {
public:
    // One file's verdict: match and mismatch count as verified; mismatch, missing and error
    // count against the run.
    void count(Verdict verdict);
    // A file of a folder walked that no list names: it counts against the run, as an error.
    void count_unlisted();
    // Something besides a file's verdict: a mismatch (a compared value), or an error (a folder
    // not listed, a list not usable).
    void note(ExitStatus event);

    // Nothing checked is not a success, as with sha256sum -c --ignore-missing: a script must be
    // able to trust the status of a check. True, and the run failed unless a file mismatched
    // already, when no file was verified since the count `since` (verified() taken earlier).
    bool none_verified(size_t since = 0);

    size_t verified() const { return verdicts_.verified(); }
    ExitStatus status() const { return status_; }
    // "qln: 1 of 3 files did not match, 1 missing, 2 unlisted\n" ("qln: 2 files unlisted\n" when
    // only that), or empty when every file given a verdict held and none was unlisted.
    std::string summary() const;

private:
    ExitStatus status_ = ExitStatus::ok;
    VerdictTally verdicts_;  // of the files given a verdict
    size_t unlisted_ = 0;
};

// What is said when nothing was verified: of the whole run ("no file was verified"), or of the
// list named `label` ("qln: SUMS: no file was verified").
std::string no_file_verified_line(const std::string& label = {});

// "1 file", "2 files".
std::string counted(size_t n, const char* one, const char* many);

}  // namespace qln
