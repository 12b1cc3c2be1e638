// The narrow edge between Quillon and the operating system: one implementation per OS
// (platform_win.cpp, platform_posix.cpp). Paths and settings texts are UTF-16 here.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/read_buffer.h"

namespace qln {

// UTF-16 to UTF-8; empty gives empty, unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);
// UTF-8 to UTF-16; empty gives empty, invalid sequences become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);
// Bytes that are not valid UTF-8 are taken as the ANSI code page (Latin-1 on POSIX).
std::u16string ansi_to_utf16(std::string_view text);
// True when `text` is valid UTF-8.
bool is_valid_utf8(std::string_view text);

// File names as the system keeps them. POSIX names are bytes: their UTF-16 form decodes valid
// UTF-8 as usual and turns each byte of an invalid sequence into a lone low surrogate
// U+DC80..U+DCFF, which encoding turns back into that byte, so every name survives the round trip.
// Windows names are UTF-16 already; there these are the plain UTF-8 conversions.
std::u16string decode_native_name(std::string_view bytes);
std::string encode_native_name(std::u16string_view name);
// Text for people: UTF-8 with every unpaired surrogate (on POSIX, every byte of a name that is
// not UTF-8) shown as '?'. Always valid UTF-8.
std::string display_utf8(std::u16string_view text);

// The platform's text for an error code, trailing blanks and line ends removed; "Unknown error"
// when the platform has none.
std::u16string system_error_text(uint32_t code);

// Folder of the module holding this code (the executable, or the plug-in DLL), no trailing separator.
std::u16string module_directory();
// The current user's roaming application-data folder (XDG_CONFIG_HOME or ~/.config on POSIX).
std::optional<std::u16string> user_config_directory();
// Preferred separator of paths: backslash on Windows, slash elsewhere.
char16_t path_separator();
// Whether `c` separates folders in a path: backslash and slash on Windows, only slash elsewhere
// (a POSIX name may hold a backslash).
bool is_path_separator(char16_t c);
// The current working folder, without trailing separator.
std::u16string current_directory();

// The logical processors this process may run on: those of its affinity (taskset, start /affinity),
// else all the system reports; at least 1.
unsigned usable_processors();

// Console set-up: UTF-8 output code page on Windows; nothing elsewhere.
void setup_console();
// Writes raw bytes to standard output / standard error. Once a write to standard output fails,
// later ones are dropped, so its reader never gets output with a hole in it.
void write_stdout(std::string_view bytes);
void write_stderr(std::string_view bytes);
// Ends the output: false, with `error` set, when a write to standard output failed or closing it
// fails (a full disk, a closed descriptor that was written to, a broken pipe).
bool close_stdout(uint32_t& error);

// File system queries by name; none of them throws.
bool file_exists(const std::u16string& path);          // exists and is not a folder
bool path_exists(const std::u16string& path);          // anything of that name: file, folder, device, link
bool regular_file_exists(const std::u16string& path);  // a regular file (following links), not a pipe or device
// True when `path` itself is a symbolic link, wherever it leads.
bool is_link(const std::u16string& path);
// True when `path` is a file that may not be written: on Windows one with the read-only attribute;
// on POSIX one this process may not write or that nobody may (as root may write any file).
bool is_read_only_file(const std::u16string& path);
uint64_t file_size_by_name(const std::u16string& path);  // 0 when the query fails
// Names (not paths) of the regular files in a folder; empty on failure.
std::vector<std::u16string> list_folder_files(const std::u16string& folder);
// What an entry of a folder is to a walk through folders: a file to read (a regular file, or a
// link to one; a link that leads nowhere counts as a file, so that reading it reports why), a
// folder to enter, or something a walk leaves alone (a link or junction to a folder, which could
// lead back into the walk, a device, a pipe, a socket).
enum class EntryKind { file, folder, other };
struct FolderEntry {
    std::u16string name;  // the entry's own name, not its path
    EntryKind kind;
};
// The entries of a folder in the order the system gives, "." and ".." left out; false with
// `error` set when the folder cannot be read.
bool list_folder_entries(const std::u16string& folder, std::vector<FolderEntry>& entries, uint32_t& error);
// True when `path` names a folder, following links.
bool folder_exists(const std::u16string& path);
// The names a command-line argument stands for. Windows shells hand wildcards to the program as
// typed, and Windows programs expand them themselves, as the C runtime's wildcard expansion does:
// there an argument whose last component holds '*' or '?' (and no character a file name may not
// hold), and that names nothing as typed, stands for the files and folders of its folder that match
// by the system's own rules (letter case ignored; hidden and system files too; "." and ".." never),
// each written as the argument's folder part followed by the name found, in the order the system
// lists them. None when nothing matches; none, with `error` set, when the folder cannot be searched
// (a folder part that is not there, or one that may not be read). Every other argument, and every
// argument on POSIX, where the shell has expanded the wildcards already, stands for itself.
std::vector<std::u16string> expand_wildcards(const std::u16string& argument, uint32_t& error);
// True when standard error goes to a terminal (on Windows, a console).
bool stderr_is_terminal();
// True when standard output goes to a terminal (on Windows, a console).
bool stdout_is_terminal();
// Columns of the terminal standard error goes to (on Windows, the width of the console's screen
// buffer, where its lines wrap); 0 when it is not a terminal or the system does not tell.
size_t stderr_terminal_width();
// Creates a folder; failures are ignored.
void create_folder(const std::u16string& path);
// True when a new file can be created in `folder`. The probe has a fresh unique name, is created
// only if nothing of that name exists (never through a symbolic link) and is deleted at once, so
// no existing file is ever replaced or truncated.
bool folder_is_writable(const std::u16string& folder);

// Reads one file at any offset, without moving the position of its InputFile's read().
class OffsetReader {
public:
    virtual ~OffsetReader() = default;
    // Reads up to `length` bytes from `offset`; returns false with `error` set on failure; `got` 0
    // is end of file.
    virtual bool read_at(uint64_t offset, uint8_t* buffer, size_t length, size_t& got, uint32_t& error) = 0;
};

// A file opened for sequential reading, letting others read, write and delete it meanwhile.
class InputFile {
public:
    virtual ~InputFile() = default;
    // Reads up to `length` bytes; returns false with `error` set on failure; `got` 0 is end of file.
    virtual bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t& error) = 0;
    // Size at opening, 0 when the platform cannot tell.
    virtual uint64_t size() = 0;
    // Moves to `offset` bytes from the start for the next read; false where the file cannot move
    // (a pipe, a device).
    virtual bool seek(uint64_t) { return false; }
    // A reader of this file at any offset, for one thread; readers from one file may run on several
    // threads at once, and each must go before the file does. Null where the file cannot be read at
    // an offset (standard input, a pipe, a device): it is read in order with read().
    virtual std::unique_ptr<OffsetReader> offset_reader() { return nullptr; }
    // Whether the file's size or its time of last modification now differs from what it was at
    // opening: something wrote to it meanwhile, and the bytes read may be of no one version of it.
    // False where the platform cannot tell (standard input, a pipe, a device).
    virtual bool changed() { return false; }
};
// Opens an existing regular file, or returns nullptr with `error` set.
std::unique_ptr<InputFile> open_input_file(const std::u16string& path, uint32_t& error);
// Whether an error of open_input_file says that nothing of that name is there (no such file, or
// a folder on the way that does not exist).
bool is_not_found_error(uint32_t error);
// The process's standard input as an input file, read as bytes (binary mode on Windows); its size
// reads as 0. Each call gives a new reader of the same stream, which stays open after it.
std::unique_ptr<InputFile> open_standard_input();

// What a file is, by whatever name or link it is reached: its device and its number there (st_dev
// and st_ino on POSIX; the volume's serial number and the file index on Windows).
struct FileIdentity {
    uint64_t device = 0, file = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of what `path` names, following links; nothing when it cannot be asked.
std::optional<FileIdentity> file_identity(const std::u16string& path);

// An existing regular file opened to be read and added to in place, by offset: it keeps its name,
// owner, group, mode, extended attributes, links and everything else the system holds of it.
class FileInPlace {
public:
    virtual ~FileInPlace() = default;  // lets the lock go and closes the file
    virtual FileIdentity identity() const = 0;
    // Waits for the file's one lock and takes it (flock on POSIX, LockFileEx on Windows), so that
    // another qln adding to it waits its turn.
    virtual bool lock(uint32_t& error) = 0;
    virtual bool size(uint64_t& size, uint32_t& error) = 0;
    // Reads up to `length` bytes at `offset`; `got` 0 is the end of the file.
    virtual bool read_at(uint64_t offset, uint8_t* buffer, size_t length, size_t& got, uint32_t& error) = 0;
    // Writes all of `bytes` at `offset`.
    virtual bool write_at(uint64_t offset, std::string_view bytes, uint32_t& error) = 0;
    // Cuts the file back to its first `size` bytes.
    virtual bool truncate(uint64_t size, uint32_t& error) = 0;
    // Puts what the system holds back of the file on the disk.
    virtual bool flush(uint32_t& error) = 0;
};
// Opens `path`, a regular file, for reading and writing in place; nullptr with `error` set.
std::unique_ptr<FileInPlace> open_file_in_place(const std::u16string& path, uint32_t& error);

// A file in the system's temporary folder that no name leads to (POSIX: unlinked at once; Windows:
// deleted when it is closed, which the system does when the process ends however it ends), so no
// signal can leave it behind, and no walk of a tree ever finds it.
class ScratchFile {
public:
    virtual ~ScratchFile() = default;
    // Adds `bytes` at its end.
    virtual bool append(std::string_view bytes, uint32_t& error) = 0;
    virtual bool read_at(uint64_t offset, uint8_t* buffer, size_t length, size_t& got, uint32_t& error) = 0;
};
std::unique_ptr<ScratchFile> create_scratch_file(uint32_t& error);

// While one lives, the signals that ask a process to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT on POSIX,
// where they end it once it is gone; Ctrl-C and Ctrl-Break on Windows, where they are ignored) wait,
// so that a write that must be whole is never cut short. Nothing holds off SIGKILL. For the thread
// that holds it, while no other thread runs.
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    uint64_t saved_[16] = {};  // the system's record of what was held before
};

// A name in the form in which the file system tells names apart: on Windows in upper case, as NTFS
// compares names without regard to case; elsewhere unchanged.
std::u16string name_case_key(std::u16string_view name);

// Opens files for a reader; tests stand in for the file system, or fail reads, through one.
using FileOpener = std::function<std::unique_ptr<InputFile>(const std::u16string& path, uint32_t& error)>;
// Opens `path` through `opener`, or with open_input_file when there is none.
inline std::unique_ptr<InputFile> open_with(const FileOpener& opener, const std::u16string& path, uint32_t& error) {
    return opener ? opener(path, error) : open_input_file(path, error);
}

// How a whole read ended.
enum class ReadAll { done, failed, too_large };
// Reads the rest of `file` into `bytes` (emptied first) when it comes to at most `limit` bytes:
// too_large when its size at opening is more, or it gives more while read (it grew); failed,
// with `error` set, when a read fails.
inline ReadAll read_all(InputFile& file, uint64_t limit, std::string& bytes, uint32_t& error) {
    bytes.clear();
    const uint64_t size = file.size();
    if (size > limit) return ReadAll::too_large;
    bytes.reserve(static_cast<size_t>(size));
    const ReadBuffer buffer(65536);
    for (;;) {
        size_t got = 0;
        if (!file.read(buffer.data(), buffer.size(), got, error)) return ReadAll::failed;
        if (got == 0) return ReadAll::done;
        if (bytes.size() + got > limit) return ReadAll::too_large;
        bytes.append(reinterpret_cast<const char*>(buffer.data()), got);
    }
}
// A whole file of at most `limit` bytes; nothing when it cannot be read or is larger.
std::optional<std::string> read_small_file(const std::u16string& path, uint64_t limit);

// INI access with the platform's profile rules: section and key names match without regard to
// case, integers are read by their leading digits, texts are cut to 1023 UTF-16 units.
//
// IniFile serves many lookups from one reading: on POSIX the file is read and decoded once, when
// it is opened (a file that cannot be read, or is larger than kMaxIniFileSize, reads as empty);
// on Windows each lookup goes to the profile functions, which keep the file cached.
inline constexpr uint64_t kMaxIniFileSize = 16u << 20;
class IniFile {
public:
    explicit IniFile(const std::u16string& path);
    std::u16string read_string(const std::u16string& section, const std::u16string& key,
                               const std::u16string& fallback) const;
    int32_t read_int(const std::u16string& section, const std::u16string& key, int32_t fallback) const;
    // True when the file was not read because it is larger than kMaxIniFileSize.
    bool too_large() const { return too_large_; }

private:
    std::optional<std::u16string> lookup(const std::u16string& section, const std::u16string& key) const;
    std::u16string path_;
    std::u16string text_;
    bool too_large_ = false;
    // Where each section asked for lies in text_ ({npos, npos} when absent), found on first use.
    mutable std::map<std::u16string, std::pair<size_t, size_t>> sections_;
};
// One lookup each, reading the file for it.
std::u16string ini_read_string(const std::u16string& path, const std::u16string& section, const std::u16string& key,
                               const std::u16string& fallback);
int32_t ini_read_int(const std::u16string& path, const std::u16string& section, const std::u16string& key,
                     int32_t fallback);
// Writes one value, keeping everything else in the file; returns false on failure.
bool ini_write_string(const std::u16string& path, const std::u16string& section, const std::u16string& key,
                      const std::u16string& value);
// Creates the file with the UTF-16 LE byte-order mark only when it does not exist.
void ini_create_utf16(const std::u16string& path);

// Per-user data protection of a secret; unprotect fails for another user's or machine's data.
std::optional<std::vector<uint8_t>> protect_for_user(const std::vector<uint8_t>& secret);
std::optional<std::vector<uint8_t>> unprotect_for_user(const std::vector<uint8_t>& protected_bytes);

}  // namespace qln
