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

// Letter case tells names apart where the file system keeps it (POSIX); on Windows A to Z fold,
// as the system opens "APP.BIN" for "app.bin".
bool names_fold_case() { return backslash_separates(); }

// A name as names compare: ASCII lower case on Windows, as it is elsewhere.
std::u16string name_key(std::u16string_view name) {
    return names_fold_case() ? ascii_lower(name) : std::u16string(name);
}

bool same_part(std::u16string_view a, std::u16string_view b) {
    if (!names_fold_case()) return a == b;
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

// One usable line of a checksum file that names a file in the list's own folder, as the index
// keeps it; its name and digest live in its ParsedList. A line whose name has folder parts that
// lead elsewhere (old/app.bin) describes another file and is not kept.
struct IndexedLine {
    uint32_t base = 0;  // offset of the name's last part in ParsedList::names
    uint32_t base_length = 0;
    uint32_t digest = 0;  // offset of the expected digest in ParsedList::digests
    uint32_t digest_length = 0;
    uint32_t order = 0;      // the line's position in the file
    uint16_t algorithm = 0;  // position in the catalogue, or kGuessed
};

// A line that names a file of the list's folder but cannot judge it: of an algorithm qln does not
// compute (`tag` says which), or improperly formatted (`tag` empty).
struct PassedLine {
    std::u16string name;  // the last part of the name, as listed
    std::u16string tag;
    uint32_t order = 0;
};

// A checksum file parsed once: its usable lines by name. Of the lines that share a name, only the
// first can decide a lookup, and only it is kept.
struct ParsedList {
    std::u16string names;
    std::vector<uint8_t> digests;
    std::vector<IndexedLine> lines;  // by name (name_key), then order
    bool has_nameless = false;
    IndexedLine nameless;            // the first usable line without a name
    std::vector<PassedLine> passed;  // by name (name_key), then order; the first of each name
    std::u16string first_name;       // the first usable line's name, whatever folder it is in

    std::u16string_view base_of(const IndexedLine& l) const {
        return std::u16string_view(names).substr(l.base, l.base_length);
    }
    size_t bytes() const {
        size_t passed_bytes = passed.capacity() * sizeof(PassedLine);
        for (const PassedLine& p : passed) passed_bytes += (p.name.capacity() + p.tag.capacity()) * sizeof(char16_t);
        return sizeof(*this) + names.capacity() * sizeof(char16_t) + digests.capacity() +
               lines.capacity() * sizeof(IndexedLine) + passed_bytes + first_name.capacity() * sizeof(char16_t);
    }
};

// Names in the order of name_key, without building the keys.
int compare_names(std::u16string_view a, std::u16string_view b) {
    if (!names_fold_case()) return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = ascii_fold(a[i]), y = ascii_fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

enum class ReadStatus { unread, parsed, skipped, too_large, unreadable };

struct CandidateFile {
    std::u16string name;   // as the listing spells it
    std::u16string lower;  // for its extension and list name, which any ASCII case spells
    std::u16string key;    // name_key: for the file itself and the file it is the own checksum file of
    const AlgorithmInfo* extension_algorithm = nullptr;  // null for folder-wide lists
    size_t extension_length = 0;
    ReadStatus status = ReadStatus::unread;
    std::u16string reason;  // why it could not be read
    std::shared_ptr<const ParsedList> list;

    // "<target><ext>": a file's own checksum file, whose nameless lines are for that file.
    // `target_key` is the target's name_key.
    bool own_of(std::u16string_view target_key) const {
        return extension_algorithm != nullptr && key.size() == target_key.size() + extension_length &&
               std::u16string_view(key).substr(0, target_key.size()) == target_key;
    }
};

struct Folder {
    std::vector<CandidateFile> candidates;                              // listing order
    std::unordered_map<std::u16string, std::vector<size_t>> own_files;  // target's name_key → its own files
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
            c.key = name_key(name);
            c.name = std::move(name);
            if (c.extension_algorithm != nullptr && c.key.size() > c.extension_length)
                f.own_files[c.key.substr(0, c.key.size() - c.extension_length)].push_back(f.candidates.size());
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
        if (read == ReadAll::too_large) {
            c.status = ReadStatus::too_large;
            return;
        }
        if (read != ReadAll::done) {  // gone since the listing
            c.status = ReadStatus::skipped;
            return;
        }
        std::shared_ptr<const ParsedList> list = parse(bytes, c, folder_path, f);
        std::string().swap(bytes);
        list_bytes += list->bytes();
        c.list = std::move(list);
        c.status = ReadStatus::parsed;
    }

    // Adds the lines of one checksum file that name files of its folder to its ParsedList.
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
            if (list.first_name.empty()) list.first_name = parsed.name;
            size_t cut = 0;
            if (!in_folder(parsed, cut)) return;
            list.digests.insert(list.digests.end(), parsed.expected.begin(), parsed.expected.end());
            l.base = static_cast<uint32_t>(list.names.size());
            l.base_length = static_cast<uint32_t>(parsed.name.size() - cut);
            list.names.append(parsed.name, cut, std::u16string::npos);
            list.lines.push_back(l);
        }

        // A line that names a file but cannot judge it: of an algorithm qln does not compute, or
        // improperly formatted.
        void pass(ChecksumLine& parsed, bool unknown_algorithm, uint32_t order) {
            size_t cut = 0;
            if (parsed.name.empty() || !in_folder(parsed, cut)) return;
            list.passed.push_back({parsed.name.substr(cut), unknown_algorithm ? parsed.tag : std::u16string(), order});
        }

    private:
        // Whether the line's name, from the list's folder, is a file of that folder (a bare name,
        // "./name", "sub/../name", the folder's own absolute path): what a line must name to
        // describe a file beside the list. `cut` is where its last part starts.
        bool in_folder(ChecksumLine& parsed, size_t& cut) {
            std::u16string& name = parsed.name;
            // Trailing blanks belong to the name; only when nothing of that name is there does the
            // line speak for the file without them, as Windows would open it.
            if (is_white_space(name.back()) && !path_exists(folder_path + name)) {
                while (!name.empty() && is_white_space(name.back())) name.pop_back();
                if (name.empty()) return false;
            }
            cut = name.size();
            while (cut > 0 && !is_listed_separator(name[cut - 1], parsed.escaped)) --cut;
            if (cut == name.size()) return false;  // ends in a separator: names a folder, not a file
            if (cut == 0) return true;
            const PlacedPath* folder = state.placed(folder_path, f);
            if (folder == nullptr) return false;
            PlacedPath at = *folder;
            const bool escaped = parsed.escaped;
            return place(at, name, [escaped](char16_t ch) { return is_listed_separator(ch, escaped); }) &&
                   at.root == folder->root && at.parts.size() == folder->parts.size() + 1 &&
                   std::equal(folder->parts.begin(), folder->parts.end(), at.parts.begin(), same_part);
        }

        State& state;
        ParsedList& list;
        const std::u16string& folder_path;
        Folder& f;
        const std::vector<AlgorithmInfo>& catalogue = algorithm_catalogue();
    };

    // The rows of one checksum file by name. A bare hash is a row, for a file's own checksum file;
    // a line of an algorithm qln does not compute ("BLAKE2b-256 (f) = ...") is none, and is not
    // guessed from the list's name or its length: that would report a good file as a mismatch.
    // Such lines, and improperly formatted lines whose name can be read, are kept to say why a
    // file the list names was passed over.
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
        while (reader.next(event)) {
            if (event.kind == ListEventKind::row)
                indexer.add(event.line, event.number);
            else
                indexer.pass(event.line, event.kind == ListEventKind::unknown_algorithm, event.number);
        }

        // Of the lines with one name, a lookup can only pick the first.
        std::vector<IndexedLine>& lines = list->lines;
        const ParsedList& view = *list;
        std::sort(lines.begin(), lines.end(), [&view](const IndexedLine& a, const IndexedLine& b) {
            if (int order = compare_names(view.base_of(a), view.base_of(b))) return order < 0;
            return a.order < b.order;
        });
        lines.erase(std::unique(lines.begin(), lines.end(),
                                [&view](const IndexedLine& a, const IndexedLine& b) {
                                    return compare_names(view.base_of(a), view.base_of(b)) == 0;
                                }),
                    lines.end());
        std::vector<PassedLine>& passed = list->passed;
        std::sort(passed.begin(), passed.end(), [](const PassedLine& a, const PassedLine& b) {
            if (int order = compare_names(a.name, b.name)) return order < 0;
            return a.order < b.order;
        });
        passed.erase(
            std::unique(passed.begin(), passed.end(),
                        [](const PassedLine& a, const PassedLine& b) { return compare_names(a.name, b.name) == 0; }),
            passed.end());
        lines.shrink_to_fit();
        passed.shrink_to_fit();
        list->names.shrink_to_fit();
        list->digests.shrink_to_fit();
        return list;
    }
};

namespace {

// The line of one checksum file that speaks for the target: in the target's own checksum file a
// bare hash, else the first line that names the target in the list's folder (on Windows in any
// ASCII case, as the system opens it). `target` is the target's name.
const IndexedLine* choose_line(const ParsedList& list, std::u16string_view target, bool own) {
    const IndexedLine* chosen = own && list.has_nameless ? &list.nameless : nullptr;
    auto named = std::lower_bound(
        list.lines.begin(), list.lines.end(), target,
        [&list](const IndexedLine& l, std::u16string_view t) { return compare_names(list.base_of(l), t) < 0; });
    if (named != list.lines.end() && compare_names(list.base_of(*named), target) == 0 &&
        (chosen == nullptr || named->order < chosen->order))
        chosen = &*named;
    return chosen;
}

// The line of a checksum file that names the target but cannot judge it, or null.
const PassedLine* passed_line(const ParsedList& list, std::u16string_view target) {
    auto it = std::lower_bound(list.passed.begin(), list.passed.end(), target,
                               [](const PassedLine& p, std::u16string_view t) { return compare_names(p.name, t) < 0; });
    return it != list.passed.end() && compare_names(it->name, target) == 0 ? &*it : nullptr;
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
    const std::u16string target_key = name_key(target);

    Folder& folder = state_->folder(folder_path);
    std::vector<size_t> examined;
    size_t counted = 0, beyond = 0;
    for (size_t i = 0; i < folder.candidates.size(); ++i) {
        const CandidateFile& c = folder.candidates[i];
        if (c.key == target_key || c.own_of(target_key)) continue;
        // Unreadable and oversized candidates count too, so a folder full of them stays cheap.
        if (++counted > kMaxChecksumCandidates) {
            ++beyond;
            continue;
        }
        examined.push_back(i);
    }
    // The target's own checksum files are always read, however many others the folder holds.
    if (auto own = folder.own_files.find(target_key); own != folder.own_files.end())
        examined.insert(examined.end(), own->second.begin(), own->second.end());
    std::sort(examined.begin(), examined.end());

    using Why = PassedOverChecksumFile::Why;
    const std::vector<AlgorithmInfo>& catalogue = algorithm_catalogue();
    for (size_t i : examined) {
        CandidateFile& c = folder.candidates[i];
        state_->load(folder_path, folder, c);
        if (c.status == ReadStatus::unreadable) result.unreadable.push_back({c.name, c.reason});
        if (c.status == ReadStatus::too_large) result.passed_over.push_back({c.name, Why::too_large, {}, 0});
        if (c.status != ReadStatus::parsed) continue;
        const bool own = c.own_of(target_key);
        if (const IndexedLine* l = choose_line(*c.list, target, own)) {
            ChecksumEntry entry;
            entry.checksum_file = c.name;
            const auto digest = c.list->digests.begin() + l->digest;
            entry.expected.assign(digest, digest + l->digest_length);
            if (l->algorithm != kGuessed) entry.algorithm = &catalogue[l->algorithm];
            result.entries.push_back(std::move(entry));
        } else if (const PassedLine* p = passed_line(*c.list, target)) {
            result.passed_over.push_back(
                {c.name, p->tag.empty() ? Why::improper_line : Why::unknown_algorithm, p->tag, 0});
        } else if (own) {
            // A file's own checksum file is about that file: one that says nothing usable of it is
            // no checksum file of it, and the user is owed why.
            result.passed_over.push_back(
                c.list->first_name.empty()
                    ? PassedOverChecksumFile{c.name, Why::no_usable_line, {}, 0}
                    : PassedOverChecksumFile{c.name, Why::names_another_file, c.list->first_name, 0});
        }
        state_->settle();
    }
    if (result.entries.empty() && beyond != 0)
        result.passed_over.push_back({std::u16string(), Why::beyond_limit, std::u16string(), beyond});
    return result;
}

std::vector<ChecksumEntry> find_checksum_entries(const std::u16string& path) {
    return ChecksumIndex().find(path).entries;
}

}  // namespace qln
