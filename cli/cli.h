// The console program from its command line to its exit status: the options are options.h, the
// runs hash_run.h and check_run.h.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"
#include "services/file_hashing.h"
#include "services/settings.h"

namespace qln {

// Where the console's text goes; tests capture it.
struct ConsoleOutput {
    virtual ~ConsoleOutput() = default;
    virtual void out(std::string_view bytes) = 0;
    virtual void err(std::string_view bytes) = 0;
};

// Standard output and error of the process, as raw UTF-8 bytes.
ConsoleOutput& process_console();

// Runs qln with its arguments (program name excluded) and the loaded settings; returns the exit
// status. `opener` lets tests stand in for the file system.
int run_qln(const std::vector<std::u16string>& args, Settings settings, ConsoleOutput& console,
            const FileOpener& opener = nullptr);

}  // namespace qln
