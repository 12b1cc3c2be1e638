// Windows side of the platform layer.
#include <windows.h>
#include <shlobj.h>
#include <wincrypt.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/system_text.h"

namespace qln {
namespace {

const wchar_t* w(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
std::u16string u(const wchar_t* s) { return std::u16string(reinterpret_cast<const char16_t*>(s)); }
std::u16string u(const wchar_t* s, size_t n) { return std::u16string(reinterpret_cast<const char16_t*>(s), n); }

std::u16string from_code_page(UINT code_page, std::string_view text, DWORD flags = 0) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(code_page, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(code_page, flags, text.data(), static_cast<int>(text.size()), out.data(), n);
    return u(out.c_str(), out.size());
}

// Paths beyond the classic 260-character limit need the extended-length form. That form hands
// the path to the file system as it stands, so relative paths, "." and ".." parts and forward
// slashes are resolved first; a short relative name can also become long once the working folder
// is put in front of it.
std::wstring native_path(const std::u16string& path) {
    std::wstring p(reinterpret_cast<const wchar_t*>(path.c_str()), path.size());
    if (p.empty() || p.rfind(L"\\\\?\\", 0) == 0) return p;
    const bool absolute = p.size() >= 3 && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/');
    if (absolute && p.size() < MAX_PATH - 12) return p;
    DWORD n = GetFullPathNameW(p.c_str(), 0, nullptr, nullptr);
    if (n == 0) return p;
    std::wstring full(n, L'\0');
    DWORD m = GetFullPathNameW(p.c_str(), n, full.data(), nullptr);
    if (m == 0 || m >= n) return p;
    full.resize(m);
    if (full.size() < MAX_PATH - 12) return p;
    p = std::move(full);
    for (wchar_t& c : p)
        if (c == L'/') c = L'\\';
    if (p.size() >= 3 && p[1] == L':' && p[2] == L'\\') return L"\\\\?\\" + p;
    if (p.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + p.substr(2);
    return p;
}

// Returns 0, or the error of the write that failed.
DWORD write_handle(DWORD which, std::string_view bytes) {
    if (bytes.empty()) return 0;
    HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
    while (!bytes.empty()) {
        DWORD written = 0;
        DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) return GetLastError();
        if (written == 0) return ERROR_WRITE_FAULT;
        bytes.remove_prefix(written);
    }
    return 0;
}

DWORD stdout_error = 0;  // the first failed write to standard output

HANDLE open_shared(const std::u16string& path, DWORD flags) {
    return CreateFileW(native_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, flags, nullptr);
}

}  // namespace

std::string utf16_to_utf8(std::u16string_view text) {
    if (text.empty()) return {};
    const wchar_t* p = reinterpret_cast<const wchar_t*>(text.data());
    int n = WideCharToMultiByte(CP_UTF8, 0, p, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, p, static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::u16string utf8_to_utf16(std::string_view text) { return from_code_page(CP_UTF8, text); }

std::u16string ansi_to_utf16(std::string_view text) { return from_code_page(CP_ACP, text); }

std::u16string decode_native_name(std::string_view bytes) { return utf8_to_utf16(bytes); }

std::string encode_native_name(std::u16string_view name) { return utf16_to_utf8(name); }

std::string display_utf8(std::u16string_view text) {
    std::u16string shown(text);
    for (size_t i = 0; i < shown.size(); ++i) {
        const char16_t c = shown[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < shown.size() && shown[i + 1] >= 0xDC00 && shown[i + 1] <= 0xDFFF)
            ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
            shown[i] = u'?';
    }
    return utf16_to_utf8(shown);
}

bool is_valid_utf8(std::string_view text) {
    if (text.empty()) return true;
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0) >
           0;
}

std::u16string system_error_text(uint32_t code) {
    wchar_t* buffer = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::u16string text = n != 0 && buffer != nullptr ? u(buffer, n) : std::u16string();
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
    return text.empty() ? u"Unknown error" : text;
}

std::u16string module_directory() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&module_directory), &module);
    wchar_t name[520];
    DWORD n = GetModuleFileNameW(module, name, 520);
    std::u16string path = u(name, n < 520 ? n : 519);
    return has_folder_part(path) ? std::u16string(parent_folder(path)) : u".";
}

std::optional<std::u16string> user_config_directory() {
    wchar_t path[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) return std::nullopt;
    return u(path);
}

char16_t path_separator() { return u'\\'; }

bool is_path_separator(char16_t c) { return c == u'\\' || c == u'/'; }

std::u16string current_directory() {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return u".";
    std::wstring buffer(n, L'\0');
    n = GetCurrentDirectoryW(n, buffer.data());
    std::u16string dir = u(buffer.c_str(), n);
    if (dir.size() > 3 && (dir.back() == u'\\' || dir.back() == u'/')) dir.pop_back();
    if (!dir.empty() && (dir.back() == u'\\' || dir.back() == u'/')) dir.pop_back();
    return dir;
}

void setup_console() { SetConsoleOutputCP(CP_UTF8); }

void write_stdout(std::string_view bytes) {
    if (stdout_error == 0) stdout_error = write_handle(STD_OUTPUT_HANDLE, bytes);
}

void write_stderr(std::string_view bytes) { write_handle(STD_ERROR_HANDLE, bytes); }

bool close_stdout(uint32_t& error) {
    // WriteFile keeps nothing back, so the writes have told everything there is to tell; the
    // handle itself belongs to the process and is closed when it ends.
    error = stdout_error;
    return stdout_error == 0;
}

bool file_exists(const std::u16string& path) {
    DWORD a = GetFileAttributesW(native_path(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool path_exists(const std::u16string& path) {
    return GetFileAttributesW(native_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool regular_file_exists(const std::u16string& path) {
    DWORD a = GetFileAttributesW(native_path(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool is_link(const std::u16string& path) {
    // Only the symbolic-link kind of reparse point: files kept by OneDrive or deduplication are
    // reparse points too, and are files of their own. The reparse tag comes with a find.
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW(native_path(path).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && data.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

bool is_read_only_file(const std::u16string& path) {
    const DWORD a = GetFileAttributesW(native_path(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) != 0;
}

uint64_t file_size_by_name(const std::u16string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(native_path(path).c_str(), GetFileExInfoStandard, &data)) return 0;
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<std::u16string> list_folder_files(const std::u16string& folder) {
    std::vector<std::u16string> names;
    std::u16string pattern = folder;
    if (!pattern.empty() && pattern.back() != u'\\' && pattern.back() != u'/') pattern += u'\\';
    pattern += u'*';
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(native_path(pattern).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(u(data.cFileName));
    } while (FindNextFileW(h, &data));
    FindClose(h);
    return names;
}

bool list_folder_entries(const std::u16string& folder, std::vector<FolderEntry>& entries, uint32_t& error) {
    std::u16string pattern = folder;
    if (!pattern.empty() && pattern.back() != u'\\' && pattern.back() != u'/') pattern += u'\\';
    pattern += u'*';
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(native_path(pattern).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) return true;  // a drive's empty root has no "." either
        error = code;
        return false;
    }
    do {
        const std::u16string name = u(data.cFileName);
        if (name == u"." || name == u"..") continue;
        const DWORD a = data.dwFileAttributes;
        // A junction or a link to a folder is a reparse point with the folder attribute; it is
        // not entered, so a walk never loops. A link to a file is read like the file.
        const EntryKind kind = !(a & FILE_ATTRIBUTE_DIRECTORY)      ? EntryKind::file
                               : (a & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::other
                                                                    : EntryKind::folder;
        entries.push_back({name, kind});
    } while (FindNextFileW(h, &data));
    const DWORD code = GetLastError();
    FindClose(h);
    if (code != ERROR_NO_MORE_FILES) {
        error = code;
        return false;
    }
    return true;
}

bool folder_exists(const std::u16string& path) {
    DWORD a = GetFileAttributesW(native_path(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::u16string> expand_wildcards(const std::u16string& argument, uint32_t& error) {
    error = 0;
    size_t name_start = file_name_start(argument);
    if (name_start == 0 && argument.size() >= 2 && argument[1] == u':') name_start = 2;  // "C:*.iso"
    const std::u16string_view name = std::u16string_view(argument).substr(name_start);
    if (name.find_first_of(u"*?") == std::u16string_view::npos) return {argument};
    // Only '*' and '?' are wildcards to qln. A name that also holds what no file name may hold
    // (among them '<', '>' and '"', which the system would take as wildcards of its own) matches
    // nothing: it stays as typed, and opening it says what is wrong with it.
    for (char16_t c : name)
        if (c < 0x20 || std::u16string_view(u"<>:\"|").find(c) != std::u16string_view::npos) return {argument};
    if (path_exists(argument)) return {argument};
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileExW(native_path(argument).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_NO_MORE_FILES) error = code;
        return names;
    }
    const std::u16string folder = argument.substr(0, name_start);
    do {
        const std::u16string found = u(data.cFileName);
        if (found != u"." && found != u"..") names.push_back(folder + found);
    } while (FindNextFileW(h, &data));
    const DWORD code = GetLastError();
    FindClose(h);
    if (code != ERROR_NO_MORE_FILES) {
        error = code;  // a folder read in part could leave out any of the files meant
        names.clear();
    }
    return names;
}

bool stderr_is_terminal() {
    DWORD mode = 0;
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

bool stdout_is_terminal() {
    DWORD mode = 0;
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

size_t stderr_terminal_width() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE || GetConsoleScreenBufferInfo(h, &info) == 0 || info.dwSize.X <= 0)
        return 0;
    return static_cast<size_t>(info.dwSize.X);
}

void create_folder(const std::u16string& path) { CreateDirectoryW(native_path(path).c_str(), nullptr); }

bool folder_is_writable(const std::u16string& folder) {
    // A fixed name would let anyone who can write the folder plant a file (or a link) there for
    // the probe to replace; CREATE_NEW never opens what exists, and the name is new each time.
    static std::atomic<uint32_t> counter{0};
    const std::wstring prefix = std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount64());
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::wstring name =
            L"\\qln_write_test_" + prefix + L"_" + std::to_wstring(counter.fetch_add(1)) + L".tmp";
        const std::u16string probe =
            folder + std::u16string(reinterpret_cast<const char16_t*>(name.c_str()), name.size());
        HANDLE h = CreateFileW(native_path(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

namespace {
// Reads at an offset through a handle of its own: the system runs one read at a time on a handle
// opened for synchronous reads, so threads reading one file side by side each need one. Where the
// file cannot be opened again, the reads go through the file's own handle, one at a time.
class WinOffsetReader : public OffsetReader {
public:
    explicit WinOffsetReader(HANDLE file) {
        own_ = ReOpenFile(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          FILE_FLAG_SEQUENTIAL_SCAN);
        h_ = own_ != INVALID_HANDLE_VALUE ? own_ : file;
    }
    ~WinOffsetReader() override {
        if (own_ != INVALID_HANDLE_VALUE) CloseHandle(own_);
    }
    bool read_at(uint64_t offset, uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD n = 0;
        got = 0;
        if (!ReadFile(h_, buffer, static_cast<DWORD>(length), &n, &at)) {
            const DWORD code = GetLastError();
            if (code == ERROR_HANDLE_EOF) return true;
            error = code;
            return false;
        }
        got = n;
        return true;
    }

private:
    HANDLE own_ = INVALID_HANDLE_VALUE;
    HANDLE h_;
};

// What tells one version of a file from another: its size and time of last write.
struct Version {
    uint64_t size = 0;
    uint64_t written = 0;
    bool operator==(const Version&) const = default;
};
bool version_of(HANDLE h, Version& v) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return false;
    v.size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    v.written = (uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    return true;
}

class WinInputFile : public InputFile {
public:
    explicit WinInputFile(HANDLE h) : h_(h) {
        // Only a file on a disk has a size and a time that say which version of it is read.
        disk_ = GetFileType(h_) == FILE_TYPE_DISK && version_of(h_, opened_);
    }
    ~WinInputFile() override { CloseHandle(h_); }
    bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        DWORD n = 0;
        if (!ReadFile(h_, buffer, static_cast<DWORD>(length), &n, nullptr)) {
            error = GetLastError();
            got = 0;
            return false;
        }
        got = n;
        return true;
    }
    uint64_t size() override {
        LARGE_INTEGER s;
        return GetFileSizeEx(h_, &s) ? static_cast<uint64_t>(s.QuadPart) : 0;
    }
    bool seek(uint64_t offset) override {
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(offset);
        return SetFilePointerEx(h_, to, nullptr, FILE_BEGIN) != FALSE;
    }
    std::unique_ptr<OffsetReader> offset_reader() override {
        return disk_ ? std::make_unique<WinOffsetReader>(h_) : nullptr;
    }
    bool changed() override {
        Version now;
        return disk_ && (!version_of(h_, now) || !(now == opened_));
    }

private:
    HANDLE h_;
    bool disk_ = false;
    Version opened_;
};
}  // namespace

namespace {

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

OVERLAPPED at_offset(uint64_t offset) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

bool read_handle_at(HANDLE h, uint64_t offset, uint8_t* buffer, size_t length, size_t& got, uint32_t& error) {
    OVERLAPPED at = at_offset(offset);
    DWORD n = 0;
    got = 0;
    if (!ReadFile(h, buffer, static_cast<DWORD>(std::min<size_t>(length, 1u << 30)), &n, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) return true;
        error = GetLastError();
        return false;
    }
    got = n;
    return true;
}

bool write_handle_at(HANDLE h, uint64_t offset, std::string_view bytes, uint32_t& error) {
    while (!bytes.empty()) {
        OVERLAPPED at = at_offset(offset);
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD n = 0;
        if (!WriteFile(h, bytes.data(), piece, &n, &at) || n == 0) {
            error = n == 0 && GetLastError() == 0 ? ERROR_WRITE_FAULT : GetLastError();
            return false;
        }
        bytes.remove_prefix(n);
        offset += n;
    }
    return true;
}

class WinFileInPlace : public FileInPlace {
public:
    WinFileInPlace(HANDLE h, FileIdentity identity) : h_(h), identity_(identity) {}
    ~WinFileInPlace() override {
        if (locked_) {
            OVERLAPPED whole = {};
            UnlockFileEx(h_, 0, MAXDWORD, MAXDWORD, &whole);
        }
        CloseHandle(h_);
    }
    FileIdentity identity() const override { return identity_; }
    bool lock(uint32_t& error) override {
        OVERLAPPED whole = {};
        if (!LockFileEx(h_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
            error = GetLastError();
            return false;
        }
        locked_ = true;
        return true;
    }
    bool size(uint64_t& size, uint32_t& error) override {
        LARGE_INTEGER s;
        if (!GetFileSizeEx(h_, &s)) {
            error = GetLastError();
            return false;
        }
        size = static_cast<uint64_t>(s.QuadPart);
        return true;
    }
    bool read_at(uint64_t offset, uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        return read_handle_at(h_, offset, buffer, length, got, error);
    }
    bool write_at(uint64_t offset, std::string_view bytes, uint32_t& error) override {
        return write_handle_at(h_, offset, bytes, error);
    }
    bool truncate(uint64_t size, uint32_t& error) override {
        FILE_END_OF_FILE_INFO end = {};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
        if (SetFileInformationByHandle(h_, FileEndOfFileInfo, &end, sizeof(end))) return true;
        error = GetLastError();
        return false;
    }
    bool flush(uint32_t& error) override {
        if (FlushFileBuffers(h_)) return true;
        error = GetLastError();
        return false;
    }

private:
    HANDLE h_;
    FileIdentity identity_;
    bool locked_ = false;
};

class WinScratchFile : public ScratchFile {
public:
    explicit WinScratchFile(HANDLE h) : h_(h) {}
    ~WinScratchFile() override { CloseHandle(h_); }
    bool append(std::string_view bytes, uint32_t& error) override {
        if (!write_handle_at(h_, end_, bytes, error)) return false;
        end_ += bytes.size();
        return true;
    }
    bool read_at(uint64_t offset, uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        return read_handle_at(h_, offset, buffer, length, got, error);
    }

private:
    HANDLE h_;
    uint64_t end_ = 0;
};

BOOL WINAPI ignore_termination(DWORD) { return TRUE; }

}  // namespace

std::optional<FileIdentity> file_identity(const std::u16string& path) {
    HANDLE h = CreateFileW(native_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!known) return std::nullopt;
    return identity_of(info);
}

std::unique_ptr<FileInPlace> open_file_in_place(const std::u16string& path, uint32_t& error) {
    HANDLE h = CreateFileW(native_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) || GetFileType(h) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = GetLastError() != 0 ? GetLastError() : ERROR_INVALID_PARAMETER;
        CloseHandle(h);
        return nullptr;
    }
    return std::make_unique<WinFileInPlace>(h, identity_of(info));
}

std::unique_ptr<ScratchFile> create_scratch_file(uint32_t& error) {
    wchar_t folder[MAX_PATH + 2];
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH) {
        error = n == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW;
        return nullptr;
    }
    static std::atomic<uint32_t> counter{0};
    const std::wstring prefix = std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount64());
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::wstring name =
            std::wstring(folder) + L"qln_" + prefix + L"_" + std::to_wstring(counter.fetch_add(1)) + L".tmp";
        // Deleted when closed, which the system does for a process that ends any way at all.
        HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) return std::make_unique<WinScratchFile>(h);
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return nullptr;
    }
    return nullptr;
}

HeldSignals::HeldSignals() { SetConsoleCtrlHandler(ignore_termination, TRUE); }

HeldSignals::~HeldSignals() { SetConsoleCtrlHandler(ignore_termination, FALSE); }

std::u16string name_case_key(std::u16string_view name) {
    // The invariant locale's upper case, as the system's own ordinal comparison without case
    // takes it (kernel32 only: a console program need not load user32 for CharUpperBuffW).
    if (name.empty()) return {};
    const auto* text = reinterpret_cast<const wchar_t*>(name.data());
    const int n = static_cast<int>(name.size());
    std::wstring upper(name.size(), L'\0');
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text, n, upper.data(), n, nullptr, nullptr, 0) != n)
        return std::u16string(name);
    return u(upper.c_str(), upper.size());
}

bool is_not_found_error(uint32_t error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

unsigned usable_processors() {
    // The mask covers the process's processor group, which on a system of one group is all of them.
    DWORD_PTR process = 0, system = 0;
    unsigned n = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process != 0; process &= process - 1) ++n;
    if (n != 0) return n;
    const unsigned all = std::thread::hardware_concurrency();
    return all == 0 ? 1 : all;
}

std::unique_ptr<InputFile> open_input_file(const std::u16string& path, uint32_t& error) {
    HANDLE h = open_shared(path, FILE_FLAG_SEQUENTIAL_SCAN);
    if (h == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return nullptr;
    }
    return std::make_unique<WinInputFile>(h);
}

std::optional<std::string> read_small_file(const std::u16string& path, uint64_t limit) {
    uint32_t error = 0;
    std::unique_ptr<InputFile> file = open_input_file(path, error);
    std::string data;
    if (file == nullptr || read_all(*file, limit, data, error) != ReadAll::done) return std::nullopt;
    return data;
}

namespace {
class StandardInput : public InputFile {
public:
    StandardInput() {
        _setmode(_fileno(stdin), _O_BINARY);
        h_ = GetStdHandle(STD_INPUT_HANDLE);
    }
    bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        got = 0;
        if (h_ == nullptr || h_ == INVALID_HANDLE_VALUE) return true;  // no standard input: empty
        DWORD n = 0;
        if (!ReadFile(h_, buffer, static_cast<DWORD>(length), &n, nullptr)) {
            const DWORD code = GetLastError();
            if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return true;  // the writer is done
            error = code;
            return false;
        }
        got = n;
        return true;
    }
    uint64_t size() override { return 0; }

private:
    HANDLE h_ = nullptr;
};
}  // namespace

std::unique_ptr<InputFile> open_standard_input() { return std::make_unique<StandardInput>(); }

IniFile::IniFile(const std::u16string& path) : path_(path) {}

std::u16string IniFile::read_string(const std::u16string& section, const std::u16string& key,
                                    const std::u16string& fallback) const {
    return ini_read_string(path_, section, key, fallback);
}

int32_t IniFile::read_int(const std::u16string& section, const std::u16string& key, int32_t fallback) const {
    return ini_read_int(path_, section, key, fallback);
}

std::u16string ini_read_string(const std::u16string& path, const std::u16string& section, const std::u16string& key,
                               const std::u16string& fallback) {
    wchar_t buffer[1024];
    std::u16string def = fallback.substr(0, 1023);
    DWORD n = GetPrivateProfileStringW(w(section), w(key), w(def), buffer, 1024, w(path));
    return u(buffer, n);
}

int32_t ini_read_int(const std::u16string& path, const std::u16string& section, const std::u16string& key,
                     int32_t fallback) {
    return static_cast<int32_t>(GetPrivateProfileIntW(w(section), w(key), fallback, w(path)));
}

bool ini_write_string(const std::u16string& path, const std::u16string& section, const std::u16string& key,
                      const std::u16string& value) {
    return WritePrivateProfileStringW(w(section), w(key), w(value), w(path)) != 0;
}

void ini_create_utf16(const std::u16string& path) {
    HANDLE h = CreateFileW(w(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    static const unsigned char bom[2] = {0xFF, 0xFE};
    DWORD written = 0;
    WriteFile(h, bom, 2, &written, nullptr);
    CloseHandle(h);
}

std::optional<std::vector<uint8_t>> protect_for_user(const std::vector<uint8_t>& secret) {
    DATA_BLOB in{static_cast<DWORD>(secret.size()), const_cast<BYTE*>(secret.data())};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"Quillon HMAC key", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    std::vector<uint8_t> result(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return result;
}

std::optional<std::vector<uint8_t>> unprotect_for_user(const std::vector<uint8_t>& protected_bytes) {
    DATA_BLOB in{static_cast<DWORD>(protected_bytes.size()), const_cast<BYTE*>(protected_bytes.data())};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    std::vector<uint8_t> result(out.pbData, out.pbData + out.cbData);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return result;
}

}  // namespace qln
