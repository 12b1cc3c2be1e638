#include "cli/tree_audit.h"

#include "platform/system_text.h"

namespace qln {

ListedPaths::ListedPaths() : current_(current_directory()) {}

std::string ListedPaths::key(std::u16string_view path) const { return encode_native_name(path_key(path, current_)); }

void ListedPaths::add(std::u16string_view path) {
    keys_.insert(key(path));
    if (identities_known_)
        if (std::optional<FileIdentity> id = file_identity(std::u16string(path))) identities_.insert(*id);
}

void ListedPaths::learn_identities() const {
    identities_known_ = true;
    // A key is the absolute path in one spelling, which the system opens as it opens the path.
    for (const std::string& k : keys_)
        if (std::optional<FileIdentity> id = file_identity(decode_native_name(k))) identities_.insert(*id);
}

bool ListedPaths::contains(std::u16string_view path) const {
    if (keys_.count(key(path)) != 0) return true;
    const std::optional<FileIdentity> id = file_identity(std::u16string(path));
    if (!id) return false;
    if (!identities_known_) learn_identities();
    return identities_.count(*id) != 0;
}

}  // namespace qln
