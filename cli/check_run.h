// qln --check: verifies every line of checksum lists against the files they name.
#pragma once

#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/run_outcome.h"
#include "cli/shards.h"
#include "core/catalogue.h"

namespace qln {

struct CheckOptions {
    bool ignore_missing = false;            // files that are not there are passed over in silence
    bool strict = false;                    // improperly formatted lines fail the run
    bool quiet = false;                     // nothing on standard output, no warnings: only the status
    bool json = false;                      // one JSON array instead of verdict lines
    bool jsonl = false;                     // one JSON object a line instead of verdict lines
    bool skip_ok = false;                   // files that matched are not printed
    Shard shard;                            // the rows (and unlisted files) this run takes
    std::vector<std::u16string> exclude;    // what the walks of `unlisted` leave out
    const AlgorithmInfo* chosen = nullptr;  // the one algorithm the user named, for lines nothing else decides
    CliOptions::Progress progress = CliOptions::Progress::automatic;  // the line for the run on standard error
    std::vector<std::u16string> unlisted;  // folders walked, after the lists, for files no list names
    bool update = false;                   // lines for those files are added to the one list
    std::map<size_t, uint32_t> unmatched;  // lists given as wildcards that matched none, as in CliOptions
};

// Checks the lists in order ("-" is standard input), then walks the `unlisted` folders as -r
// does, reporting each file that no list names (of those `exclude` leaves; with a shard, the rows
// and files of that shard only), and with `update` adds lines for them to the one
// list when every listed file matched. Returns the exit status: a mismatch when a file did not
// match, else an error when a file was missing or unreadable, a list could not be read or used,
// (strict) held improperly formatted lines, or a file was unlisted, else ok.
ExitStatus run_check(const std::vector<std::u16string>& lists, const CheckOptions& options, ConsoleOutput& console,
                     const FileOpener& opener = nullptr);

}  // namespace qln
