// The file arguments of a run as Windows programs take them: the program expands the wildcards.
#pragma once

#include <cstdint>
#include <string>

#include "cli/cli.h"

namespace qln {

// Puts in the place of each of options.files that is a wildcard the names it matches
// (expand_wildcards), in the order of a walk through a folder: the byte order of their UTF-8
// names. One that matches nothing stays where it was, noted in options.unmatched, so that the run
// reports it in its turn. Names after "--" and the lists of --check are expanded alike; the values
// of options never are.
void expand_file_arguments(CliOptions& options);

// The line that reports a wildcard that matched nothing ("qln: *.iso: no file matches"), or whose
// folder could not be searched (`error`).
std::string unmatched_line(const std::u16string& pattern, uint32_t error);

}  // namespace qln
