#include "cli/tree_audit.h"

#include "platform/system_text.h"

namespace qln {

ListedPaths::ListedPaths() : current_(current_directory()) {}

std::string ListedPaths::key(std::u16string_view path) const { return encode_native_name(path_key(path, current_)); }

void ListedPaths::add(std::u16string_view path) { keys_.insert(key(path)); }

bool ListedPaths::contains(std::u16string_view path) const { return keys_.count(key(path)) != 0; }

}  // namespace qln
