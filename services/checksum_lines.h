// Checksum lines, the one home for them: every line form the common tools write (sha256sum and the
// coreutils family, BSD tags, openssl dgst, SFV, rhash, b3sum, xxhsum), the algorithm each line is
// judged by, the text of a list file read line by line, where a listed name is looked for, and the
// lines qln writes itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "platform/platform.h"

namespace qln {

// --- What a list's name and a line's tag say ---------------------------------------------------

// The algorithm a per-file list extension (".sha256", ".b3", any ASCII case) fixes; null for none.
const AlgorithmInfo* algorithm_for_extension(std::u16string_view extension);
// The algorithm a folder-wide list name fixes ("SHA256SUMS", "b3sums.txt"); null for lists that
// may hold any algorithm ("checksums.txt") and for names that are no list.
const AlgorithmInfo* algorithm_for_list_name(std::u16string_view name);
// Whether a file name is a folder-wide checksum list ("SHA256SUMS", "B3SUMS", "checksums.txt", ...),
// with or without ".txt" or ".asc", in any ASCII case.
bool is_checksum_list_name(std::u16string_view name);
// The algorithm a tag names (what precedes "(name) = hash"), with blanks around it, ASCII case and
// every "-" ignored: "SHA256", "SHA-256" and "SHA2-256" give sha2-256, "CRC32" crc32b, "GOST12-256"
// streebog-256; null for a tag that names nothing qln computes ("BLAKE2b-256").
const AlgorithmInfo* algorithm_for_tag(std::u16string_view tag);

// What a list's own file name says about its lines, and the one algorithm the user named.
struct ListRules {
    const AlgorithmInfo* fixed = nullptr;   // from the extension or the list name
    bool sfv = false;                       // an ".sfv" list: "name crc" lines first
    const AlgorithmInfo* chosen = nullptr;  // for lines that nothing else decides
};
// `file_name` is the list's name without its folder; empty for standard input.
ListRules list_rules(std::u16string_view file_name, const AlgorithmInfo* chosen = nullptr);

// --- Lines -------------------------------------------------------------------------------------

enum class LineKind {
    usable,
    blank,              // empty, white space or a comment ("#", ";")
    unknown_algorithm,  // well formed, but its tag names an algorithm qln does not compute
    malformed,
};

// How a line is laid out, so that a line added to its list can be written the same way.
struct LineForm {
    enum class Layout : uint8_t {
        hash_first,  // "hash  name", "hash *name", "hash name"
        tagged,      // "TAG (name) = hash", "TAG(name)= hash"
        sfv,         // "name hash"
    };
    Layout layout = Layout::hash_first;
    char16_t mode = u' ';              // hash first: the character after the first blank (" ", "*"), 0 for none
    uint8_t tag_blanks = 1;            // tagged: blanks between the tag and "("
    uint8_t equals_before = 1;         // tagged: blanks between ")" and "="
    uint8_t equals_after = 1;          // tagged: blanks between "=" and the hash
    bool upper = false;                // hexadecimal digits in upper case
    bool base64 = false;               // the hash in Base64
    bool separator_backslash = false;  // the name's folders are separated by "\" only
    bool hash_prefix = false;          // hash first: the algorithm's prefix before the hash ("XXH3_")
};

struct ChecksumLine {
    // The name exactly as listed: leading and trailing blanks and a leading "*" belong to it; GNU's
    // escapes ("\\", "\n", "\r") decoded. Empty for a bare hash.
    std::u16string name;
    std::string digest;                        // the expected digest's bytes
    const AlgorithmInfo* algorithm = nullptr;  // fixed by the tag, the list or the user; null: guessed
    std::u16string tag;                        // the tag as written, blanks trimmed; empty for untagged lines
    bool escaped = false;                      // written in GNU's escaped form
    LineForm form;                             // how the line is laid out

    // The algorithms that may judge the line: the fixed one, else those its length allows.
    std::span<const AlgorithmInfo* const> candidates() const {
        return algorithm != nullptr ? std::span<const AlgorithmInfo* const>(&algorithm, 1)
                                    : guessed_algorithms(digest.size());
    }
    bool guessed() const { return algorithm == nullptr; }
    // The expected digest as lower-case hexadecimal.
    std::string hex() const;
};

// Reads the lines of one list in order. A list keeps the spacing its first hash-first line used,
// as sha256sum -c does: after "hash  name" (two blanks, or a blank and "*"), a name never begins
// with the mode character; after "hash name" (one blank, BSD md5 -r and rhash), every character
// after that blank is the name's.
//
// The forms, tried in this order:
//   TAG (name) = hash     BSD tags (coreutils --tag, rhash --bsd, xxhsum --tag)
//   TAG(name)= hash       openssl dgst
//   hash  name, hash *name, hash name, hash    hash first (a bare hash has no name), the hash
//                         perhaps behind an algorithm's hash prefix (xxhsum's "XXH3_")
//   name hash             SFV: the last blank separates; first in ".sfv" lists, elsewhere only
//                         when the line is no other form
// A line may begin with "\" (GNU's escaped name). Hashes are hexadecimal, or Base64 of the right
// length for the line's algorithm.
class ChecksumLineParser {
public:
    // The spacing a list's first hash-first line sets for the lines after it.
    enum class Spacing : uint8_t { unknown, two, one };

    explicit ChecksumLineParser(const ListRules& rules, Spacing spacing = Spacing::unknown)
        : rules_(rules), spacing_(spacing) {}
    LineKind parse(std::u16string_view line, ChecksumLine& out);
    // What the lines so far have set: a line parsed again by a parser made with it reads as it
    // read the first time.
    Spacing spacing() const { return spacing_; }

private:
    LineKind parse_line(std::u16string_view line, ChecksumLine& out);
    bool parse_tagged(std::u16string_view rest, ChecksumLine& out, LineKind& kind) const;
    bool parse_hash_first(std::u16string_view rest, ChecksumLine& out);
    bool parse_sfv(std::u16string_view line, ChecksumLine& out) const;
    bool settle_algorithm(ChecksumLine& out) const;

    ListRules rules_;
    Spacing spacing_;
};

// --- The text of a list ------------------------------------------------------------------------

// How the text of a list is written: its characters, and its line ends.
enum class ListEncoding { unknown, bytes, utf16le, utf16be };
struct TextForm {
    ListEncoding encoding = ListEncoding::unknown;  // bytes: a name's own bytes on POSIX, UTF-8 on Windows
    bool crlf = false;
};

// A list file's lines, decoded, read piece by piece so that a list of any size costs the same
// memory. UTF-16 after FF FE (little-endian) or FE FF (big-endian); otherwise, after an optional
// UTF-8 signature, bytes: on POSIX a name's own bytes (decode_native_name), on Windows UTF-8 where
// a line is valid UTF-8, else the ANSI code page. Lines end at a line feed; in a list whose first
// line ends in CR LF, a carriage return at the end of each line is dropped.
class ListText {
public:
    explicit ListText(InputFile& file) : file_(file) {}
    // The next line, without its line end; false at the end of the list or when a read fails.
    // `ansi`, when given, receives the line read in the ANSI code page where that reading differs
    // from the first (POSIX, a line that is not UTF-8), else it is cleared.
    bool next(std::u16string& line, std::u16string* ansi = nullptr);
    bool failed() const { return failed_; }
    uint32_t error() const { return error_; }
    // How the lines are written, known once the first line was read.
    TextForm form() const { return {encoding_, crlf_ == 1}; }
    // A UTF-16 list whose last byte is half a character.
    bool odd_tail() const { return odd_tail_; }
    // The line just read was longer than any checksum line (1 MiB) and is given as empty.
    bool too_long() const { return too_long_; }
    // Where the line just read begins in the file, and its bytes without its line end: what
    // read_list_line reads again.
    uint64_t line_offset() const { return line_offset_; }
    size_t line_bytes() const { return raw_.size(); }

private:
    using Encoding = ListEncoding;
    bool fill();
    bool next_raw(std::string& raw);

    InputFile& file_;
    std::vector<uint8_t> buffer_;
    size_t start_ = 0, end_ = 0;
    bool eof_ = false, failed_ = false, odd_tail_ = false, too_long_ = false;
    uint32_t error_ = 0;
    Encoding encoding_ = Encoding::unknown;
    int crlf_ = -1;  // unknown until the first line end
    std::string raw_;
    uint64_t passed_ = 0;  // bytes of the file before the buffer's first
    uint64_t line_offset_ = 0;
};

// The line of `length` bytes at `offset` in a list of that encoding, read again and decoded as
// ListText decoded it; false when the file cannot be read there or ends before the line does.
bool read_list_line(InputFile& file, ListEncoding encoding, uint64_t offset, size_t length, std::u16string& line);

// An InputFile over bytes held in memory.
std::unique_ptr<InputFile> memory_input(std::string_view bytes);

// --- Where a listed name is looked for -----------------------------------------------------------

// Names of a list that is a regular file are looked for in the list's folder, then in the current
// one, as sha256sum, rhash and b3sum look in the current folder; names of standard input, a pipe
// or a device only in the current one. An absolute name is taken as it is.
struct ListedNames {
    std::u16string list_folder;  // with its final separator; empty: the current folder only
    // Names are looked for in the list's folder and nowhere else: for a viewer, whose current
    // folder means nothing. Only when `list_folder` is not empty.
    bool list_folder_only = false;

    // `list_path` as the user gave it; "-" is standard input.
    static ListedNames for_list(const std::u16string& list_path);

    // The path a listed name opens. Tried in turn, in the list's folder and then in the current
    // one: the name as it is; on POSIX, with "\" (outside GNU's escaped form) as a folder separator;
    // without its trailing blanks (Windows drops them from names). `found` tells whether anything
    // of that name is there; when nothing is, the path of the name as it is is returned.
    std::u16string resolve(std::u16string_view name, bool escaped, bool& found) const;
};

// --- Lines qln writes --------------------------------------------------------------------------

// The hash as a plain line of `algorithm` holds it: behind the algorithm's hash prefix where it has
// one ("XXH3_", so that xxhsum tells the line from XXH64), else as it is; `algorithm` may be null.
std::string hash_in_line(const AlgorithmInfo* algorithm, std::string_view hash);

// A checksum line as coreutils writes it, "<hash> *<name><suffix>\n": the name's own bytes, so that
// sha256sum -c and qln find the file; a name holding a backslash (where it is no separator), a line
// feed or a carriage return is escaped ("\\", "\n", "\r") and its line starts with a backslash.
std::string checksum_line(std::string_view hash, std::u16string_view name, std::string_view suffix = {});

// What lines added to a list look like: those of the line that sets its form, with its algorithm.
struct ListForm {
    LineForm line;
    std::u16string tag;                        // tagged lines: the tag as the list writes it
    const AlgorithmInfo* algorithm = nullptr;  // the lines' algorithm
    TextForm text;
};

// The bytes of one line for `name` with `digest` in a list of that form, its line end included:
// GNU's escaped form where the name holds a line feed, a carriage return or (where it is no
// separator) a backslash; encoded as the list is. Nothing when the form cannot hold the name (an
// SFV line cannot escape a line break, and one that starts with ";", "#", "*" or a blank, or ends in
// a blank, reads back as a comment or as another name).
std::optional<std::string> list_line(const ListForm& form, std::u16string_view name,
                                     const std::vector<uint8_t>& digest);
// The line end of a list of that form, as bytes.
std::string list_line_end(const TextForm& text);

}  // namespace qln
