#include "cli/folder_walk.h"

#include <algorithm>

namespace qln {

FolderWalk::FolderWalk(std::u16string root, WalkExclusions exclusions)
    : separator_(path_separator()), exclusions_(std::move(exclusions)), pending_(std::move(root)) {
    for (char16_t c : pending_)
        if (is_path_separator(c)) separator_ = c;
}

FolderWalk::Step FolderWalk::next(std::u16string& path, uint32_t& error) {
    for (;;) {
        if (has_pending_) {
            has_pending_ = false;
            std::vector<FolderEntry> listed;
            error = 0;
            if (!list_folder_entries(pending_, listed, error)) {
                path = std::move(pending_);
                return Step::unreadable;
            }
            Folder folder;
            const bool ends_with_separator = !pending_.empty() && is_path_separator(pending_.back());
            folder.prefix = ends_with_separator ? std::move(pending_) : std::move(pending_) + separator_;
            folder.relative = std::move(pending_relative_);
            folder.entries.reserve(listed.size());
            for (FolderEntry& e : listed) folder.entries.emplace_back(encode_native_name(e.name), std::move(e));
            // std::string compares its bytes as unsigned, the order of code points in UTF-8.
            std::sort(folder.entries.begin(), folder.entries.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            folders_.push_back(std::move(folder));
        }
        if (folders_.empty()) return Step::end;
        Folder& folder = folders_.back();
        if (folder.at == folder.entries.size()) {
            folders_.pop_back();
            continue;
        }
        FolderEntry& entry = folder.entries[folder.at++].second;
        if (entry.kind == EntryKind::other) continue;
        const bool is_folder = entry.kind == EntryKind::folder;
        std::u16string relative;
        if (!exclusions_.empty()) {
            relative = folder.relative.empty() ? entry.name : folder.relative + separator_ + entry.name;
            if (exclusions_.excludes(relative, is_folder)) continue;
        }
        if (is_folder) {
            pending_ = folder.prefix + entry.name;
            pending_relative_ = std::move(relative);
            has_pending_ = true;
            continue;
        }
        path = folder.prefix + entry.name;
        return Step::file;
    }
}

void walk_folder(const std::u16string& root, const std::function<void(const std::u16string& path)>& file,
                 const std::function<void(const std::u16string& path, uint32_t error)>& unreadable,
                 const WalkExclusions& exclusions) {
    FolderWalk walk(root, exclusions);
    std::u16string path;
    uint32_t error = 0;
    for (;;) {
        switch (walk.next(path, error)) {
            case FolderWalk::Step::file: file(path); break;
            case FolderWalk::Step::unreadable: unreadable(path, error); break;
            case FolderWalk::Step::end: return;
        }
    }
}

}  // namespace qln
