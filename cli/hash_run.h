// qln's hashing run: hashes the files named (and, with -r, the files of the folders named), prints
// their results in the format asked for and checks them against --compare and --verify.
#pragma once

#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/run_outcome.h"
#include "core/catalogue.h"

namespace qln {

// The --compare value: lower-case hexadecimal (empty: no comparison), and the algorithm that judges
// it where the value names one (a tag, openssl's label, a fingerprint's digest); null: any result.
struct ExpectedValue {
    std::string hex;
    const AlgorithmInfo* algorithm = nullptr;
};

// Hashes options.files in order ("-" is standard input) with `selection`, and compares each with
// `expected`. The status is the worst that happened,
// in any order of the files: 2 when a file did not match, else 1 when a file could not be read or
// (with --verify) no file had a checksum file, else 0.
ExitStatus run_hashing(const CliOptions& options, const Settings& settings,
                       const std::vector<const AlgorithmInfo*>& selection, const ExpectedValue& expected,
                       ConsoleOutput& console, const FileOpener& opener = nullptr);

}  // namespace qln
