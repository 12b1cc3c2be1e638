// The console program: option parsing and algorithm selection; the runs are hash_run.h and check_run.h.
#pragma once

#include <string>
#include <vector>

#include "services/file_hashing.h"
#include "services/settings.h"

namespace qln {

struct CliOptions {
    std::string algo_list;
    std::string format = "text";
    std::string hmac_arg;      // the key's bytes, from --hmac or read from --hmac-file
    std::u16string hmac_file;  // --hmac-file: where the key is read from ("-": standard input)
    std::string compare_value;
    bool verify = false;
    bool quiet = false;
    bool check = false;  // the files are checksum lists to verify
    bool ignore_missing = false;
    bool strict = false;
    bool recursive = false;                // -r: folders named are walked
    std::vector<std::u16string> unlisted;  // --unlisted, repeated: folders checked for files no list names
    bool update = false;                   // --update: those files are added to the list
    enum class Progress { automatic, on, off } progress = Progress::automatic;
    std::vector<std::u16string> files;  // "-" is standard input
};

// Where the console's text goes; tests capture it.
struct ConsoleOutput {
    virtual ~ConsoleOutput() = default;
    virtual void out(std::string_view bytes) = 0;
    virtual void err(std::string_view bytes) = 0;
};

// Standard output and error of the process, as raw UTF-8 bytes.
ConsoleOutput& process_console();

// The arguments with the GNU spellings taken apart ("--algo=sha256", "-asha256", "-qr"), as the
// options are read.
std::vector<std::u16string> separate_options(const std::vector<std::u16string>& args);

// Runs qln with its arguments (program name excluded) and the loaded settings; returns the exit
// status. `opener` lets tests stand in for the file system.
int run_qln(const std::vector<std::u16string>& args, Settings settings, ConsoleOutput& console,
            const FileOpener& opener = nullptr);

}  // namespace qln
