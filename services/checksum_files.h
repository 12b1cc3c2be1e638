// Finding checksum files beside a file and reading the expected hashes they hold for it:
// per-file ones (image.iso.sha256), folder-wide lists (SHA256SUMS, checksums.txt), in md5sum,
// BSD tag and SFV line formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/system_text.h"
#include "services/expected_hash.h"

namespace qln {

// One expected hash found for a file: `algorithm` from the line's tag or the checksum file's name,
// else (null) each algorithm the hash's length allows, in the order tried; the entry holds when
// any of them gives `expected`, never empty.
struct ChecksumEntry : ExpectedHash {
    std::u16string checksum_file;  // name as the folder listing spells it, without its folder
};

// A candidate checksum file that exists but could not be read.
struct UnreadableChecksumFile {
    std::u16string checksum_file;  // name as the folder listing spells it, without its folder
    std::u16string reason;         // the platform's text for the failure
};

// A checksum file beside a file that is there but did not judge it, and why: what a user told
// "NO CHECKSUM FILE", or shown fewer verdicts than there are lists, is owed.
struct PassedOverChecksumFile {
    enum class Why : uint8_t {
        too_large,           // above kMaxChecksumFileSize: not read, whatever it names
        unknown_algorithm,   // its line for the file is of an algorithm qln does not compute (`detail`: the tag)
        improper_line,       // its line for the file is improperly formatted
        names_another_file,  // the file's own checksum file names another file (`detail`: the name)
        no_usable_line,      // the file's own checksum file holds no usable line
        beyond_limit,        // no entry was found, and `count` candidates beyond the limit were not
                             // read (`checksum_file` empty)
    };
    std::u16string checksum_file;  // name as the folder listing spells it, without its folder
    Why why = Why::too_large;
    std::u16string detail;
    size_t count = 0;
};

// What the checksum files beside one file say about it.
struct ChecksumLookup {
    std::vector<ChecksumEntry> entries;               // at most one per checksum file, listing order
    std::vector<UnreadableChecksumFile> unreadable;   // candidates that could not be read, listing order
    std::vector<PassedOverChecksumFile> passed_over;  // listing order, the limit last
};

// Opens a checksum file for reading; tests stand in failing readers through it. The platform's
// FileOpener under the name the index's callers and tests know it by.
using ChecksumFileOpener = FileOpener;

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

}  // namespace qln
