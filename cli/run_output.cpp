#include "cli/run_output.h"

namespace qln {

void HeldConsole::out(std::string_view bytes) {
    held_ += bytes;
    if (held_.size() >= kHeldOutput || std::chrono::steady_clock::now() - last_flush_ >= kHeldAtMost) flush();
}

void HeldConsole::err(std::string_view bytes) {
    flush();
    console_.err(bytes);
}

void HeldConsole::flush() {
    last_flush_ = std::chrono::steady_clock::now();
    if (held_.empty()) return;
    console_.out(held_);
    held_.clear();
}

void JsonArray::add(std::string_view element) {
    if (!first_) console_.out(",\n");
    first_ = false;
    console_.out(element);
}

}  // namespace qln
