// How a run writes to the console: standard output held back, and one JSON array built on it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "cli/cli.h"

namespace qln {

// Standard output is held back and written in large pieces, or after a moment for someone
// watching: a write per line would cost more than hashing a small file. Anything for standard
// error first lets out what is held, so the two streams interleave as they would unheld.
class HeldConsole {
public:
    explicit HeldConsole(ConsoleOutput& console) : console_(console) {}
    HeldConsole(const HeldConsole&) = delete;
    HeldConsole& operator=(const HeldConsole&) = delete;

    void out(std::string_view bytes);
    void err(std::string_view bytes);
    // Lets out what is held: before a wait, and at the end of the run.
    void flush();

private:
    static constexpr size_t kHeldOutput = 65536;
    static constexpr std::chrono::milliseconds kHeldAtMost{200};
    ConsoleOutput& console_;
    std::string held_;  // standard output not yet written
    std::chrono::steady_clock::time_point last_flush_ = std::chrono::steady_clock::now();
};

// One JSON array on standard output, an element at a time: "[", the elements separated by ",",
// each on lines of its own, "]".
class JsonArray {
public:
    explicit JsonArray(HeldConsole& console) : console_(console) {}
    void open() { console_.out("[\n"); }
    void add(std::string_view element);
    void close() { console_.out("\n]\n"); }

private:
    HeldConsole& console_;
    bool first_ = true;
};

}  // namespace qln
