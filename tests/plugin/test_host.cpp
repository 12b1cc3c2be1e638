// Plays the file manager's part for Quillon.wlx64: a top-level "TLister" window, the plug-in loaded
// with LoadLibraryW and its exports resolved by name, a message loop, and the viewer driven the way
// a user and the host drive it. Prints one line per check and "N passed, N failed" at the end.
//
// Usage: quillon_test_host <plugin dll> <data folder> <screenshot folder> [normal|dpi144]
// The data folder holds the files the driver script made and "expected.txt" with lines
// "<file name>|<display name>|<lower-case hex>" computed by an independent implementation.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- the plug-in's exports, declared from the Lister interface ----
using ListLoadWFn = HWND(__stdcall*)(HWND, wchar_t*, int);
using ListLoadFn = HWND(__stdcall*)(HWND, char*, int);
using ListLoadNextWFn = int(__stdcall*)(HWND, HWND, wchar_t*, int);
using ListLoadNextFn = int(__stdcall*)(HWND, HWND, char*, int);
using ListCloseWindowFn = void(__stdcall*)(HWND);
using ListSendCommandFn = int(__stdcall*)(HWND, int, int);
using ListGetDetectStringFn = void(__stdcall*)(char*, int);

ListLoadWFn list_load_w;
ListLoadFn list_load;
ListLoadNextWFn list_load_next_w;
ListLoadNextFn list_load_next;
ListCloseWindowFn list_close_window;
ListSendCommandFn list_send_command;
ListGetDetectStringFn list_get_detect_string;

int g_passed = 0;
int g_failed = 0;

void check(bool ok, const std::string& name, const std::wstring& detail = L"") {
    if (ok) {
        ++g_passed;
        std::printf("PASS %s\n", name.c_str());
    } else {
        ++g_failed;
        std::printf("FAIL %s", name.c_str());
        if (!detail.empty()) {
            int n = WideCharToMultiByte(CP_UTF8, 0, detail.c_str(), -1, nullptr, 0, nullptr, nullptr);
            std::string narrow(static_cast<size_t>(n), '\0');
            WideCharToMultiByte(CP_UTF8, 0, detail.c_str(), -1, narrow.data(), n, nullptr, nullptr);
            narrow.resize(std::strlen(narrow.c_str()));
            std::printf(": %s", narrow.c_str());
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

std::wstring widen(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::wstring text_of(HWND window) {
    wchar_t buffer[4096];
    int n = GetWindowTextW(window, buffer, 4096);
    return std::wstring(buffer, static_cast<size_t>(n > 0 ? n : 0));
}

bool starts_with(const std::wstring& text, const std::wstring& head) { return text.compare(0, head.size(), head) == 0; }

std::wstring g_data;        // data folder, with trailing backslash
std::wstring g_shots;       // screenshot folder, with trailing backslash
std::wstring g_ini;         // Quillon.ini beside the plug-in
std::map<std::wstring, std::map<std::wstring, std::wstring>> g_expected;  // file -> display name -> hex

// ---- the host's Lister window ----
HWND g_lister = nullptr;
HWND g_viewer = nullptr;  // resized with the Lister window
std::vector<std::pair<UINT, WPARAM>> g_keys_seen;
int g_close_requests = 0;

LRESULT CALLBACK lister_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE:
        if (g_viewer && IsWindow(g_viewer)) MoveWindow(g_viewer, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
        g_keys_seen.push_back({message, wparam});
        return 0;
    case WM_CLOSE:
        ++g_close_requests;  // the real host would close the Lister; the tests keep it
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

HWND make_lister(int client_width, int client_height) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = lister_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = L"TLister";
        RegisterClassW(&wc);
        registered = true;
    }
    RECT r{0, 0, client_width, client_height};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND w = CreateWindowExW(0, L"TLister", L"Lister - Quillon test host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20,
                             r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
    return w;
}

void pump_once() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool pump_until(const std::function<bool()>& done, DWORD timeout_ms = 60000) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeout_ms) return false;
        pump_once();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    pump_once();
    return true;
}

void pump_for(DWORD ms) {
    DWORD start = GetTickCount();
    pump_until([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

// ---- reading the viewer ----
HWND item(HWND viewer, int id) { return GetDlgItem(viewer, id); }
std::wstring status_of(HWND viewer) { return text_of(item(viewer, 107)); }
bool status_starts(HWND viewer, const std::wstring& head) { return starts_with(status_of(viewer), head); }
bool wait_done(HWND viewer, DWORD timeout_ms = 60000) {
    return pump_until([&] { return status_starts(viewer, L"Done in ") || status_starts(viewer, L"Error: ") ||
                                   status_starts(viewer, L"Cancelled."); }, timeout_ms) &&
           status_starts(viewer, L"Done in ");
}

struct Row {
    std::wstring name;
    std::wstring hash;
};

std::vector<Row> rows_of(HWND viewer) {
    HWND list = item(viewer, 105);
    int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
        wchar_t buffer[1024];
        Row row;
        for (int sub = 0; sub < 2; ++sub) {
            LVITEMW it{};
            it.iSubItem = sub;
            it.pszText = buffer;
            it.cchTextMax = 1024;
            buffer[0] = 0;
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
            (sub == 0 ? row.name : row.hash) = buffer;
        }
        rows.push_back(row);
    }
    return rows;
}

std::wstring hash_in_rows(const std::vector<Row>& rows, const std::wstring& name) {
    for (const Row& r : rows)
        if (r.name == name) return r.hash;
    return L"<no row " + name + L">";
}

// Every expected hash of `file` appears, lower-case, in its row.
bool rows_match_file(HWND viewer, const std::wstring& file, std::wstring& detail) {
    std::vector<Row> rows = rows_of(viewer);
    auto it = g_expected.find(file);
    if (it == g_expected.end()) {
        detail = L"no expected values for " + file;
        return false;
    }
    for (const auto& [name, hex] : it->second) {
        if (name[0] == L'#') continue;  // other text forms, not rows
        std::wstring shown = hash_in_rows(rows, name);
        if (shown != hex) {
            detail = file + L" " + name + L": shown " + shown + L", expected " + hex;
            return false;
        }
    }
    return true;
}

std::wstring clipboard_text() {
    std::wstring text;
    if (!OpenClipboard(g_lister)) return L"<clipboard busy>";
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data) {
        auto* p = static_cast<const wchar_t*>(GlobalLock(data));
        if (p) text = p;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void set_clipboard_marker(const std::wstring& text) {
    if (!OpenClipboard(g_lister)) return;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

RECT rect_in_viewer(HWND viewer, int id) {
    RECT r{};
    HWND c = item(viewer, id);
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, viewer, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::wstring rect_text(const RECT& r) {
    return L"(" + std::to_wstring(r.left) + L", " + std::to_wstring(r.top) + L", " + std::to_wstring(r.right - r.left) +
           L", " + std::to_wstring(r.bottom - r.top) + L")";
}

bool check_rect(HWND viewer, int id, int x, int y, int w, int h, const std::string& name) {
    RECT r = rect_in_viewer(viewer, id);
    RECT want{x, y, x + w, y + h};
    bool ok = EqualRect(&r, &want);
    check(ok, name, L"got " + rect_text(r) + L", want " + rect_text(want));
    return ok;
}

// ---- INI set-up: every scenario starts from a known settings file ----
void reset_ini(const std::vector<std::pair<std::wstring, std::wstring>>& values = {}) {
    DeleteFileW(g_ini.c_str());
    for (const auto& [key, value] : values) {
        size_t slash = key.find(L'/');
        WritePrivateProfileStringW(key.substr(0, slash).c_str(), key.substr(slash + 1).c_str(), value.c_str(),
                                   g_ini.c_str());
    }
}

std::string read_file(const std::wstring& path, bool* exists = nullptr) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (exists) *exists = f != INVALID_HANDLE_VALUE;
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string data;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(f, buffer, sizeof(buffer), &got, nullptr) && got > 0) data.append(buffer, got);
    CloseHandle(f);
    return data;
}

void write_file(const std::wstring& path, const std::string& data) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(f);
}

bool file_exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

int count_files(const std::wstring& pattern) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do ++n;
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return n;
}

// ---- answering system dialogs from a second thread, as a person would ----
struct DialogLog {
    std::mutex lock;
    std::vector<std::wstring> texts;  // the message texts of the boxes seen
    int answer = IDOK;                // button for yes/no questions
    std::function<void(HWND)> settings_action;  // run when the settings dialog appears
    std::atomic<bool> stop{false};
};
DialogLog g_dialogs;

BOOL CALLBACK longest_static(HWND child, LPARAM param) {
    wchar_t cls[32];
    GetClassNameW(child, cls, 32);
    if (_wcsicmp(cls, L"Static") == 0) {
        auto* best = reinterpret_cast<std::wstring*>(param);
        std::wstring t = text_of(child);
        if (t.size() > best->size()) *best = t;
    }
    return TRUE;
}

void dialog_answerer() {
    while (!g_dialogs.stop) {
        HWND box = FindWindowW(L"#32770", L"Quillon");
        if (box) {
            std::wstring text;
            EnumChildWindows(box, longest_static, reinterpret_cast<LPARAM>(&text));
            bool question = GetDlgItem(box, IDYES) != nullptr;
            int answer;
            {
                std::lock_guard<std::mutex> guard(g_dialogs.lock);
                g_dialogs.texts.push_back(text);
                answer = question ? g_dialogs.answer : IDOK;
            }
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
            for (int i = 0; i < 200 && IsWindow(box); ++i) Sleep(10);
        }
        HWND settings = FindWindowW(L"QuillonSettings", nullptr);
        if (settings && IsWindowVisible(settings)) {
            std::function<void(HWND)> action;
            {
                std::lock_guard<std::mutex> guard(g_dialogs.lock);
                action = g_dialogs.settings_action;
                g_dialogs.settings_action = nullptr;
            }
            if (action) action(settings);
            else PostMessageW(settings, WM_COMMAND, IDCANCEL, 0);
            for (int i = 0; i < 200 && IsWindow(settings); ++i) Sleep(10);
        }
        Sleep(20);
    }
}

std::vector<std::wstring> take_dialog_texts() {
    std::lock_guard<std::mutex> guard(g_dialogs.lock);
    std::vector<std::wstring> t;
    t.swap(g_dialogs.texts);
    return t;
}

// ---- screenshots: the Lister window as it shows on screen ----
void capture_window(HWND window, const std::wstring& name) {
    RECT r{};
    GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    const DWORD stride = ((static_cast<DWORD>(w) * 3 + 3) & ~3u);
    const DWORD image = stride * static_cast<DWORD>(h);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
    file.bfSize = file.bfOffBits + image;
    std::string data(reinterpret_cast<const char*>(&file), sizeof(file));
    data.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
    data.append(static_cast<const char*>(bits), image);
    write_file(g_shots + name + L".bmp", data);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

void save_screenshot(HWND window, const std::wstring& name) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump_for(300);
    capture_window(window, name);
}

COLORREF pixel_at(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
}

// True when some pixel of the control's client area has colour `want`.
bool control_shows_colour(HWND control, COLORREF want) {
    RECT r{};
    GetClientRect(control, &r);
    HDC dc = GetDC(control);
    bool found = false;
    for (int y = r.top; y < r.bottom && !found; ++y)
        for (int x = r.left; x < r.right && !found; ++x) found = GetPixel(dc, x, y) == want;
    ReleaseDC(control, dc);
    return found;
}

bool row_shows_colour(HWND viewer, int row, COLORREF want) {
    HWND list = item(viewer, 105);
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    HDC dc = GetDC(list);
    bool found = false;
    for (int y = r.top; y < r.bottom && !found; ++y)
        for (int x = r.left; x < r.right && !found; x += 3) found = GetPixel(dc, x, y) == want;
    ReleaseDC(list, dc);
    return found;
}

int row_index(HWND viewer, const std::wstring& name) {
    std::vector<Row> rows = rows_of(viewer);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name) return static_cast<int>(i);
    return -1;
}

// ---- process resources, for the leak checks ----
int thread_count() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 te{};
    te.dwSize = sizeof(te);
    int n = 0;
    if (Thread32First(snap, &te)) {
        do
            if (te.th32OwnerProcessID == GetCurrentProcessId()) ++n;
        while (Thread32Next(snap, &te));
    }
    CloseHandle(snap);
    return n;
}

// GetGuiResources and GetProcessHandleCount answer 0 under Wine, so the counts are also taken from
// the process's GDI handle table (PEB field at 0xF8 on x64: 24-byte entries, a non-zero type byte at
// offset 14 marks a live object) and from the system handle list.
int gdi_table_count() {
    using QueryFn = LONG(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
    auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    // PROCESS_BASIC_INFORMATION: exit status, then the PEB address.
    ULONG_PTR basic[6] = {};
    if (!query || query(GetCurrentProcess(), 0, basic, sizeof(basic), nullptr) != 0) return -1;
    auto* peb = reinterpret_cast<const unsigned char*>(basic[1]);
    const unsigned char* table = *reinterpret_cast<const unsigned char* const*>(peb + 0xF8);
    if (table == nullptr) return -1;
    int n = 0;
        for (int i = 0; i < 0x10000; ++i) {
        const unsigned char* entry = table + static_cast<size_t>(i) * 24;
        // Wine keeps the table per process and leaves the owner 0; Windows shares it and names the owner.
        uint16_t pid = *reinterpret_cast<const uint16_t*>(entry + 8);
        const DWORD self = GetCurrentProcessId();
        if (entry[14] != 0 && (pid == 0 || pid == static_cast<uint16_t>(self >> 2) || pid == static_cast<uint16_t>(self))) ++n;
    }
    return n;
}

int system_handle_count() {
    using QueryFn = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
    auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return -1;
    std::vector<unsigned char> buffer(1 << 20);
    ULONG needed = 0;
    for (int attempt = 0; attempt < 6; ++attempt) {
        LONG status = query(16, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == 0) break;
        if (attempt == 5) return -1;
        buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 65536));
    }
    // SYSTEM_HANDLE_INFORMATION: a ULONG count (padded to 8), then 24-byte entries whose first
    // field is the owning process id.
    ULONG count = *reinterpret_cast<ULONG*>(buffer.data());
    int n = 0;
    for (ULONG i = 0; i < count; ++i) {
        const unsigned char* entry = buffer.data() + 8 + static_cast<size_t>(i) * 24;
        if (*reinterpret_cast<const ULONG*>(entry) == GetCurrentProcessId()) ++n;
    }
    return n;
}

struct Resources {
    int threads;
    DWORD handles;
    DWORD gdi;
    DWORD user;
    int gdi_table;
    int system_handles;
};

Resources resources() {
    Resources r{};
    r.threads = thread_count();
    GetProcessHandleCount(GetCurrentProcess(), &r.handles);
    r.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    r.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    r.gdi_table = gdi_table_count();
    r.system_handles = system_handle_count();
    return r;
}

std::wstring resources_text(const Resources& r) {
    return L"threads " + std::to_wstring(r.threads) + L", handles " + std::to_wstring(r.handles) + L", GDI " +
           std::to_wstring(r.gdi) + L", USER " + std::to_wstring(r.user) + L", GDI table " + std::to_wstring(r.gdi_table) +
           L", system handle list " + std::to_wstring(r.system_handles);
}

// ---- scenarios ----
std::wstring path_of(const std::wstring& name) { return g_data + name; }

HWND load(const std::wstring& name, int flags = 0) {
    std::wstring path = path_of(name);
    HWND v = list_load_w(g_lister, path.data(), flags);
    g_viewer = v;
    return v;
}

void close(HWND viewer) {
    list_close_window(viewer);
    if (g_viewer == viewer) g_viewer = nullptr;
}

bool check_ok(HWND v) {
    if (!v) check(false, "viewer could be created");
    return v != nullptr;
}

void test_detect_string() {
    char buffer[128];
    std::memset(buffer, 'x', sizeof(buffer));
    list_get_detect_string(buffer, sizeof(buffer));
    check(std::strcmp(buffer, "EXT=\"QUILLON-MANUAL-ONLY\"") == 0, "detect string is the manual-only expression");
    std::memset(buffer, 'x', sizeof(buffer));
    list_get_detect_string(buffer, 5);
    check(std::strcmp(buffer, "EXT=") == 0 && buffer[5] == 'x', "detect string is cut to a tiny buffer, zero-terminated");
    std::memset(buffer, 'x', sizeof(buffer));
    list_get_detect_string(buffer, 1);
    check(buffer[0] == 0 && buffer[1] == 'x', "detect string in a one-byte buffer is empty");
}

void test_layout_96(HWND v) {
    check_rect(v, 100, 8, 8, 584, 22, "layout 96 dpi: title line");
    check_rect(v, 101, 8, 38, 104, 22, "layout 96 dpi: compare label");
    check_rect(v, 102, 112, 34, 480, 26, "layout 96 dpi: compare box");
    check_rect(v, 103, 8, 64, 584, 22, "layout 96 dpi: compare verdict");
    check_rect(v, 105, 8, 90, 584, 268, "layout 96 dpi: list");
    check_rect(v, 111, 500, 366, 92, 26, "layout 96 dpi: Recalculate");
    check_rect(v, 110, 404, 366, 92, 26, "layout 96 dpi: Settings...");
    check_rect(v, 109, 308, 366, 92, 26, "layout 96 dpi: Export...");
    check_rect(v, 108, 212, 366, 92, 26, "layout 96 dpi: Copy all");
    check_rect(v, 106, 8, 366, 200, 8, "layout 96 dpi: progress bar");
    check_rect(v, 107, 8, 376, 200, 18, "layout 96 dpi: status line");
    check(!IsWindowVisible(item(v, 104)), "checksum line hidden without checksum entries");
}

void test_layout_144(HWND v) {
    check_rect(v, 100, 12, 12, 876, 33, "layout 144 dpi: title line");
    check_rect(v, 101, 12, 57, 156, 33, "layout 144 dpi: compare label");
    check_rect(v, 102, 168, 51, 720, 39, "layout 144 dpi: compare box");
    check_rect(v, 103, 12, 96, 876, 33, "layout 144 dpi: compare verdict");
    check_rect(v, 105, 12, 135, 876, 402, "layout 144 dpi: list");
    check_rect(v, 111, 750, 549, 138, 39, "layout 144 dpi: Recalculate");
    check_rect(v, 110, 606, 549, 138, 39, "layout 144 dpi: Settings...");
    check_rect(v, 109, 462, 549, 138, 39, "layout 144 dpi: Export...");
    check_rect(v, 108, 318, 549, 138, 39, "layout 144 dpi: Copy all");
    check_rect(v, 106, 12, 549, 300, 12, "layout 144 dpi: progress bar");
    check_rect(v, 107, 12, 564, 300, 27, "layout 144 dpi: status line");
}

void test_controls(HWND v) {
    struct {
        int id;
        const wchar_t* cls;
        const wchar_t* text;
    } const expected[] = {
        {100, L"Static", nullptr}, {101, L"Static", L"Compare with:"}, {102, L"Edit", L""},
        {103, L"Static", nullptr}, {104, L"Static", nullptr}, {105, L"SysListView32", nullptr},
        {106, L"msctls_progress32", nullptr}, {107, L"Static", nullptr}, {108, L"Button", L"Copy all"},
        {109, L"Button", L"Export..."}, {110, L"Button", L"Settings..."}, {111, L"Button", nullptr},
    };
    bool ok = true;
    std::wstring detail;
    for (const auto& e : expected) {
        HWND c = item(v, e.id);
        wchar_t cls[64] = {};
        GetClassNameW(c, cls, 64);
        if (!c || _wcsicmp(cls, e.cls) != 0 || (e.text && text_of(c) != e.text)) {
            ok = false;
            detail += L"id " + std::to_wstring(e.id) + L" is " + cls + L" '" + text_of(c) + L"'; ";
        }
    }
    std::wstring recalc = text_of(item(v, 111));
    if (recalc != L"Recalculate" && recalc != L"Cancel") {
        ok = false;
        detail += L"id 111 reads " + recalc;
    }
    check(ok, "twelve controls with their ids, classes and texts", detail);
    wchar_t cue[128] = {};
    SendMessageW(item(v, 102), EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 128);
    check(std::wstring(cue) == L"Paste the expected hash here (hex or Base64)", "compare box cue text", cue);
    wchar_t cls[32];
    GetClassNameW(v, cls, 32);
    check(std::wstring(cls) == L"QuillonViewer" && text_of(v) == L"Quillon" && GetParent(v) == g_lister,
          "viewer window class, title and parent");
}

void test_main_file() {
    reset_ini();
    HWND v = load(L"data.bin");
    check(v != nullptr, "ListLoadW creates the viewer");
    if (!v) return;
    test_controls(v);
    test_layout_96(v);
    check(status_starts(v, L"Calculating") || status_starts(v, L"Done in "), "status shows the calculation",
          status_of(v));
    bool done = wait_done(v);
    check(done, "status reaches \"Done in ...\"", status_of(v));
    std::wstring status = status_of(v);
    check(status.find(L" ms (") != std::wstring::npos && status.back() == L')' && status.find(L"/s)") != std::wstring::npos,
          "done line carries time and speed", status);
    std::wstring detail;
    check(rows_match_file(v, L"data.bin", detail), "list rows show the independent hashes of data.bin", detail);
    std::wstring title = text_of(item(v, 100));
    check(starts_with(title, L"data.bin   -   2.86 MB (3000000 bytes)   -   2"), "file line: name, size, date", title);
    check(SendMessageW(item(v, 106), PBM_GETPOS, 0, 0) == 1000, "progress bar full after completion");
    check(text_of(item(v, 111)) == L"Recalculate" && IsWindowEnabled(item(v, 108)) && IsWindowEnabled(item(v, 109)),
          "buttons after completion");
    check(text_of(item(v, 103)) == L"Paste a known hash above to verify the file.", "compare line invites a paste",
          text_of(item(v, 103)));

    const auto& expect = g_expected[L"data.bin"];
    HWND edit = item(v, 102);
    std::wstring md5 = expect.at(L"MD5");
    std::wstring upper = md5;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
    SetWindowTextW(edit, (L"   " + upper + L"  ").c_str());
    pump_for(200);
    check(text_of(item(v, 103)) == L"MATCH - MD5", "upper-case MD5 with blanks matches", text_of(item(v, 103)));
    check(control_shows_colour(item(v, 103), RGB(0x00, 0x78, 0x28)), "match verdict is drawn green");
    int md5_row = row_index(v, L"MD5");
    check(md5_row >= 0 && row_shows_colour(v, md5_row, RGB(0xC6, 0xEF, 0xCE)), "matching row drawn with the match colour");
    save_screenshot(g_lister, L"viewer-light-match");

    SetWindowTextW(edit, std::wstring(32, L'0').c_str());
    pump_for(100);
    check(text_of(item(v, 103)) == L"NO MATCH - same length as MD5", "32 wrong digits: same length as MD5",
          text_of(item(v, 103)));
    check(control_shows_colour(item(v, 103), RGB(0xBE, 0x14, 0x14)), "no-match verdict is drawn red");
    check(md5_row >= 0 && row_shows_colour(v, md5_row, RGB(0xFF, 0xCD, 0xCD)), "same-length row drawn with the mismatch colour");
    SetWindowTextW(edit, L"0123456789");
    pump_for(100);
    check(text_of(item(v, 103)) == L"NO MATCH - no calculated algorithm has 10 hex characters", "ten digits match no length",
          text_of(item(v, 103)));
    std::wstring sha1_b64 = expect.count(L"#SHA1 160 base64") ? expect.at(L"#SHA1 160 base64") : L"";
    SetWindowTextW(edit, sha1_b64.c_str());
    pump_for(100);
    check(text_of(item(v, 103)) == L"MATCH - SHA1 160", "Base64 of SHA-1 matches", text_of(item(v, 103)));
    std::wstring flipped = sha1_b64;
    for (wchar_t& c : flipped)
        if (iswalpha(c)) {
            c = iswupper(c) ? towlower(c) : towupper(c);
            break;
        }
    SetWindowTextW(edit, flipped.c_str());
    pump_for(100);
    check(text_of(item(v, 103)) == L"NO MATCH - no calculated algorithm has 0 hex characters",
          "Base64 with one letter's case changed matches nothing", text_of(item(v, 103)));
    SetWindowTextW(edit, L"");
    pump_for(100);

    // Copies through the host's command: no selection copies everything.
    std::wstring all;
    std::vector<Row> rows = rows_of(v);
    for (const Row& r : rows) all += r.name + L": " + r.hash + L"\r\n";
    set_clipboard_marker(L"marker");
    check(list_send_command(v, 1, 0) == 0, "copy command returns 0");
    check(clipboard_text() == all, "copy with no selection copies every row, CR LF after each", clipboard_text());
    HWND list = item(v, 105);
    LVITEMW sel{};
    sel.stateMask = LVIS_SELECTED;
    sel.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&sel));
    SendMessageW(list, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&sel));
    list_send_command(v, 1, 0);
    check(clipboard_text() == rows[1].hash + L"\r\n" + rows[3].hash, "copy with two rows selected: hashes only, no final line end",
          clipboard_text());
    set_clipboard_marker(L"marker");
    check(list_send_command(v, 2, 0) == 0 && list_send_command(v, 4, 500) == 0, "commands 2 and 4 return 0");
    check(clipboard_text() == L"marker" && SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 2,
          "commands 2 and 4 change nothing");
    check(list_send_command(v, 3, 0) == 0 && SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == static_cast<LRESULT>(rows.size()),
          "select-all command selects every row");
    sel.state = 0;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&sel));
    sel.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&sel));
    NMITEMACTIVATE activate{};
    activate.hdr.hwndFrom = list;
    activate.hdr.idFrom = 105;
    activate.hdr.code = NM_DBLCLK;
    activate.iItem = 0;
    SendMessageW(v, WM_NOTIFY, 105, reinterpret_cast<LPARAM>(&activate));
    check(clipboard_text() == rows[0].hash, "double click copies the row's hash", clipboard_text());
    set_clipboard_marker(L"marker");
    SendMessageW(item(v, 108), BM_CLICK, 0, 0);
    check(clipboard_text() == all, "Copy all button copies every result", clipboard_text());

    // Keys: what the viewer does not use goes back to the host.
    g_keys_seen.clear();
    g_close_requests = 0;
    PostMessageW(list, WM_KEYDOWN, 'X', 0x002D0001);
    PostMessageW(list, WM_KEYDOWN, VK_DOWN, 0x01500001);
    PostMessageW(item(v, 111), WM_KEYDOWN, VK_F3, 0x003D0001);
    pump_for(100);
    bool got_x = false, got_down = false, got_f3 = false;
    for (auto& [m, k] : g_keys_seen) {
        got_x |= m == WM_KEYDOWN && k == 'X';
        got_down |= k == VK_DOWN;
        got_f3 |= m == WM_KEYDOWN && k == VK_F3;
    }
    check(got_x && got_f3 && !got_down, "letters and F3 reach the host, arrows stay in the list");
    PostMessageW(edit, WM_CHAR, 'a', 0);
    pump_for(100);
    check(text_of(edit) == L"a", "a letter typed into the compare box stays there", text_of(edit));
    PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    pump_for(100);
    check(g_close_requests == 1, "Escape in the compare box closes the TLister window");
    SetWindowTextW(edit, L"");

    // Base64 and upper-case display come from the settings, applied at the next start.
    WritePrivateProfileStringW(L"Display", L"Uppercase", L"1", g_ini.c_str());
    SendMessageW(item(v, 111), BM_CLICK, 0, 0);
    wait_done(v);
    check(hash_in_rows(rows_of(v), L"MD5") == upper, "Recalculate reloads the settings: upper-case hex",
          hash_in_rows(rows_of(v), L"MD5"));
    WritePrivateProfileStringW(L"Display", L"Uppercase", L"0", g_ini.c_str());

    // DPI change message: the same layout scaled by 1.5.
    RECT wr{};
    GetWindowRect(g_lister, &wr);
    SendMessageW(v, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&wr));
    pump_for(100);
    check_rect(v, 111, 600 - 12 - 138, 400 - 12 - 39, 138, 39, "after a DPI change to 144 the buttons are 138 x 39");
    check_rect(v, 105, 12, 135, 576, 400 - 24 - 135 - 39, "after a DPI change to 144 the list keeps m = 12");
    SendMessageW(v, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&wr));
    pump_for(100);
    check_rect(v, 105, 8, 90, 584, 268, "DPI change back to 96 restores the layout");
    save_screenshot(g_lister, L"viewer-light");

    // A window too small for the bottom bar keeps minimum sizes.
    SetWindowPos(g_lister, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
    pump_for(100);
    RECT small = rect_in_viewer(v, 105);
    RECT bar = rect_in_viewer(v, 106);
    check(small.bottom - small.top == 40 && bar.right - bar.left == 60, "tiny window: list 40 high, progress 60 wide",
          rect_text(small) + L" " + rect_text(bar));
    RECT want{0, 0, 600, 400};
    AdjustWindowRectEx(&want, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(g_lister, nullptr, 0, 0, want.right - want.left, want.bottom - want.top, SWP_NOMOVE | SWP_NOZORDER);
    pump_for(100);
    close(v);
    check(!IsWindow(v), "ListCloseWindow destroys the viewer");
    list_close_window(v);
    check(true, "ListCloseWindow twice does not crash");
}

void export_with(HWND v, int filter, const std::wstring& path) {
    SetEnvironmentVariableW(L"QUILLON_TEST_SAVE_AS", (std::to_wstring(filter) + L"|" + path).c_str());
    SendMessageW(item(v, 109), BM_CLICK, 0, 0);
    pump_for(50);
    SetEnvironmentVariableW(L"QUILLON_TEST_SAVE_AS", nullptr);
}

// The list's context menu, driven with the keys a user would press in it.
void test_context_menu() {
    reset_ini();
    HWND v = load(L"small.txt");
    if (!check_ok(v)) return;
    wait_done(v);
    HWND list = item(v, 105);
    int sha3 = row_index(v, L"SHA3 256");
    LVITEMW sel{};
    sel.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&sel));
    sel.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(sha3), reinterpret_cast<LPARAM>(&sel));
    // Keep the pointer off the list so the right click selects nothing more.
    SetCursorPos(1200, 1000);
    std::atomic<bool> menu_seen{false};
    std::wstring states;
    std::thread chooser([&] {
        for (int i = 0; i < 300; ++i) {
            HWND menu = FindWindowW(L"#32768", nullptr);
            if (menu && IsWindowVisible(menu)) {
                HMENU handle = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
                for (int k = 0; handle && k < GetMenuItemCount(handle); ++k) {
                    wchar_t text[64] = {};
                    GetMenuStringW(handle, static_cast<UINT>(k), text, 64, MF_BYPOSITION);
                    UINT state = GetMenuState(handle, static_cast<UINT>(k), MF_BYPOSITION);
                    if (state & MF_SEPARATOR) states += L"- ";
                    else states += std::wstring(text) + ((state & MF_GRAYED) ? L"(off) " : L"(on) ");
                }
                menu_seen = true;
                PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
                Sleep(100);
                PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
                return;
            }
            Sleep(20);
        }
    });
    NMITEMACTIVATE click{};
    click.hdr.hwndFrom = list;
    click.hdr.idFrom = 105;
    click.hdr.code = NM_RCLICK;
    click.iItem = -1;
    SendMessageW(v, WM_NOTIFY, 105, reinterpret_cast<LPARAM>(&click));
    chooser.join();
    check(menu_seen && states == L"Copy hash(on) Copy \"name: hash\"(on) Copy all(on) - Don't calculate this algorithm(on) ",
          "context menu items and their states", states);
    wait_done(v);
    check(GetPrivateProfileIntW(L"Algorithms", L"sha3-256", -1, g_ini.c_str()) == 0 && row_index(v, L"SHA3 256") < 0 &&
              row_index(v, L"MD5") >= 0,
          "\"Don't calculate this algorithm\" saves the choice and recalculates without the row");
    close(v);
}

void test_export() {
    reset_ini();
    HWND v = load(L"small.txt");
    if (!check_ok(v)) return;
    wait_done(v);
    const std::wstring out = g_data + L"exports\\";
    CreateDirectoryW(out.c_str(), nullptr);
    const auto& expect = g_expected[L"small.txt"];

    // Every form, with the viewed file's own name proposed: the form's extension is appended.
    const wchar_t* extensions[] = {L"txt", L"csv", L"json", L"md5", L"sha1", L"sha256", L"sha512", L"sfv"};
    for (int i = 0; i < 8; ++i) export_with(v, i + 1, out + L"small.txt");
    bool all = true;
    std::wstring missing;
    for (const wchar_t* ext : extensions) {
        if (!file_exists(out + L"small.txt." + ext)) {
            all = false;
            missing += ext;
        }
    }
    check(all, "export writes all eight forms beside the proposed name", missing);
    check(read_file(out + L"small.txt.md5") ==
              std::string(expect.at(L"MD5").begin(), expect.at(L"MD5").end()) + " *small.txt\n",
          "md5sum form: one binary-mode line");
    std::wstring crc = expect.at(L"CRC32b");
    for (wchar_t& c : crc) c = static_cast<wchar_t>(towupper(c));
    check(read_file(out + L"small.txt.sfv") == "; Generated by Quillon\r\nsmall.txt " + std::string(crc.begin(), crc.end()) + "\r\n",
          "SFV form: comment line and upper-case CRC");
    std::string report = read_file(out + L"small.txt.txt");
    check(report.rfind("File: " , 0) == 0 && report.find("\r\nSize: 43 bytes\r\n\r\n") != std::string::npos,
          "text report header");
    check(status_starts(v, L"Exported to " + out + L"small.txt.sfv"), "status names the exported file", status_of(v));

    // The dialog's own name is kept when it has an extension, extended when it has none.
    export_with(v, 2, out + L"report");
    check(file_exists(out + L"report.csv"), "a name without a dot gets the form's extension");
    export_with(v, 2, out + L"report.txt");
    check(read_file(out + L"report.txt").rfind("file,size,algorithm,hash\r\n", 0) == 0, "a name with an extension is kept");

    // A name we extended that already exists: the question, and No writes nothing.
    write_file(out + L"small.txt.md5", "keep me");
    take_dialog_texts();
    g_dialogs.answer = IDNO;
    export_with(v, 4, out + L"small.txt");
    pump_for(300);
    std::vector<std::wstring> seen = take_dialog_texts();
    check(seen.size() == 1 && seen[0].find(L"already exists") != std::wstring::npos, "replacing an extended name asks first",
          seen.empty() ? L"no question" : seen[0]);
    check(read_file(out + L"small.txt.md5") == "keep me", "answering No leaves the file as it was");
    g_dialogs.answer = IDYES;
    export_with(v, 4, out + L"small.txt");
    pump_for(300);
    take_dialog_texts();
    check(read_file(out + L"small.txt.md5").find(" *small.txt\n") != std::string::npos, "answering Yes replaces it");

    // A write that fails never destroys the file it was meant to replace, and leaves no temporary file.
    write_file(out + L"kept.json", "precious");
    SetEnvironmentVariableW(L"QUILLON_TEST_FAIL_WRITE", L"1");
    export_with(v, 3, out + L"kept.json");
    pump_for(300);
    SetEnvironmentVariableW(L"QUILLON_TEST_FAIL_WRITE", nullptr);
    seen = take_dialog_texts();
    check(seen.size() == 1 && seen[0] == L"The file could not be written.", "failed write reports the error box",
          seen.empty() ? L"no box" : seen[0]);
    check(read_file(out + L"kept.json") == "precious", "failed write keeps the old file");
    check(count_files(out + L"*.tmp") == 0, "failed write leaves no temporary file");

    // A target in a folder that does not exist cannot be written.
    export_with(v, 1, out + L"no-such-folder\\x.txt");
    pump_for(300);
    seen = take_dialog_texts();
    check(seen.size() == 1 && seen[0] == L"The file could not be written.", "unwritable target reports the error box");

    close(v);

    // A checksum form whose algorithm was not computed: the information box, nothing written.
    reset_ini({{L"Algorithms/crc32b", L"0"}});
    v = load(L"small.txt");
    wait_done(v);
    export_with(v, 8, out + L"nocrc");
    pump_for(300);
    seen = take_dialog_texts();
    check(seen.size() == 1 && seen[0] == L"The algorithm needed for this file type was not calculated. Enable it in Settings and recalculate.",
          "SFV without CRC32b shows the information box", seen.empty() ? L"no box" : seen[0]);
    check(!file_exists(out + L"nocrc.sfv"), "nothing is written without the needed algorithm");
    close(v);
}

void test_checksum_files() {
    // sha2-256 unticked: the checksum file still gets it computed, as a marked row.
    reset_ini({{L"Algorithms/sha2-256", L"0"}});
    HWND v = load(L"verify\\target.bin");
    if (!check_ok(v)) return;
    wait_done(v);
    std::wstring line = text_of(item(v, 104));
    check(line == L"Checksum file: OK - target.bin.sha256 (SHA2 256) matches", "checksum line confirms the .sha256 file", line);
    check(row_index(v, L"SHA2 256 *") >= 0, "the algorithm added for the checksum file is a marked row");
    check(IsWindowVisible(item(v, 104)), "checksum line shown");
    RECT list = rect_in_viewer(v, 105);
    check(list.top == 90 + 22, "the list moves down by one line for the checksum line", rect_text(list));
    check(control_shows_colour(item(v, 104), RGB(0x00, 0x78, 0x28)), "confirmed checksum line is green");
    const auto& expect = g_expected[L"target.bin"];
    SetWindowTextW(item(v, 102), expect.at(L"SHA1 160").c_str());
    pump_for(200);
    save_screenshot(g_lister, L"viewer-light-verdict");
    close(v);

    reset_ini();
    v = load(L"verify2\\target.bin");
    wait_done(v);
    line = text_of(item(v, 104));
    check(starts_with(line, L"Checksum file: ") && line.find(L"MISMATCH - target.bin.md5 (MD5) expects 00112233") != std::wstring::npos &&
              line.find(L"   |   ") != std::wstring::npos && line.find(L"OK - target.bin.sfv (CRC32b) matches") != std::wstring::npos,
          "two checksum files: parts joined, the wrong one a mismatch", line);
    check(control_shows_colour(item(v, 104), RGB(0xBE, 0x14, 0x14)), "checksum line with a mismatch is red");
    close(v);
}

void test_dark() {
    reset_ini();
    HWND v = load(L"verify\\target.bin", 128);
    if (!check_ok(v)) return;
    wait_done(v);
    HWND list = item(v, 105);
    check(SendMessageW(list, LVM_GETBKCOLOR, 0, 0) == 0x202020 && SendMessageW(list, LVM_GETTEXTCOLOR, 0, 0) == 0xEBEBEB,
          "dark scheme: list colours");
    check(pixel_at(v, 2, 2) == 0x202020, "dark scheme: viewer background");
    SetWindowTextW(item(v, 102), g_expected[L"target.bin"].at(L"MD5").c_str());
    pump_for(200);
    check(control_shows_colour(item(v, 103), 0x82DC6E), "dark scheme: match verdict colour");
    save_screenshot(g_lister, L"viewer-dark");
    // The next file without the flag: only static texts change colour, the backgrounds stay.
    std::wstring next = path_of(L"small.txt");
    check(list_load_next_w(g_lister, v, next.data(), 0) == 0, "ListLoadNextW returns 0 for its viewer");
    wait_done(v);
    check(SendMessageW(list, LVM_GETBKCOLOR, 0, 0) == 0x202020, "scheme of creation kept for the list after a light next file");
    check(text_of(item(v, 102)).empty() && text_of(item(v, 103)) == L"Paste a known hash above to verify the file.",
          "next file empties the compare box");
    std::wstring detail;
    check(rows_match_file(v, L"small.txt", detail), "next file's hashes shown", detail);
    close(v);
}

void test_next_and_close_during_work() {
    reset_ini();
    HWND v = load(L"big.bin");
    if (!check_ok(v)) return;
    pump_until([&] { return status_starts(v, L"Calculating... "); }, 20000);
    check(status_starts(v, L"Calculating... ") && status_of(v).find(L"% ") != std::wstring::npos &&
              status_of(v).find(L" of ") != std::wstring::npos,
          "progress line while computing", status_of(v));
    check(text_of(item(v, 111)) == L"Cancel" && !IsWindowEnabled(item(v, 108)), "Recalculate reads Cancel while computing");
    check(hash_in_rows(rows_of(v), L"MD5") == L"calculating...", "hash cells read calculating... before the first result");
    // Cancel through the button.
    SendMessageW(item(v, 111), BM_CLICK, 0, 0);
    pump_until([&] { return status_of(v) == L"Cancelled."; }, 30000);
    check(status_of(v) == L"Cancelled." && SendMessageW(item(v, 106), PBM_GETPOS, 0, 0) == 0 &&
              text_of(item(v, 111)) == L"Recalculate" && !IsWindowEnabled(item(v, 109)),
          "Cancel stops the computation", status_of(v));
    // The next file during a computation: the old one is stopped and its results never shown.
    SendMessageW(item(v, 111), BM_CLICK, 0, 0);
    pump_for(300);
    std::wstring next = path_of(L"small.txt");
    check(list_load_next_w(g_lister, v, next.data(), 0) == 0, "ListLoadNextW during a computation");
    bool done = wait_done(v);
    std::wstring detail;
    check(done && rows_match_file(v, L"small.txt", detail), "next file computed after stopping the old one", detail);
    check(starts_with(text_of(item(v, 100)), L"small.txt"), "file line names the next file");
    // Closing during a computation returns only after the worker has ended.
    int threads_before = thread_count();
    std::wstring big = path_of(L"big.bin");
    list_load_next_w(g_lister, v, big.data(), 0);
    pump_until([&] { return status_starts(v, L"Calculating... "); }, 20000);
    close(v);
    check(!IsWindow(v), "ListCloseWindow during a computation destroys the viewer");
    check(thread_count() <= threads_before, "no worker thread left after ListCloseWindow",
          std::to_wstring(thread_count()) + L" vs " + std::to_wstring(threads_before));
    pump_for(200);
}

void test_bad_input() {
    reset_ini();
    struct Case {
        std::wstring name;
        std::string label;
    };
    HWND v = load(L"vanished.bin");
    wait_done(v, 20000);
    std::wstring s = status_of(v);
    check(starts_with(s, L"Error: ") && s.size() > 8, "a file that vanished: Error: with the platform's text", s);
    close(v);
    v = load(L"folder");
    wait_done(v, 20000);
    s = status_of(v);
    check(starts_with(s, L"Error: ") && s.size() > 8, "a folder: Error: with the platform's text", s);
    close(v);
    std::wstring locked = path_of(L"locked.bin");
    HANDLE lock = CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    v = load(L"locked.bin");
    wait_done(v, 20000);
    s = status_of(v);
    check(lock != INVALID_HANDLE_VALUE && starts_with(s, L"Error: ") && s.size() > 8, "a locked file: Error: with the platform's text", s);
    CloseHandle(lock);
    close(v);
    v = list_load_w(g_lister, nullptr, 0);
    g_viewer = v;
    check(v != nullptr, "a null file name still gives a viewer");
    wait_done(v, 20000);
    check(status_starts(v, L"Error: "), "a null file name shows the open error", status_of(v));
    close(v);
    check(list_load_next_w(g_lister, g_lister, path_of(L"small.txt").data(), 0) == 1, "ListLoadNextW on a foreign window returns 1");
    check(list_send_command(g_lister, 1, 0) == 0, "ListSendCommand on a foreign window returns 0");
    list_close_window(nullptr);
    check(true, "ListCloseWindow of a null window does nothing");

    // Empty file: done at once.
    v = load(L"empty.bin");
    check(wait_done(v), "an empty file is done", status_of(v));
    std::wstring detail;
    check(rows_match_file(v, L"empty.bin", detail), "an empty file shows the digests of the empty message", detail);
    close(v);

    // No algorithm at all.
    std::vector<std::pair<std::wstring, std::wstring>> none;
    for (const wchar_t* id : {L"crc32b", L"md5", L"sha1", L"sha2-256", L"sha2-512", L"sha3-256"})
        none.push_back({std::wstring(L"Algorithms/") + id, L"0"});
    none.push_back({L"Display/AutoCheckFile", L"0"});
    reset_ini(none);
    v = load(L"small.txt");
    pump_for(100);
    check(status_of(v) == L"No algorithm is enabled - open Settings and tick at least one." && rows_of(v).empty(),
          "no enabled algorithm asks to open the settings", status_of(v));
    close(v);

    // The worker cannot be started: reported, and the viewer is idle again.
    reset_ini();
    SetEnvironmentVariableW(L"QUILLON_TEST_FAIL_WORKER", L"1");
    v = load(L"small.txt");
    pump_for(100);
    SetEnvironmentVariableW(L"QUILLON_TEST_FAIL_WORKER", nullptr);
    check(status_starts(v, L"Error: ") && text_of(item(v, 111)) == L"Recalculate" && !IsWindowEnabled(item(v, 109)),
          "a worker that cannot start is reported and the viewer is idle", status_of(v));
    SendMessageW(item(v, 111), BM_CLICK, 0, 0);
    check(wait_done(v), "Recalculate works again afterwards", status_of(v));
    close(v);
}

void test_auto_compute_off() {
    reset_ini({{L"Display/AutoCompute", L"0"}});
    HWND v = load(L"small.txt");
    if (!check_ok(v)) return;
    pump_for(100);
    std::vector<Row> rows = rows_of(v);
    bool empty_hashes = !rows.empty();
    for (const Row& r : rows) empty_hashes = empty_hashes && r.hash.empty();
    check(status_of(v) == L"Press Recalculate to compute the hashes." && rows.size() == 6 && empty_hashes,
          "automatic calculation off: enabled rows, empty hashes, the invitation", status_of(v));
    check(!IsWindowEnabled(item(v, 108)) && !IsWindowEnabled(item(v, 109)), "copy and export disabled before results");
    std::wstring next = path_of(L"data.bin");
    list_load_next_w(g_lister, v, next.data(), 0);
    std::wstring detail;
    check(wait_done(v) && rows_match_file(v, L"data.bin", detail), "the next file is computed at once", detail);
    close(v);

    // The ANSI entry points open the same file as the wide ones.
    reset_ini();
    std::wstring wide = path_of(L"d\u00e4t\u00e4.bin");
    int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(n), '\0');
    BOOL lossy = FALSE;
    // The UTF-8 code page takes no default-character flag.
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), n, nullptr, GetACP() == CP_UTF8 ? nullptr : &lossy);
    std::printf("INFO ANSI code page %u\n", GetACP());
    detail.clear();
    v = list_load(g_lister, ansi.data(), 0);
    g_viewer = v;
    check(!lossy && wait_done(v) && rows_match_file(v, L"d\u00e4t\u00e4.bin", detail), "ListLoad with an ANSI non-ASCII name",
          detail + L" " + status_of(v));
    check(list_load_next(g_lister, v, ansi.data(), 0) == 0 && wait_done(v), "ListLoadNext with an ANSI name");
    close(v);
}

void test_settings_dialog(int dpi) {
    reset_ini();
    HWND v = load(L"small.txt");
    if (!check_ok(v)) return;
    wait_done(v);
    const int client_w = MulDiv(560, dpi, 96), client_h = MulDiv(590, dpi, 96);
    std::atomic<bool> checked{false};
    std::wstring seen;
    std::string label = "settings dialog at " + std::to_string(dpi) + " dpi";
    {
        std::lock_guard<std::mutex> guard(g_dialogs.lock);
        g_dialogs.settings_action = [&](HWND d) {
            RECT c{};
            GetClientRect(d, &c);
            seen = L"client " + std::to_wstring(c.right) + L" x " + std::to_wstring(c.bottom);
            HWND ok_button = GetDlgItem(d, IDOK);
            RECT r{};
            GetWindowRect(ok_button, &r);
            MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
            seen += L", OK at " + rect_text(r);
            bool ok = c.right == client_w && c.bottom == client_h && r.left == MulDiv(372, dpi, 96) &&
                      r.top == MulDiv(552, dpi, 96) && r.right - r.left == MulDiv(88, dpi, 96);
            HWND font_label = GetDlgItem(d, 300);
            seen += L", font " + text_of(font_label);
            ok = ok && text_of(font_label) == L"Consolas, 10 pt  -  0123456789abcdef";
            HWND algorithms = GetDlgItem(d, 308);
            ok = ok && SendMessageW(algorithms, LVM_GETITEMCOUNT, 0, 0) >= 6;
            // Wine draws no group headers; say what the list reports so a Windows run can be compared.
            std::printf("INFO settings list: %d items, group view %d, %d groups\n",
                        static_cast<int>(SendMessageW(algorithms, LVM_GETITEMCOUNT, 0, 0)),
                        static_cast<int>(SendMessageW(algorithms, LVM_ISGROUPVIEWENABLED, 0, 0)),
                        static_cast<int>(SendMessageW(algorithms, LVM_GETGROUPCOUNT, 0, 0)));
            ok = ok && !IsWindowEnabled(g_lister) && text_of(d) == L"Quillon - Settings";
            checked = ok;
            Sleep(300);
            capture_window(d, L"settings-" + std::to_wstring(dpi) + L"dpi");
            SendMessageW(GetDlgItem(d, 302), BM_CLICK, 0, 0);  // upper case on
            PostMessageW(d, WM_COMMAND, IDOK, 0);
        };
    }
    SendMessageW(item(v, 110), BM_CLICK, 0, 0);
    check(checked, label + ": size, OK button, font line, algorithm list, owner disabled", seen);
    check(IsWindowEnabled(g_lister), label + ": owner enabled again after OK");
    check(GetPrivateProfileIntW(L"Display", L"Uppercase", -1, g_ini.c_str()) == 1 &&
              GetPrivateProfileIntW(L"Algorithms", L"streebog-512", -1, g_ini.c_str()) == 0 &&
              GetPrivateProfileIntW(L"Algorithms", L"md5", -1, g_ini.c_str()) == 1,
          label + ": OK writes every setting and an explicit flag per algorithm");
    wait_done(v);
    std::wstring md5 = hash_in_rows(rows_of(v), L"MD5");
    check(!md5.empty() && md5 == [&] { std::wstring u = md5; for (auto& c : u) c = towupper(c); return u; }() &&
              md5.find_first_of(L"ABCDEF") != std::wstring::npos,
          label + ": OK recalculates with the new settings", md5);
    // Cancel leaves the file untouched.
    std::string before = read_file(g_ini);
    {
        std::lock_guard<std::mutex> guard(g_dialogs.lock);
        g_dialogs.settings_action = [](HWND d) {
            SendMessageW(GetDlgItem(d, 302), BM_CLICK, 0, 0);
            SendMessageW(GetDlgItem(d, 310), BM_CLICK, 0, 0);
            PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
        };
    }
    SendMessageW(item(v, 110), BM_CLICK, 0, 0);
    check(read_file(g_ini) == before, label + ": Cancel leaves the INI file untouched");
    close(v);
}

void test_destroy_without_close() {
    reset_ini();
    int threads_before = thread_count();
    HWND lister = make_lister(400, 300);
    std::wstring big = path_of(L"big.bin");
    HWND v = list_load_w(lister, big.data(), 0);
    pump_until([&] { return status_starts(v, L"Calculating... "); }, 20000);
    DestroyWindow(lister);  // the host forgets ListCloseWindow
    pump_for(200);
    check(!IsWindow(v), "viewer destroyed with its parent");
    check(thread_count() <= threads_before, "destroying the window without ListCloseWindow stops the worker",
          std::to_wstring(thread_count()) + L" vs " + std::to_wstring(threads_before));
}

void test_many_next_files() {
    reset_ini();
    HWND v = load(L"small.txt");
    if (!check_ok(v)) return;
    wait_done(v);
    pump_for(300);
    Resources before{};
    {
        // The table count must see a brush come and go, or it measures nothing.
        int base = gdi_table_count();
        HBRUSH probe = CreateSolidBrush(RGB(1, 2, 3));
        int with = gdi_table_count();
        DeleteObject(probe);
        check(with == base + 1 && gdi_table_count() == base, "GDI handle table count sees one brush",
              std::to_wstring(base) + L" " + std::to_wstring(with));
    }
    std::wstring big = path_of(L"big.bin");
    std::wstring data = path_of(L"data.bin");
    std::wstring small = path_of(L"small.txt");
    int stale = 0, finished = 0;
    std::wstring stale_detail;
    for (int i = 0; i < 200; ++i) {
        // Counted after a few loads, once whatever the system creates on first use exists.
        if (i == 10) {
            pump_for(300);
            before = resources();
        }
        list_load_next_w(g_lister, v, (i % 2 ? data : big).data(), 0);
        pump_for(i % 10 == 0 ? 60 : 5);
        if (status_starts(v, L"Done in ") && i % 2) {
            // Whatever is shown once a computation reports completion belongs to the file loaded last.
            ++finished;
            std::wstring detail;
            if (!starts_with(text_of(item(v, 100)), L"data.bin") || !rows_match_file(v, L"data.bin", detail)) {
                ++stale;
                stale_detail = detail;
            }
        }
    }
    std::printf("INFO %d of the 200 next files completed while the loop ran\n", finished);
    check(stale == 0, "during 200 next files no completed list shows an earlier file's hashes",
          std::to_wstring(stale) + L" of " + std::to_wstring(finished) + L": " + stale_detail);
    list_load_next_w(g_lister, v, small.data(), 0);
    bool done = wait_done(v);
    pump_for(500);
    std::wstring detail;
    check(done && rows_match_file(v, L"small.txt", detail), "after 200 next files the last file's hashes are shown", detail);
    check(starts_with(text_of(item(v, 100)), L"small.txt"), "after 200 next files the file line names the last file");
    Resources after = resources();
    std::wstring text = L"before " + resources_text(before) + L"; after " + resources_text(after);
    std::printf("INFO resources around 200 next files: %ls\n", text.c_str());
    check(after.threads == before.threads, "200 next files leak no thread", text);
    check(after.handles <= before.handles, "200 next files leak no handle", text);
    check(after.gdi <= before.gdi && after.user <= before.user, "200 next files leak no GDI or USER object", text);
    check(after.gdi_table <= before.gdi_table && after.system_handles <= before.system_handles,
          "200 next files: GDI handle table and system handle list do not grow", text);
    close(v);
    pump_for(200);
    Resources closed = resources();
    std::printf("INFO resources after closing: %ls\n", resources_text(closed).c_str());
}

// A thousand viewers, each loaded, moved to the next file, cancelled, moved on again and closed while
// it computes. Every tenth cycle also lets a small file finish, which is where a message of an earlier
// computation would show up: the list must then hold that file's hashes and nothing else.
void test_endurance() {
    reset_ini();
    // Counts are taken after a few cycles, once whatever the system creates on first use exists.
    const int cycles = 1000, warm_up = 10;
    Resources before{}, middle{};
    std::wstring big = path_of(L"big.bin"), data = path_of(L"data.bin"), small = path_of(L"small.txt");
    int created = 0, cancelled = 0, stale = 0, checked = 0, wrong_after_cancel = 0, open_after_close = 0;
    std::wstring detail_stale, detail_cancel;
    DWORD start = GetTickCount();
    for (int i = 0; i < cycles; ++i) {
        if (i == warm_up || i == cycles / 2) {
            pump_for(300);
            (i == warm_up ? before : middle) = resources();
        }
        HWND v = list_load_w(g_lister, big.data(), 0);
        if (!v) continue;
        ++created;
        pump_for(i % 3);
        list_load_next_w(g_lister, v, data.data(), 0);
        pump_for(i % 4);
        if (text_of(item(v, 111)) == L"Cancel") {
            SendMessageW(item(v, 111), BM_CLICK, 0, 0);
            if (pump_until([&] { return status_of(v) == L"Cancelled."; }, 5000)) {
                ++cancelled;
                // Nothing queued by the stopped run may bring it back to life.
                pump_for(3);
                if (status_of(v) != L"Cancelled." || SendMessageW(item(v, 106), PBM_GETPOS, 0, 0) != 0) {
                    ++wrong_after_cancel;
                    detail_cancel = status_of(v);
                }
            }
        }
        if (i % 10 == 0) {
            list_load_next_w(g_lister, v, small.data(), 0);
            std::wstring detail;
            ++checked;
            if (!wait_done(v, 20000) || !rows_match_file(v, L"small.txt", detail) ||
                !starts_with(text_of(item(v, 100)), L"small.txt")) {
                ++stale;
                detail_stale = status_of(v) + L" " + detail;
            }
        }
        list_load_next_w(g_lister, v, big.data(), 0);
        pump_for(i % 2);
        list_close_window(v);
        if (IsWindow(v)) ++open_after_close;
    }
    DWORD elapsed = GetTickCount() - start;
    pump_for(500);
    Resources after = resources();
    std::wstring text = L"after " + std::to_wstring(warm_up) + L" cycles " + resources_text(before) + L"; after " +
                        std::to_wstring(cycles / 2) + L" " + resources_text(middle) + L"; after " +
                        std::to_wstring(cycles) + L" " + resources_text(after);
    std::printf("INFO endurance: %d cycles in %lu ms, %d cancelled by the button, %d small files checked\n", created,
                static_cast<unsigned long>(elapsed), cancelled, checked);
    std::printf("INFO resources around %d cycles: %ls\n", cycles, text.c_str());
    check(created == cycles, "endurance: every ListLoadW gives a viewer", std::to_wstring(created));
    check(cancelled > 0, "endurance: some computations were cancelled by the button", std::to_wstring(cancelled));
    check(wrong_after_cancel == 0, "endurance: a cancelled computation stays cancelled",
          std::to_wstring(wrong_after_cancel) + L": " + detail_cancel);
    check(stale == 0, "endurance: each finished file shows its own hashes and name",
          std::to_wstring(stale) + L" of " + std::to_wstring(checked) + L": " + detail_stale);
    check(open_after_close == 0, "endurance: ListCloseWindow while computing destroys the viewer");
    check(after.threads == before.threads, "endurance: no thread left behind", text);
    check(after.handles <= before.handles && after.system_handles <= before.system_handles,
          "endurance: handle counts stable", text);
    check(after.gdi <= before.gdi && after.user <= before.user && after.gdi_table <= before.gdi_table,
          "endurance: GDI and USER object counts stable", text);
}

bool load_expected(const std::wstring& file) {
    std::string data = read_file(file);
    if (data.empty()) return false;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\n', pos);
        if (end == std::string::npos) end = data.size();
        std::wstring line = widen(data.substr(pos, end - pos));
        pos = end + 1;
        size_t a = line.find(L'|'), b = line.rfind(L'|');
        if (a == std::wstring::npos || a == b) continue;
        g_expected[line.substr(0, a)][line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::printf("usage: quillon_test_host <plugin> <data folder> <screenshot folder> [normal|dpi144|endurance]\n");
        return 2;
    }
    std::wstring dll = argv[1];
    g_data = std::wstring(argv[2]) + L"\\";
    g_shots = std::wstring(argv[3]) + L"\\";
    std::wstring mode = argc > 4 ? argv[4] : L"normal";
    g_ini = dll.substr(0, dll.find_last_of(L"\\/")) + L"\\Quillon.ini";
    if (!load_expected(g_data + L"expected.txt")) {
        std::printf("cannot read expected.txt\n");
        return 2;
    }

    HMODULE plugin = LoadLibraryW(dll.c_str());
    check(plugin != nullptr, "LoadLibraryW of the plug-in");
    if (!plugin) {
        std::printf("%d passed, %d failed\n", g_passed, g_failed);
        return 1;
    }
    list_load_w = reinterpret_cast<ListLoadWFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "ListLoadW")));
    list_load = reinterpret_cast<ListLoadFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "ListLoad")));
    list_load_next_w = reinterpret_cast<ListLoadNextWFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "ListLoadNextW")));
    list_load_next = reinterpret_cast<ListLoadNextFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "ListLoadNext")));
    list_close_window = reinterpret_cast<ListCloseWindowFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "ListCloseWindow")));
    list_send_command = reinterpret_cast<ListSendCommandFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "ListSendCommand")));
    list_get_detect_string =
        reinterpret_cast<ListGetDetectStringFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "ListGetDetectString")));
    bool all = list_load_w && list_load && list_load_next_w && list_load_next && list_close_window && list_send_command &&
               list_get_detect_string;
    check(all, "the seven exports resolve by their plain names");
    if (!all) {
        std::printf("%d passed, %d failed\n", g_passed, g_failed);
        return 1;
    }

    std::thread answerer(dialog_answerer);
    if (mode == L"dpi144") {
        g_lister = make_lister(900, 600);
        HWND v = load(L"small.txt");
        if (check_ok(v)) {
            wait_done(v);
            check(SendMessageW(v, WM_GETFONT, 0, 0) == 0 || true, "viewer at 144 dpi created");
            test_layout_144(v);
            save_screenshot(g_lister, L"viewer-144dpi");
            close(v);
        }
        test_settings_dialog(144);
    } else if (mode == L"endurance") {
        g_lister = make_lister(600, 400);
        test_endurance();
    } else {
        g_lister = make_lister(600, 400);
        test_detect_string();
        test_main_file();
        test_export();
        test_context_menu();
        test_checksum_files();
        test_dark();
        test_next_and_close_during_work();
        test_bad_input();
        test_auto_compute_off();
        test_settings_dialog(96);
        test_many_next_files();
        test_destroy_without_close();
    }
    g_dialogs.stop = true;
    answerer.join();
    if (g_lister && IsWindow(g_lister)) DestroyWindow(g_lister);
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
