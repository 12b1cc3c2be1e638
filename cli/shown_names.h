// Names as the console shows them to people.
#pragma once

#include <string>

namespace qln {

// Every line for people is one line. A name holding a line feed or a carriage return (possible on
// Linux) could otherwise start a line of its own that reads like "OK: ...", and an escape could
// recolour or rewrite the terminal, so control characters (C0, DEL and C1) in names are shown as
// '?'. Takes and gives UTF-8.
std::string one_line(const std::string& name);

// A file name as people read it: valid UTF-8 ('?' for bytes that are not), on one line.
std::string shown_name(const std::u16string& name);

}  // namespace qln
