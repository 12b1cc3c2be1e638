#include "cli/folder_walk.h"

#include <algorithm>
#include <vector>

#include "platform/platform.h"

namespace qln {
namespace {

struct Walk {
    char16_t separator;
    const std::function<void(const std::u16string&)>& file;
    const std::function<void(const std::u16string&, uint32_t)>& unreadable;

    void folder(const std::u16string& path) {
        std::vector<FolderEntry> entries;
        uint32_t error = 0;
        if (!list_folder_entries(path, entries, error)) {
            unreadable(path, error);
            return;
        }
        std::vector<std::pair<std::string, FolderEntry>> sorted;
        sorted.reserve(entries.size());
        for (FolderEntry& e : entries) sorted.emplace_back(encode_native_name(e.name), std::move(e));
        // std::string compares its bytes as unsigned, the order of code points in UTF-8.
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        entries.clear();
        const bool ends_with_separator = !path.empty() && is_path_separator(path.back());
        const std::u16string prefix = ends_with_separator ? path : path + separator;
        for (const auto& [bytes, e] : sorted) {
            if (e.kind == EntryKind::file)
                file(prefix + e.name);
            else if (e.kind == EntryKind::folder)
                folder(prefix + e.name);
        }
    }
};

}  // namespace

void walk_folder(const std::u16string& root, const std::function<void(const std::u16string& path)>& file,
                 const std::function<void(const std::u16string& path, uint32_t error)>& unreadable) {
    char16_t separator = path_separator();
    for (char16_t c : root)
        if (is_path_separator(c)) separator = c;
    Walk{separator, file, unreadable}.folder(root);
}

}  // namespace qln
