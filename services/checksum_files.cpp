#include "services/checksum_files.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "core/catalogue.h"
#include "core/text_rules.h"
#include "services/list_reader.h"
#include "services/list_text.h"
#include "services/listed_names.h"

namespace qln {
namespace {

// --- Where a listed name points ------------------------------------------------------------

// A path reduced to its root and folder names, "." and ".." applied.
struct PlacedPath {
    std::u16string root;  // "" for POSIX "/", "c:" for a drive, "//server/share" for a UNC share
    std::vector<std::u16string> parts;
};

bool same_part(std::u16string_view a, std::u16string_view b) {
    if (!backslash_separates()) return a == b;
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_fold(a[i]) != ascii_fold(b[i])) return false;
    return true;
}

// Applies `path` to `at`: an absolute path replaces it, a relative one goes on from it. Returns
// false for what cannot be placed without more context (a drive-relative "C:name").
template <class IsSeparator>
bool place(PlacedPath& at, std::u16string_view path, IsSeparator is_separator) {
    auto starts_separated = [&](std::u16string_view p, size_t n) {
        if (p.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (!is_separator(p[i])) return false;
        return true;
    };
    auto take_piece = [&](std::u16string_view& p) {
        size_t end = 0;
        while (end < p.size() && !is_separator(p[end])) ++end;
        std::u16string_view piece = p.substr(0, end);
        p.remove_prefix(std::min(end + 1, p.size()));
        return piece;
    };
    if (backslash_separates()) {
        bool unc = false;
        if (path.size() >= 4 && starts_separated(path, 2) && path[2] == u'?' && is_separator(path[3])) {
            path.remove_prefix(4);  // extended-length form
            if (path.size() >= 4 && ascii_fold(path[0]) == u'u' && ascii_fold(path[1]) == u'n' &&
                ascii_fold(path[2]) == u'c' && is_separator(path[3])) {
                path.remove_prefix(4);
                unc = true;
            }
        } else if (starts_separated(path, 2)) {
            path.remove_prefix(2);
            unc = true;
        }
        if (unc) {
            std::u16string_view server = take_piece(path), share = take_piece(path);
            if (server.empty() || share.empty()) return false;
            at.root = u"//" + ascii_lower(server) + u"/" + ascii_lower(share);
            at.parts.clear();
        } else if (path.size() >= 2 && path[1] == u':' && ascii_fold(path[0]) >= u'a' && ascii_fold(path[0]) <= u'z') {
            if (path.size() == 2 || !is_separator(path[2])) return false;
            at.root = ascii_lower(path.substr(0, 2));
            at.parts.clear();
            path.remove_prefix(3);
        }
    }
    if (!path.empty() && is_separator(path[0])) at.parts.clear();  // rooted: same root, no folders
    while (!path.empty()) {
        std::u16string_view piece = take_piece(path);
        if (piece.empty() || piece == u".") continue;
        if (piece == u"..") {
            if (!at.parts.empty()) at.parts.pop_back();
        } else {
            at.parts.emplace_back(piece);
        }
    }
    return true;
}

// --- The index -------------------------------------------------------------------------------

// A line whose algorithm only its hash's length suggests.
constexpr uint16_t kGuessed = 0xFFFF;

// One usable line of a checksum file that names a file, as the index keeps it; its name and
// digest live in its ParsedList.
struct IndexedLine {
    uint32_t base = 0;  // offset of the name's last part in ParsedList::names
    uint32_t base_length = 0;
    uint32_t digest = 0;  // offset of the expected digest in ParsedList::digests
    uint32_t digest_length = 0;
    uint32_t order = 0;      // the line's position in the file
    uint16_t algorithm = 0;  // position in the catalogue, or kGuessed
    bool here = false;       // the name, resolved against the file's folder, lies directly in it
};

// A checksum file parsed once: its usable lines by name. Of the lines that share a name, only
// those that can decide a lookup are kept: the first, and the first that lies in the folder.
struct ParsedList {
    std::u16string names;
    std::vector<uint8_t> digests;
    std::vector<IndexedLine> lines;  // by ASCII-folded name, then name, then order
    bool has_nameless = false;
    IndexedLine nameless;  // the first usable line without a name

    std::u16string_view base_of(const IndexedLine& l) const {
        return std::u16string_view(names).substr(l.base, l.base_length);
    }
    size_t bytes() const {
        return sizeof(*this) + names.capacity() * sizeof(char16_t) + digests.capacity() +
               lines.capacity() * sizeof(IndexedLine);
    }
};

int compare_folded(std::u16string_view a, std::u16string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = ascii_fold(a[i]), y = ascii_fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

enum class ReadStatus { unread, parsed, skipped, unreadable };

struct CandidateFile {
    std::u16string name;  // as the listing spells it
    std::u16string lower;
    const AlgorithmInfo* extension_algorithm = nullptr;  // null for folder-wide lists
    size_t extension_length = 0;
    ReadStatus status = ReadStatus::unread;
    std::u16string reason;  // why it could not be read
    std::shared_ptr<const ParsedList> list;

    // "<target><ext>": a file's own checksum file, whose nameless lines are for that file.
    bool own_of(std::u16string_view target_lower) const {
        return extension_algorithm != nullptr && lower.size() == target_lower.size() + extension_length &&
               std::u16string_view(lower).substr(0, target_lower.size()) == target_lower;
    }
};

struct Folder {
    std::vector<CandidateFile> candidates;                              // listing order
    std::unordered_map<std::u16string, std::vector<size_t>> own_files;  // lower-case target → its own files
    bool placed = false;
    bool placeable = false;
    PlacedPath absolute;
    uint64_t last_use = 0;
};

}  // namespace

struct ChecksumIndex::State {
    // Folders kept at once; a run moves from folder to folder, rarely back.
    static constexpr size_t kMaxFolders = 16;

    ChecksumFileOpener opener;
    size_t budget;
    std::map<std::u16string, Folder> folders;
    size_t list_bytes = 0;
    uint64_t clock = 0;

    Folder& folder(const std::u16string& path) {
        auto found = folders.find(path);
        if (found != folders.end()) {
            found->second.last_use = ++clock;
            return found->second;
        }
        if (folders.size() >= kMaxFolders) {
            auto oldest = std::min_element(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
                return a.second.last_use < b.second.last_use;
            });
            forget_lists(oldest->second);
            folders.erase(oldest);
        }
        Folder& f = folders[path];
        f.last_use = ++clock;
        for (std::u16string& name : list_folder_files(path)) {
            CandidateFile c;
            c.lower = ascii_lower(name);
            size_t dot = c.lower.rfind(u'.');
            std::u16string_view extension =
                dot == std::u16string::npos ? std::u16string_view() : std::u16string_view(c.lower).substr(dot);
            c.extension_algorithm = algorithm_for_extension(extension);
            if (c.extension_algorithm == nullptr && !is_checksum_list_name(c.lower)) continue;
            c.extension_length = extension.size();
            c.name = std::move(name);
            if (c.extension_algorithm != nullptr && c.lower.size() > c.extension_length)
                f.own_files[c.lower.substr(0, c.lower.size() - c.extension_length)].push_back(f.candidates.size());
            f.candidates.push_back(std::move(c));
        }
        return f;
    }

    void forget_lists(Folder& f) {
        for (CandidateFile& c : f.candidates) {
            if (c.status != ReadStatus::parsed) continue;
            list_bytes -= c.list->bytes();
            c.list.reset();
            c.status = ReadStatus::unread;
        }
    }

    // Keeps what was parsed within the budget; a file dropped here is read again when needed.
    void settle() {
        if (list_bytes <= budget) return;
        for (auto& [path, f] : folders) forget_lists(f);
    }

    // The folder as an absolute path, for listed names with folder parts.
    const PlacedPath* placed(const std::u16string& path, Folder& f) {
        if (!f.placed) {
            f.placed = true;
            f.placeable =
                place(f.absolute, current_directory(), is_path_separator) && place(f.absolute, path, is_path_separator);
        }
        return f.placeable ? &f.absolute : nullptr;
    }

    void load(const std::u16string& folder_path, Folder& f, CandidateFile& c) {
        if (c.status != ReadStatus::unread) return;
        const std::u16string path = folder_path + c.name;
        std::string bytes;
        uint32_t error = 0;
        std::unique_ptr<InputFile> file = open_with(opener, path, error);
        const ReadAll read = file ? read_all(*file, kMaxChecksumFileSize, bytes, error) : ReadAll::failed;
        file.reset();
        if (read == ReadAll::failed && file_exists(path)) {
            c.status = ReadStatus::unreadable;
            c.reason = system_error_text(error);
            return;
        }
        if (read != ReadAll::done) {  // gone since the listing, or above the cap
            c.status = ReadStatus::skipped;
            return;
        }
        std::shared_ptr<const ParsedList> list = parse(bytes, c, folder_path, f);
        std::string().swap(bytes);
        list_bytes += list->bytes();
        c.list = std::move(list);
        c.status = ReadStatus::parsed;
    }

    // Adds the usable lines of one checksum file to its ParsedList.
    class ListIndexer {
    public:
        ListIndexer(State& state, ParsedList& list, const std::u16string& folder_path, Folder& f)
            : state(state), list(list), folder_path(folder_path), f(f) {}

        // A row of the list, at line number `order`.
        void add(ChecksumLine& parsed, uint32_t order) {
            uint16_t algorithm = kGuessed;
            if (parsed.algorithm != nullptr) algorithm = static_cast<uint16_t>(parsed.algorithm - catalogue.data());

            IndexedLine l;
            l.order = order;
            l.algorithm = algorithm;
            l.digest = static_cast<uint32_t>(list.digests.size());
            l.digest_length = static_cast<uint32_t>(parsed.expected.size());
            if (parsed.name.empty()) {
                if (list.has_nameless) return;
                list.digests.insert(list.digests.end(), parsed.expected.begin(), parsed.expected.end());
                list.nameless = l;
                list.has_nameless = true;
                return;
            }
            std::u16string& name = parsed.name;
            // Trailing blanks belong to the name; only when nothing of that name is there does the
            // line speak for the file without them, as Windows would open it.
            if (is_white_space(name.back()) && !path_exists(folder_path + name)) {
                while (!name.empty() && is_white_space(name.back())) name.pop_back();
                if (name.empty()) return;
            }
            size_t cut = name.size();
            while (cut > 0 && !is_listed_separator(name[cut - 1], parsed.escaped)) --cut;
            if (cut == name.size()) return;  // ends in a separator: names a folder, not a file
            if (cut == 0) {
                l.here = true;
            } else if (const PlacedPath* folder = state.placed(folder_path, f)) {
                PlacedPath at = *folder;
                const bool escaped = parsed.escaped;
                l.here = place(at, name, [escaped](char16_t ch) { return is_listed_separator(ch, escaped); }) &&
                         at.root == folder->root && at.parts.size() == folder->parts.size() + 1 &&
                         std::equal(folder->parts.begin(), folder->parts.end(), at.parts.begin(), same_part);
            }
            list.digests.insert(list.digests.end(), parsed.expected.begin(), parsed.expected.end());
            l.base = static_cast<uint32_t>(list.names.size());
            l.base_length = static_cast<uint32_t>(name.size() - cut);
            list.names.append(name, cut, std::u16string::npos);
            list.lines.push_back(l);
        }

    private:
        State& state;
        ParsedList& list;
        const std::u16string& folder_path;
        Folder& f;
        const std::vector<AlgorithmInfo>& catalogue = algorithm_catalogue();
    };

    // The rows of one checksum file by name. A bare hash is a row, for a file's own checksum file;
    // a line of an algorithm qln does not compute ("BLAKE2b-256 (f) = ...") is none, and is not
    // guessed from the list's name or its length: that would report a good file as a mismatch.
    // Where names are bytes (POSIX), a list that is not UTF-8 may name a file whose name is not
    // UTF-8 either: such a line is read both as the name's bytes and in the ANSI code page.
    std::shared_ptr<const ParsedList> parse(std::string_view bytes, const CandidateFile& c,
                                            const std::u16string& folder_path, Folder& f) {
        auto list = std::make_shared<ParsedList>();
        ListIndexer indexer(*this, *list, folder_path, f);
        std::unique_ptr<InputFile> input = memory_input(bytes);
        ListReaderOptions options;
        options.bare_hashes = true;
        options.ansi_too = true;
        ListReader reader(*input, list_rules(c.name), options);
        ListEvent event;
        while (reader.next(event))
            if (event.kind == ListEventKind::row) indexer.add(event.line, event.number);

        std::vector<IndexedLine>& lines = list->lines;
        const ParsedList& view = *list;
        std::sort(lines.begin(), lines.end(), [&view](const IndexedLine& a, const IndexedLine& b) {
            std::u16string_view x = view.base_of(a), y = view.base_of(b);
            if (int folded = compare_folded(x, y)) return folded < 0;
            if (x != y) return x < y;
            return a.order < b.order;
        });
        // Of the lines with one spelling of a name, a lookup can only pick the first, or the first
        // that lies in the folder.
        size_t kept = 0;
        for (size_t i = 0; i < lines.size();) {
            size_t end = i + 1;
            while (end < lines.size() && view.base_of(lines[end]) == view.base_of(lines[i])) ++end;
            lines[kept++] = lines[i];
            for (size_t j = i + 1; j < end; ++j) {
                if (lines[j].here && !lines[i].here) {
                    lines[kept++] = lines[j];
                    break;
                }
            }
            i = end;
        }
        lines.resize(kept);
        lines.shrink_to_fit();
        list->names.shrink_to_fit();
        list->digests.shrink_to_fit();
        return list;
    }
};

namespace {

// Among the lines of one checksum file that name the target, the one that speaks for it: first a
// line naming the target itself (no folder part, "./", or a path that leads to it), then one whose
// name has the target's exact spelling, then the first whose name matches it in ASCII case.
const IndexedLine* choose_line(const ParsedList& list, std::u16string_view target, std::u16string_view target_lower,
                               bool own) {
    const IndexedLine* itself = own && list.has_nameless ? &list.nameless : nullptr;
    const IndexedLine* exact = nullptr;
    const IndexedLine* first = nullptr;
    struct ByFoldedName {
        const ParsedList& list;
        bool operator()(const IndexedLine& a, std::u16string_view b) const {
            return compare_folded(list.base_of(a), b) < 0;
        }
        bool operator()(std::u16string_view a, const IndexedLine& b) const {
            return compare_folded(a, list.base_of(b)) < 0;
        }
    };
    auto range = std::equal_range(list.lines.begin(), list.lines.end(), target_lower, ByFoldedName{list});
    for (auto it = range.first; it != range.second; ++it) {
        const IndexedLine& l = *it;
        const bool exact_name = list.base_of(l) == target;
        if (first == nullptr || l.order < first->order) first = &l;
        if (exact_name && (exact == nullptr || l.order < exact->order)) exact = &l;
        // A name in the folder is the target itself when the file system would open it for the
        // target: on Windows ASCII case does not matter.
        if (l.here && (exact_name || backslash_separates()) && (itself == nullptr || l.order < itself->order))
            itself = &l;
    }
    return itself != nullptr ? itself : exact != nullptr ? exact : first;
}

}  // namespace

ChecksumIndex::ChecksumIndex(ChecksumFileOpener opener, size_t budget) : state_(std::make_unique<State>()) {
    state_->opener = std::move(opener);
    state_->budget = budget;
}

ChecksumIndex::~ChecksumIndex() = default;

ChecksumLookup ChecksumIndex::find(const std::u16string& path) {
    ChecksumLookup result;
    const std::u16string folder_path(folder_with_separator(path));
    if (folder_path.empty()) return result;
    const std::u16string_view target = base_name(path);
    // A path that ends in a separator names a folder; an empty target would match every
    // nameless line of every list.
    if (target.empty()) return result;
    const std::u16string target_lower = ascii_lower(target);

    Folder& folder = state_->folder(folder_path);
    std::vector<size_t> examined;
    size_t counted = 0;
    for (size_t i = 0; i < folder.candidates.size(); ++i) {
        const CandidateFile& c = folder.candidates[i];
        if (c.lower == target_lower || c.own_of(target_lower)) continue;
        // Unreadable and oversized candidates count too, so a folder full of them stays cheap.
        if (++counted > kMaxChecksumCandidates) break;
        examined.push_back(i);
    }
    // The target's own checksum files are always read, however many others the folder holds.
    if (auto own = folder.own_files.find(target_lower); own != folder.own_files.end())
        examined.insert(examined.end(), own->second.begin(), own->second.end());
    std::sort(examined.begin(), examined.end());

    const std::vector<AlgorithmInfo>& catalogue = algorithm_catalogue();
    for (size_t i : examined) {
        CandidateFile& c = folder.candidates[i];
        state_->load(folder_path, folder, c);
        if (c.status == ReadStatus::unreadable) result.unreadable.push_back({c.name, c.reason});
        if (c.status != ReadStatus::parsed) continue;
        if (const IndexedLine* l = choose_line(*c.list, target, target_lower, c.own_of(target_lower))) {
            ChecksumEntry entry;
            entry.checksum_file = c.name;
            const auto digest = c.list->digests.begin() + l->digest;
            entry.expected.assign(digest, digest + l->digest_length);
            if (l->algorithm != kGuessed) entry.algorithm = &catalogue[l->algorithm];
            result.entries.push_back(std::move(entry));
        }
        state_->settle();
    }
    return result;
}

std::vector<ChecksumEntry> find_checksum_entries(const std::u16string& path) {
    return ChecksumIndex().find(path).entries;
}

}  // namespace qln
