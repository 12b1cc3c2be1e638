// The files a run reads: "-" is standard input, read once; every other name a file of the system,
// or of the opener tests stand in for it with.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace qln {

class RunInputs {
public:
    // Why a second "-" is not read.
    static constexpr const char* kReadAlready = "standard input was read already";
    // What the run says of it on standard error.
    static std::string read_already_line() { return std::string("-: ") + kReadAlready + "\n"; }

    explicit RunInputs(const FileOpener& opener) : opener_(opener) {}
    // The opener is held by reference: a temporary one would be gone before the first open.
    explicit RunInputs(FileOpener&&) = delete;

    // Claims standard input for one reader. Standard input is read once: a second "-" would find
    // it empty, or half read by the first, so a later claim is refused.
    bool claim_standard_input();
    // Opens `path`; "-" is standard input (through the opener too, when there is one), its bytes
    // counted as they are read.
    std::unique_ptr<InputFile> open(const std::u16string& path, uint32_t& error);
    // open, as an opener for a batch.
    FileOpener opener() {
        return [this](const std::u16string& path, uint32_t& error) { return open(path, error); };
    }
    // What standard input gave so far; its size is not known ahead.
    uint64_t standard_input_bytes() const { return standard_input_bytes_.load(); }

private:
    const FileOpener& opener_;
    bool claimed_ = false;
    std::atomic<uint64_t> standard_input_bytes_{0};
};

}  // namespace qln
