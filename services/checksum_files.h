// Finding checksum files beside a file and reading the expected hashes they hold for it:
// per-file ones (image.iso.sha256), folder-wide lists (SHA256SUMS, checksums.txt), in md5sum,
// BSD tag and SFV line formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/text_rules.h"

namespace qln {

// One expected hash found for a file.
struct ChecksumEntry {
    std::u16string checksum_file;  // name as the folder listing spells it, without its folder
    std::string algorithm;         // catalogue id (from the line's tag, the file's extension or the hash length)
    std::string expected;          // hexadecimal digits only, lower case, never empty
};

// What one line of a checksum file yields.
struct ChecksumLine {
    std::u16string name;    // may be empty (a bare hash); escapes already decoded
    std::u16string hash;    // hexadecimal digits as written
    std::string algorithm;  // from the line's own tag; empty when it has none we know
    std::u16string tag;     // the BSD tag as written, blanks trimmed ("SHA3-256"); empty for other forms
    bool escaped = false;   // GNU's escaped form: the line began with "\" and its name's "\\", "\n" and
                            // "\r" stood for a backslash, a line feed and a carriage return
};

// A candidate checksum file that exists but could not be read.
struct UnreadableChecksumFile {
    std::u16string checksum_file;  // name as the folder listing spells it, without its folder
    std::u16string reason;         // the platform's text for the failure
};

// What the checksum files beside one file say about it.
struct ChecksumLookup {
    std::vector<ChecksumEntry> entries;              // at most one per checksum file, listing order
    std::vector<UnreadableChecksumFile> unreadable;  // candidates that could not be read, listing order
};

// Opens a checksum file for reading; tests stand in failing readers through it.
using ChecksumFileOpener = std::function<std::unique_ptr<InputFile>(const std::u16string& path, uint32_t& error)>;

// Discovery stays cheap in large folders: only this many candidates besides a file's own
// checksum files (image.iso.md5, image.iso.sfv, ...) are looked at, and none larger than this is read.
inline constexpr size_t kMaxChecksumCandidates = 60;
inline constexpr uint64_t kMaxChecksumFileSize = 4194304;
// What an index keeps of parsed checksum files before it drops them (and reads them again when
// needed). One checksum file under the size cap parses into far less than this.
inline constexpr size_t kChecksumIndexBudget = 64u << 20;

// The checksum files of the folders a run looks into: each folder is listed once and each
// candidate read, decoded and parsed once into an index by name, so checking many files of one
// folder costs one pass over its lists. What it keeps stays within `budget` bytes plus the one
// list being examined. Not thread-safe; one index per run.
class ChecksumIndex {
public:
    explicit ChecksumIndex(ChecksumFileOpener opener = nullptr, size_t budget = kChecksumIndexBudget);
    ~ChecksumIndex();
    ChecksumIndex(const ChecksumIndex&) = delete;
    ChecksumIndex& operator=(const ChecksumIndex&) = delete;

    // The expected hashes for the file at `path` (see find_checksum_entries), and the candidates
    // that exist but could not be read. Never fails.
    ChecksumLookup find(const std::u16string& path);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The expected hashes for the file at `path` found in checksum files in its folder, at most one
// per checksum file, in folder-listing order. Never fails: what cannot be read adds nothing.
// A path without any folder separator yields nothing.
std::vector<ChecksumEntry> find_checksum_entries(const std::u16string& path);

// Reads one line; `sfv` selects the "name crc" layout of SFV files. Returns whether the line
// yields a hash, and fills `out` (cleared first).
bool parse_checksum_line(std::u16string_view line, bool sfv, ChecksumLine& out);

// The algorithm a per-file checksum extension (".sha256", any ASCII case) implies; "" for none.
std::string algorithm_for_extension(std::u16string_view extension);
// Inside checksum files both "/" and "\" separate folders: lists made on Windows rely on it. The
// one exception is a backslash that GNU's escaped form spelled out on POSIX, where it belongs to
// the name ('back\slash.txt').
bool is_listed_separator(char16_t c, bool escaped);
// Whether a file name is a folder-wide checksum list ("SHA256SUMS", "checksums.txt", ...).
bool is_checksum_list_name(std::u16string_view name);
// The catalogue algorithm a BSD-style tag names, ignoring blanks around it, ASCII case and "-":
// "SHA256" and "SHA-256" give sha2-256, "SHA3-256" sha3-256, "CRC32" crc32b (as rhash and SFV
// mean it), "BLAKE2b" blake2b-512, "BLAKE2s" blake2s-256; "" for a tag that names none.
std::string algorithm_for_tag(std::u16string_view tag);

// A to Z become a to z; every other character is kept, so accented letters never fold.
std::u16string ascii_lower(std::u16string_view text);
// Non-empty and made only of 0-9, a-f, A-F.
bool is_hex_text(std::u16string_view text);

}  // namespace qln
