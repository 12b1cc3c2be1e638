#include "services/checksum_lines.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "core/text_rules.h"
#include "platform/system_text.h"

namespace qln {
namespace {

// A tag as the tag table compares it: ASCII lower case, without any "-".
std::u16string tag_key(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
        if (c != u'-') out.push_back(ascii_fold(c));
    return out;
}
std::u16string widened(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The catalogue's columns, turned into lookup tables once.
struct NameTables {
    std::map<std::u16string, const AlgorithmInfo*> tags, extensions, list_names;
    std::vector<std::pair<std::u16string, const AlgorithmInfo*>> hash_prefixes;  // lower case

    NameTables() {
        // The tags tools write come first: "CRC32" is crc32b, as rhash and SFV mean it, not the
        // catalogue's crc32.
        for (const AlgorithmInfo& info : algorithm_catalogue())
            for (const char* tag : info.names.tags) tags.emplace(tag_key(widened(tag)), &info);
        for (const AlgorithmInfo& info : algorithm_catalogue()) {
            tags.emplace(tag_key(widened(info.id)), &info);
            for (const char* extension : info.names.extensions) extensions.emplace(widened(extension), &info);
            for (const char* name : info.names.list_names) list_names.emplace(widened(name), &info);
            if (*info.names.hash_prefix != 0)
                hash_prefixes.emplace_back(ascii_lower(widened(info.names.hash_prefix)), &info);
        }
    }
};

const NameTables& tables() {
    static const NameTables t;
    return t;
}

// A list name without ".txt" or ".asc", in lower case.
std::u16string list_stem(std::u16string_view name) {
    std::u16string lower = ascii_lower(name);
    const size_t dot = lower.rfind(u'.');
    if (dot != std::u16string::npos) {
        const std::u16string_view suffix = std::u16string_view(lower).substr(dot);
        if (suffix == u".txt" || suffix == u".asc") lower.erase(dot);
    }
    return lower;
}

// GNU's escaped names: "\\" is a backslash, "\n" a line feed, "\r" a carriage return; anything
// else after a backslash makes the line unreadable, as it does for sha256sum -c.
bool unescape_name(std::u16string& name) {
    std::u16string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != u'\\') {
            out.push_back(name[i]);
            continue;
        }
        if (++i == name.size()) return false;
        switch (name[i]) {
            case u'\\': out.push_back(u'\\'); break;
            case u'n': out.push_back(u'\n'); break;
            case u'r': out.push_back(u'\r'); break;
            default: return false;
        }
    }
    name = std::move(out);
    return true;
}

// Part of a word: anything but white space (printable ASCII answered at once).
bool is_word(char16_t c) { return (c > u' ' && c < 0x7F) || (c >= 0x7F && !is_white_space(c)) || c == 0x7F; }

// Hexadecimal digits, an even number of them, as bytes.
bool hex_bytes(std::u16string_view text, std::string& out) {
    if (text.empty() || text.size() % 2 != 0) return false;
    out.resize(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = hex_value(text[i]), low = hex_value(text[i + 1]);
        if ((high | low) < 0) return false;
        out[i / 2] = static_cast<char>(high << 4 | low);
    }
    return true;
}

// Base64 as qln -b writes it: padded to a multiple of four characters.
bool base64_bytes(std::u16string_view text, std::string& out) {
    if (text.empty() || text.size() % 4 != 0) return false;
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t c : text) {
        if (c > 0x7F) return false;
        narrow.push_back(static_cast<char>(c));
    }
    std::optional<std::vector<uint8_t>> bytes = from_base64(narrow);
    if (!bytes || to_base64(*bytes) != narrow) return false;  // only the one canonical spelling
    out.assign(bytes->begin(), bytes->end());
    return true;
}

// How a line's hash is written: Base64 when it was not read as hexadecimal, upper case when its
// letters are.
void note_hash_form(std::u16string_view hash, bool hex, LineForm& form) {
    form.base64 = !hex;
    form.upper = hex && std::any_of(hash.begin(), hash.end(), [](char16_t c) { return c >= u'A' && c <= u'F'; });
}

}  // namespace

// --- What a list's name and a line's tag say ---------------------------------------------------

const AlgorithmInfo* algorithm_for_extension(std::u16string_view extension) {
    const auto& t = tables().extensions;
    auto found = t.find(ascii_lower(extension));
    return found == t.end() ? nullptr : found->second;
}

const AlgorithmInfo* algorithm_for_list_name(std::u16string_view name) {
    const std::u16string lower = ascii_lower(name);
    const size_t dot = lower.rfind(u'.');
    if (dot != std::u16string::npos)
        if (const AlgorithmInfo* info = algorithm_for_extension(std::u16string_view(lower).substr(dot))) return info;
    const auto& t = tables().list_names;
    auto found = t.find(list_stem(name));
    return found == t.end() ? nullptr : found->second;
}

bool is_checksum_list_name(std::u16string_view name) {
    const std::u16string stem = list_stem(name);
    return stem == u"checksums" || stem == u"checksum" || tables().list_names.count(stem) != 0;
}

const AlgorithmInfo* algorithm_for_tag(std::u16string_view tag) {
    const auto& t = tables().tags;
    auto found = t.find(tag_key(trim_white_space(tag)));
    return found == t.end() ? nullptr : found->second;
}

ListRules list_rules(std::u16string_view file_name, const AlgorithmInfo* chosen) {
    ListRules rules;
    rules.chosen = chosen;
    if (file_name.empty()) return rules;
    rules.fixed = algorithm_for_list_name(file_name);
    const std::u16string lower = ascii_lower(file_name);
    rules.sfv = lower.size() >= 4 && std::u16string_view(lower).substr(lower.size() - 4) == u".sfv";
    return rules;
}

// --- Lines -------------------------------------------------------------------------------------

std::string ChecksumLine::hex() const { return to_hex(std::vector<uint8_t>(digest.begin(), digest.end()), false); }

// The algorithm of an untagged line: the list's, the user's, else a guess from the length. False
// when the digest's length fits none of them.
bool ChecksumLineParser::settle_algorithm(ChecksumLine& out) const {
    const AlgorithmInfo* fixed = rules_.fixed != nullptr ? rules_.fixed : rules_.chosen;
    if (fixed != nullptr) {
        out.algorithm = fixed;
        return out.digest.size() == fixed->digest_size;
    }
    out.algorithm = nullptr;
    return !guessed_algorithms(out.digest.size()).empty();
}

// "TAG (name) = hash" and openssl's "TAG(name)= hash". The name runs from the first "(" to the
// last ")"; the tag is one word.
bool ChecksumLineParser::parse_tagged(std::u16string_view rest, ChecksumLine& out, LineKind& kind) const {
    // The tag is one word, then blanks or nothing, then "(".
    constexpr size_t kLongestTag = 40;
    // No tag begins with nine hexadecimal digits; a hash does.
    if (rest.size() >= 9 && std::all_of(rest.begin(), rest.begin() + 9, [](char16_t c) { return hex_value(c) >= 0; }))
        return false;
    size_t open = 0;
    while (open < rest.size() && rest[open] != u'(' && is_word(rest[open])) {
        if (++open > kLongestTag) return false;
    }
    while (open < rest.size() && is_blank(rest[open])) ++open;
    if (open == rest.size() || rest[open] != u'(') return false;
    const size_t close = rest.rfind(u')');
    if (open == std::u16string_view::npos || close == std::u16string_view::npos || close < open) return false;
    std::u16string_view tag = rest.substr(0, open);
    while (!tag.empty() && is_blank(tag.back())) tag.remove_suffix(1);  // rhash --bsd pads short tags
    if (tag.empty() || tag.size() > 40) return false;
    bool all_hex = true;
    for (char16_t c : tag) {
        if (is_white_space(c)) return false;
        all_hex = all_hex && is_hex_digit(c);
    }
    if (all_hex) return false;  // a hash, not a tag
    std::u16string_view after = rest.substr(close + 1);
    while (!after.empty() && is_blank(after.front())) after.remove_prefix(1);
    if (after.empty() || after.front() != u'=') return false;
    const std::u16string_view hash = trim_white_space(after.substr(1));
    if (hash.empty()) return false;
    for (char16_t c : hash)
        if (is_white_space(c)) return false;

    out.tag = std::u16string(tag);
    out.name = std::u16string(rest.substr(open + 1, close - open - 1));
    if (out.escaped && !unescape_name(out.name)) {
        kind = LineKind::malformed;
        return true;
    }
    out.form.layout = LineForm::Layout::tagged;
    out.form.tag_blanks = static_cast<uint8_t>(std::min<size_t>(open - tag.size(), 255));
    out.form.equals_before = static_cast<uint8_t>(std::min<size_t>(rest.size() - close - 1 - after.size(), 255));
    const std::u16string_view after_equals = after.substr(1);
    out.form.equals_after = static_cast<uint8_t>(std::min<size_t>(
        std::find_if(after_equals.begin(), after_equals.end(), [](char16_t c) { return !is_white_space(c); }) -
            after_equals.begin(),
        255));
    out.algorithm = algorithm_for_tag(tag);
    if (out.algorithm == nullptr) {
        kind = hex_bytes(hash, out.digest) || base64_bytes(hash, out.digest) ? LineKind::unknown_algorithm
                                                                             : LineKind::malformed;
        return true;
    }
    const bool hex = hex_bytes(hash, out.digest) && out.digest.size() == out.algorithm->digest_size;
    const bool read = hex || (base64_bytes(hash, out.digest) && out.digest.size() == out.algorithm->digest_size);
    note_hash_form(hash, hex, out.form);
    kind = read ? LineKind::usable : LineKind::malformed;
    return true;
}

// "hash  name", "hash *name", "hash name" or a bare "hash"; the hash may follow an algorithm's
// hash prefix ("XXH3_hash  name").
bool ChecksumLineParser::parse_hash_first(std::u16string_view rest, ChecksumLine& out) {
    size_t cut = 0;
    while (cut < rest.size() && is_word(rest[cut])) ++cut;
    std::u16string_view hash = rest.substr(0, cut);
    const AlgorithmInfo* prefixed = nullptr;
    for (const auto& [prefix, info] : tables().hash_prefixes) {
        if (hash.size() > prefix.size() && ascii_lower(hash.substr(0, prefix.size())) == prefix) {
            prefixed = info;
            hash.remove_prefix(prefix.size());
            break;
        }
    }
    // Base64 only where the algorithm is known: a word of letters and digits is Base64 of some
    // length too, and a guess would take it for a digest.
    const bool fixed = prefixed != nullptr || rules_.fixed != nullptr || rules_.chosen != nullptr;
    const bool hex = hex_bytes(hash, out.digest);
    if (!hex && !(fixed && base64_bytes(hash, out.digest))) return false;
    if (prefixed != nullptr) {
        out.algorithm = prefixed;
        if (out.digest.size() != prefixed->digest_size) return false;
    } else if (!settle_algorithm(out)) {
        return false;
    }
    out.form.layout = LineForm::Layout::hash_first;
    out.form.hash_prefix = prefixed != nullptr;
    note_hash_form(hash, hex, out.form);
    out.name.clear();
    if (cut == rest.size() || (cut + 1 == rest.size() && is_blank(rest[cut]))) return true;  // a bare hash
    if (!is_blank(rest[cut])) return false;
    size_t name = cut + 1;
    const bool mode_character = rest[name] == u' ' || rest[name] == u'*';
    if (spacing_ == Spacing::unknown) spacing_ = mode_character ? Spacing::two : Spacing::one;
    out.form.mode = spacing_ == Spacing::two && mode_character ? rest[name] : u'\0';
    if (spacing_ == Spacing::two && mode_character) ++name;
    out.name = std::u16string(rest.substr(name));
    return !out.escaped || unescape_name(out.name);
}

// "name crc": the last blank separates, so names may hold blanks.
bool ChecksumLineParser::parse_sfv(std::u16string_view line, ChecksumLine& out) const {
    if (!line.empty() && line.front() == u'\xFEFF') line.remove_prefix(1);
    size_t end = line.size();
    while (end > 0 && is_white_space(line[end - 1])) --end;
    size_t cut = end;
    while (cut > 0 && !is_blank(line[cut - 1])) --cut;
    if (cut <= 1) return false;
    if (!hex_bytes(line.substr(cut, end - cut), out.digest) || out.digest.size() != 4) return false;
    if (!settle_algorithm(out)) return false;
    out.form.layout = LineForm::Layout::sfv;
    note_hash_form(line.substr(cut, end - cut), true, out.form);
    out.name = std::u16string(line.substr(0, cut - 1));
    out.tag.clear();
    out.escaped = false;
    return true;
}

LineKind ChecksumLineParser::parse(std::u16string_view line, ChecksumLine& out) {
    const LineKind kind = parse_line(line, out);
    if (kind == LineKind::usable)
        out.form.separator_backslash = backslash_separates() && out.name.find(u'/') == std::u16string::npos &&
                                       out.name.find(u'\\') != std::u16string::npos;
    return kind;
}

LineKind ChecksumLineParser::parse_line(std::u16string_view line, ChecksumLine& out) {
    out.name.clear();
    out.digest.clear();
    out.tag.clear();
    out.algorithm = nullptr;
    out.escaped = false;
    out.form = LineForm{};
    const std::u16string_view trimmed = trim_white_space(line);
    if (trimmed.empty() || trimmed.front() == u'#' || trimmed.front() == u';') return LineKind::blank;

    size_t start = 0;
    while (start < line.size() && is_white_space(line[start])) ++start;
    std::u16string_view rest = line.substr(start);
    if (rest.front() == u'\\') {
        out.escaped = true;
        rest.remove_prefix(1);
    }
    LineKind kind = LineKind::malformed;
    if (parse_tagged(rest, out, kind)) return kind;
    out.tag.clear();
    out.name.clear();
    if (rules_.sfv && parse_sfv(line, out)) return LineKind::usable;
    out.escaped = line.substr(start).front() == u'\\';
    if (parse_hash_first(rest, out)) return LineKind::usable;
    if (!rules_.sfv && parse_sfv(line, out)) return LineKind::usable;
    return LineKind::malformed;
}

// --- The text of a list ------------------------------------------------------------------------

namespace {

constexpr size_t kListPiece = 1 << 20;
constexpr size_t kLongestLine = 1 << 20;

class MemoryInput : public InputFile {
public:
    explicit MemoryInput(std::string_view bytes) : bytes_(bytes) {}
    bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t&) override {
        got = std::min(length, bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, got);
        at_ += got;
        return true;
    }
    uint64_t size() override { return bytes_.size(); }
    bool seek(uint64_t offset) override {
        at_ = static_cast<size_t>(std::min<uint64_t>(offset, bytes_.size()));
        return true;
    }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

}  // namespace

std::unique_ptr<InputFile> memory_input(std::string_view bytes) { return std::make_unique<MemoryInput>(bytes); }

// Reads more of the file into the buffer, keeping what is not yet used.
bool ListText::fill() {
    if (eof_ || failed_) return false;
    // A small list gets a buffer of its size; one of unknown size (a pipe) the whole piece.
    if (buffer_.empty()) buffer_.resize(std::clamp<uint64_t>(file_.size() + 1, 4096, kListPiece));
    if (start_ != 0) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        passed_ += start_;
        start_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);  // one line longer than the piece
    size_t got = 0;
    if (!file_.read(buffer_.data() + end_, buffer_.size() - end_, got, error_)) {
        failed_ = true;
        return false;
    }
    if (got == 0) {
        eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

// The next line's bytes, line end excluded (for UTF-16, the bytes of its units).
bool ListText::next_raw(std::string& raw) {
    if (encoding_ == Encoding::unknown) {
        while (end_ - start_ < 3 && fill()) {}
        if (failed_) return false;
        const uint8_t* b = buffer_.data() + start_;
        const size_t n = end_ - start_;
        if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
            encoding_ = Encoding::utf16le;
            start_ += 2;
        } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
            encoding_ = Encoding::utf16be;
            start_ += 2;
        } else {
            encoding_ = Encoding::bytes;
            if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) start_ += 3;
        }
    }
    const size_t unit = encoding_ == Encoding::bytes ? 1 : 2;
    size_t scan = start_;
    too_long_ = false;
    line_offset_ = passed_ + start_;
    for (;;) {
        // Look for a line feed from where the last look stopped.
        size_t at = scan;
        bool found = false;
        if (unit == 1) {
            const void* lf = std::memchr(buffer_.data() + at, '\n', end_ - at);
            found = lf != nullptr;
            at = found ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - buffer_.data()) : end_;
        }
        for (; !found && at + unit <= end_; at += unit) {
            const uint8_t* p = buffer_.data() + at;
            const bool lf = unit == 1                        ? p[0] == '\n'
                            : encoding_ == Encoding::utf16le ? (p[0] == '\n' && p[1] == 0)
                                                             : (p[0] == 0 && p[1] == '\n');
            if (lf) {
                found = true;
                break;
            }
        }
        if (found) {
            raw.assign(reinterpret_cast<const char*>(buffer_.data() + start_), too_long_ ? 0 : at - start_);
            start_ = at + unit;
            if (too_long_) return true;
            break;
        }
        // No name is this long: what is read of such a line is let go, so memory stays bounded.
        if (at - start_ >= kLongestLine) {
            too_long_ = true;
            start_ = at;
        }
        const size_t scanned = at - start_;
        if (!fill()) {
            if (failed_) return false;
            if (start_ == end_) {  // the end, after a final line feed, or of a line let go
                raw.clear();
                return too_long_;
            }
            const size_t whole = (end_ - start_) / unit * unit;
            if (whole != end_ - start_) odd_tail_ = true;
            raw.assign(reinterpret_cast<const char*>(buffer_.data() + start_), too_long_ ? 0 : whole);
            start_ = end_;
            if (whole == 0 || too_long_) return too_long_;
            break;  // the last line, without a line end
        }
        scan = start_ + scanned;
    }
    // The list's line end is the one its first line has.
    auto ends_in_cr = [&] {
        if (raw.size() < unit) return false;
        const char* p = raw.data() + raw.size() - unit;
        return unit == 1                        ? p[0] == '\r'
               : encoding_ == Encoding::utf16le ? (p[0] == '\r' && p[1] == 0)
                                                : (p[0] == 0 && p[1] == '\r');
    };
    if (crlf_ < 0) crlf_ = ends_in_cr() ? 1 : 0;
    if (crlf_ == 1 && ends_in_cr()) raw.resize(raw.size() - unit);
    return true;
}

namespace {

// A line's bytes as the characters of its encoding.
void decode_line(const std::string& raw, ListEncoding encoding, std::u16string& line, std::u16string* ansi) {
    line.clear();
    switch (encoding) {
        case ListEncoding::utf16le:
        case ListEncoding::utf16be: {
            const bool le = encoding == ListEncoding::utf16le;
            line.reserve(raw.size() / 2);
            for (size_t i = 0; i + 1 < raw.size(); i += 2) {
                const auto lo = static_cast<uint8_t>(raw[le ? i : i + 1]);
                const auto hi = static_cast<uint8_t>(raw[le ? i + 1 : i]);
                line.push_back(static_cast<char16_t>(lo | hi << 8));
            }
            break;
        }
        default:
            if (!backslash_separates()) {
                // A name's own bytes, whatever they are, as the file system has them.
                line = decode_native_name(raw);
                if (ansi != nullptr && !is_valid_utf8(raw)) *ansi = ansi_to_utf16(raw);
            } else {
                line = is_valid_utf8(raw) ? utf8_to_utf16(raw) : ansi_to_utf16(raw);
            }
            break;
    }
}

}  // namespace

bool ListText::next(std::u16string& line, std::u16string* ansi) {
    if (ansi != nullptr) ansi->clear();
    if (!next_raw(raw_)) return false;
    decode_line(raw_, encoding_, line, ansi);
    return true;
}

bool read_list_line(InputFile& file, ListEncoding encoding, uint64_t offset, size_t length, std::u16string& line) {
    if (length > kLongestLine || !file.seek(offset)) return false;
    std::string raw(length, '\0');
    size_t have = 0;
    while (have < length) {
        size_t got = 0;
        uint32_t error = 0;
        if (!file.read(reinterpret_cast<uint8_t*>(raw.data()) + have, length - have, got, error) || got == 0)
            return false;
        have += got;
    }
    decode_line(raw, encoding, line, nullptr);
    return true;
}

// --- Where a listed name is looked for -----------------------------------------------------------

namespace {

bool is_absolute(std::u16string_view name) {
    if (name.empty()) return false;
    if (is_path_separator(name[0])) return true;
    return backslash_separates() && name.size() >= 2 && name[1] == u':';
}

}  // namespace

ListedNames ListedNames::for_list(const std::u16string& list_path) {
    ListedNames names;
    if (list_path == u"-" || !regular_file_exists(list_path)) return names;
    names.list_folder = folder_with_separator(list_path);
    // "./SUMS" has its names in the current folder too: one look for each is enough.
    if (names.list_folder.size() == 2 && names.list_folder[0] == u'.' && is_path_separator(names.list_folder[1]))
        names.list_folder.clear();
    return names;
}

std::u16string ListedNames::resolve(std::u16string_view name, bool escaped, bool& found) const {
    found = false;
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
    for (size_t i = 0, n = variants.size(); i < n; ++i) {
        std::u16string trimmed = variants[i];
        while (!trimmed.empty() && is_white_space(trimmed.back())) trimmed.pop_back();
        if (!trimmed.empty() && trimmed != variants[i]) variants.push_back(std::move(trimmed));
    }
    std::u16string first;
    for (const std::u16string& v : variants) {
        if (is_absolute(v)) {
            if (first.empty()) first = v;
            if (path_exists(v)) {
                found = true;
                return v;
            }
            continue;
        }
        for (int where = 0; where < 2; ++where) {
            if (where == 0 && list_folder.empty()) continue;
            if (where == 1 && list_folder_only && !list_folder.empty()) continue;
            std::u16string path = where == 0 ? list_folder + v : v;
            if (first.empty()) first = path;
            if (path_exists(path)) {
                found = true;
                return path;
            }
        }
    }
    return first;
}

// --- Lines qln writes --------------------------------------------------------------------------

std::string hash_in_line(const AlgorithmInfo* algorithm, std::string_view hash) {
    std::string text = algorithm != nullptr ? algorithm->names.hash_prefix : "";
    return text.append(hash);
}

std::string checksum_line(std::string_view hash, std::u16string_view name, std::string_view suffix) {
    const std::string bytes = encode_native_name(name);
    // Where a backslash separates folders (Windows), it cannot be part of a name and is written as
    // it is, as Windows tools expect in a path.
    const bool backslash_separates = is_path_separator(u'\\');
    std::string line;
    if (bytes.find_first_of(backslash_separates ? "\n\r" : "\\\n\r") == std::string::npos) {
        line.reserve(hash.size() + bytes.size() + suffix.size() + 3);
        line.append(hash).append(" *").append(bytes).append(suffix).push_back('\n');
        return line;
    }
    line.push_back('\\');  // not line = "\\": GCC 12 then warns of an overlapping copy that cannot happen
    line.append(hash).append(" *");
    for (char c : bytes) {
        if (c == '\\' && !backslash_separates)
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line.push_back(c);
    }
    line.append(suffix).push_back('\n');
    return line;
}

namespace {

// Text in a list's encoding.
std::string encoded(std::u16string_view text, ListEncoding encoding) {
    if (encoding != ListEncoding::utf16le && encoding != ListEncoding::utf16be) return encode_native_name(text);
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        bytes.push_back(encoding == ListEncoding::utf16le ? low : high);
        bytes.push_back(encoding == ListEncoding::utf16le ? high : low);
    }
    return bytes;
}

// Whether an SFV line reads back with `name` whole: a line that starts with ";" or "#" is a
// comment, and rhash drops blanks around the name and a "*" before it.
bool sfv_holds(std::u16string_view name) {
    return !name.empty() && name.front() != u';' && name.front() != u'#' && name.front() != u'*' &&
           !is_white_space(name.front()) && !is_white_space(name.back());
}

}  // namespace

std::string list_line_end(const TextForm& text) { return encoded(text.crlf ? u"\r\n" : u"\n", text.encoding); }

std::optional<std::string> list_line(const ListForm& form, std::u16string_view name,
                                     const std::vector<uint8_t>& digest) {
    const LineForm& f = form.line;
    const bool backslash_in_name = !backslash_separates();
    const bool escape = name.find_first_of(backslash_in_name ? u"\\\n\r" : u"\n\r") != std::u16string_view::npos;
    if (f.layout == LineForm::Layout::sfv && (escape || !sfv_holds(name))) return std::nullopt;
    std::u16string shown;
    if (escape) {
        for (char16_t c : name) {
            if (c == u'\\' && backslash_in_name)
                shown += u"\\\\";
            else if (c == u'\n')
                shown += u"\\n";
            else if (c == u'\r')
                shown += u"\\r";
            else
                shown.push_back(c);
        }
    } else {
        shown = name;
    }
    const std::string hash = f.base64 ? to_base64(digest) : to_hex(digest, f.upper);
    const std::u16string hash16(hash.begin(), hash.end());
    std::u16string line = escape ? u"\\" : u"";
    switch (f.layout) {
        case LineForm::Layout::hash_first:
            if (f.hash_prefix && form.algorithm != nullptr)
                for (const char* c = form.algorithm->names.hash_prefix; *c != 0; ++c) line.push_back(char16_t(*c));
            line += hash16 + u' ';
            if (f.mode != u'\0') line.push_back(f.mode);
            line += shown;
            break;
        case LineForm::Layout::tagged:
            line += form.tag + std::u16string(f.tag_blanks, u' ') + u'(' + shown + u')' +
                    std::u16string(f.equals_before, u' ') + u'=' + std::u16string(f.equals_after, u' ') + hash16;
            break;
        case LineForm::Layout::sfv: line += shown + u' ' + hash16; break;
    }
    line += form.text.crlf ? u"\r\n" : u"\n";
    return encoded(line, form.text.encoding);
}

}  // namespace qln
