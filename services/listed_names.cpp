/*
 * Turns a name read from a checksum list into the path to open, and tells whether such a name
 * climbs out of its folder. A ListedNames value is made first, by one of two factories that fix
 * which folders count; resolve then builds spellings of the name and tests each in those folders
 * until one exists. The leads_outside check works on the text alone, never touching the disk, and
 * resolve does not call it, so a caller that needs that limit must ask separately.
 */
#include "services/listed_names.h"

#include <algorithm>
#include <vector>

#include "core/text_rules.h"
#include "platform/platform.h"
#include "platform/system_text.h"

namespace qln {
namespace {

// Where a backslash separates, a colon in second place is enough, so "C:file" counts as absolute
// and is never joined to the list's folder.
bool is_absolute(std::u16string_view name) {
    if (name.empty()) return false;
    if (is_path_separator(name[0])) return true;
    return backslash_separates() && name.size() >= 2 && name[1] == u':';
}

}  // namespace

bool is_listed_separator(char16_t c, bool escaped) {
    return c == u'/' || (c == u'\\' && (!escaped || backslash_separates()));
}

bool leads_outside(std::u16string_view name, bool escaped) {
    if (name.empty()) return false;
    if (is_listed_separator(name[0], escaped) || is_path_separator(name[0])) return true;
    if (backslash_separates() && name.size() >= 2 && name[1] == u':') return true;
    // Folders entered so far, less those left by "..". "a/../b" goes 1, 0, 1 and stays inside;
    // "a/../../b" goes 1, 0, -1 and leads out, whatever follows.
    long depth = 0;
    size_t start = 0;
    // Runs one step past the end so that the last part, which no separator closes, is counted too.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !is_listed_separator(name[i], escaped)) continue;
        const std::u16string_view part = name.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == u".") continue;
        if (part == u"..") {
            if (--depth < 0) return true;
        } else {
            ++depth;
        }
    }
    return false;
}

ListedNames ListedNames::for_list(const std::u16string& list_path) {
    ListedNames names;
    if (list_path == u"-" || !regular_file_exists(list_path)) return names;
    names.list_folder = folder_with_separator(list_path);
    // "./SUMS" has its names in the current folder too: one look for each is enough.
    if (names.list_folder.size() == 2 && names.list_folder[0] == u'.' && is_path_separator(names.list_folder[1]))
        names.list_folder.clear();
    return names;
}

ListedNames ListedNames::in_list_folder(const std::u16string& list_path) {
    ListedNames names;
    names.list_folder = std::u16string(folder_with_separator(list_path));
    names.list_folder_only = true;
    return names;
}

std::u16string ListedNames::resolve(std::u16string_view name, bool escaped, bool& found, NameBase* base) const {
    found = false;
    NameBase ignored;
    NameBase& from = base != nullptr ? *base : ignored;
    from = NameBase::list_folder;
    // The common case first: a plain relative name, looked for once where a list in the current
    // folder or standard input has its names.
    const bool plain = !name.empty() && !is_white_space(name.back()) && !is_absolute(name) &&
                       (backslash_separates() || escaped || name.find(u'\\') == std::u16string_view::npos);
    if (plain && list_folder.empty()) {
        std::u16string path(name);
        found = path_exists(path);
        return path;
    }
    std::u16string exact(name);
    // The variants a name may have been meant as, each tried only when the name as it is is not there.
    std::vector<std::u16string> variants{exact};
    if (!backslash_separates() && !escaped && exact.find(u'\\') != std::u16string::npos) {
        std::u16string slashed = exact;
        std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
        variants.push_back(std::move(slashed));
    }
    // The bound n is taken before the loop, since the loop itself appends. On POSIX an unescaped
    // "a\b " yields, in order, "a\b ", "a/b ", "a\b" and "a/b".
    for (size_t i = 0, n = variants.size(); i < n; ++i) {
        std::u16string trimmed = variants[i];
        while (!trimmed.empty() && is_white_space(trimmed.back())) trimmed.pop_back();
        if (!trimmed.empty() && trimmed != variants[i]) variants.push_back(std::move(trimmed));
    }
    std::u16string first;
    NameBase first_base = NameBase::list_folder;
    // Spelling outranks place: the exact name in the current folder wins over a trimmed one in the
    // list's folder.
    for (const std::u16string& v : variants) {
        if (is_absolute(v)) {
            if (first.empty()) {
                first = v;
                first_base = NameBase::absolute;
            }
            if (path_exists(v)) {
                found = true;
                from = NameBase::absolute;
                return v;
            }
            continue;
        }
        // Place 0 is the list's folder, place 1 the current one; with no list folder only place 1
        // is tried.
        for (int where = 0; where < 2; ++where) {
            if (where == 0 && list_folder.empty()) continue;
            if (where == 1 && list_folder_only && !list_folder.empty()) continue;
            std::u16string path = where == 0 ? list_folder + v : v;
            // Without a folder of its own the list's names start from the current folder, its own.
            const NameBase at = where == 1 && !list_folder.empty() ? NameBase::current_folder : NameBase::list_folder;
            if (first.empty()) {
                first = path;
                first_base = at;
            }
            if (path_exists(path)) {
                found = true;
                from = at;
                return path;
            }
        }
    }
    // Nothing exists, so the first path tried is returned with its own base, while found stays
    // false.
    from = first_base;
    return first;
}

}  // namespace qln
