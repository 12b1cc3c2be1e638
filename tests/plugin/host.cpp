#include "host.h"

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <iterator>

namespace host {

// ---- plug-in builds ----
const Plugin* g_plugin = nullptr;
Plugin g_shipped;

namespace {

Plugin g_test_build;
bool g_test_build_tried = false;

template <typename Fn>
Fn resolve(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

bool load_plugin(const std::wstring& path, Plugin& plugin) {
    plugin.path = path;
    plugin.module = LoadLibraryW(path.c_str());
    const std::string name = narrow(path.substr(path.find_last_of(L"\\/") + 1));
    check(plugin.module != nullptr, "LoadLibraryW of " + name, path);
    if (!plugin.module) return false;
    plugin.load_w = resolve<ListLoadWFn>(plugin.module, "ListLoadW");
    plugin.load = resolve<ListLoadFn>(plugin.module, "ListLoad");
    plugin.load_next_w = resolve<ListLoadNextWFn>(plugin.module, "ListLoadNextW");
    plugin.load_next = resolve<ListLoadNextFn>(plugin.module, "ListLoadNext");
    plugin.close_window = resolve<ListCloseWindowFn>(plugin.module, "ListCloseWindow");
    plugin.send_command = resolve<ListSendCommandFn>(plugin.module, "ListSendCommand");
    plugin.get_detect_string = resolve<ListGetDetectStringFn>(plugin.module, "ListGetDetectString");
    bool all = plugin.load_w && plugin.load && plugin.load_next_w && plugin.load_next && plugin.close_window &&
               plugin.send_command && plugin.get_detect_string;
    check(all, "the seven exports of " + name + " resolve by their plain names");
    return all;
}

const Plugin* test_build() {
    if (!g_test_build_tried) {
        g_test_build_tried = true;
        // Built beside the shipped plug-in, so both read the same Quillon.ini.
        std::wstring folder = g_shipped.path.substr(0, g_shipped.path.find_last_of(L"\\/") + 1);
        if (!load_plugin(folder + L"Quillon-test.wlx64", g_test_build)) g_test_build.module = nullptr;
    }
    return g_test_build.module ? &g_test_build : nullptr;
}

UseTestBuild::UseTestBuild() : previous_(g_plugin) {
    if (const Plugin* p = test_build()) g_plugin = p;
}

UseTestBuild::~UseTestBuild() { g_plugin = previous_; }

HoldReads::HoldReads(uint64_t after, std::initializer_list<const wchar_t*> names) {
    std::wstring value = std::to_wstring(after);
    for (const wchar_t* name : names) value += std::wstring(L"|") + name;
    SetEnvironmentVariableW(L"QUILLON_TEST_HOLD_READS", value.c_str());
}

void HoldReads::release() { SetEnvironmentVariableW(L"QUILLON_TEST_HOLD_READS", nullptr); }

// ---- results ----
int g_passed = 0;
int g_failed = 0;

void check(bool ok, const std::string& name, const std::wstring& detail) {
    if (ok) {
        ++g_passed;
        std::printf("PASS %s\n", name.c_str());
    } else {
        ++g_failed;
        std::printf("FAIL %s", name.c_str());
        if (!detail.empty()) std::printf(": %s", narrow(detail).c_str());
        std::printf("\n");
    }
    std::fflush(stdout);
}

// ---- text ----
std::wstring widen(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string narrow(const std::wstring& s) {
    if (s.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), text.data(), n, nullptr, nullptr);
    // A detail may carry text read from a control with a zero inside; print up to it.
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::wstring text_of(HWND window) {
    wchar_t buffer[4096];
    int n = GetWindowTextW(window, buffer, 4096);
    return std::wstring(buffer, static_cast<size_t>(n > 0 ? n : 0));
}

bool starts_with(const std::wstring& text, const std::wstring& head) { return text.compare(0, head.size(), head) == 0; }

std::wstring upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(towupper(c));
    return text;
}

// ---- the run's folders and the independent hashes ----
std::wstring g_data;
std::wstring g_shots;
std::wstring g_ini;
std::map<std::wstring, std::map<std::wstring, std::wstring>> g_expected;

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

std::wstring path_of(const std::wstring& name) { return g_data + name; }

// ---- the host's Lister window ----
HWND g_lister = nullptr;
HWND g_viewer = nullptr;
std::vector<std::pair<UINT, WPARAM>> g_keys_seen;
int g_close_requests = 0;

namespace {

LRESULT CALLBACK lister_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SIZE:
            if (g_viewer && IsWindow(g_viewer)) MoveWindow(g_viewer, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN: g_keys_seen.push_back({message, wparam}); return 0;
        case WM_CLOSE:
            ++g_close_requests;  // the real host would close the Lister; the tests keep it
            return 0;
        case kDestroyWindowMessage: DestroyWindow(wparam ? reinterpret_cast<HWND>(wparam) : window); return 0;
        default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace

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
    HWND w =
        CreateWindowExW(0, L"TLister", L"Lister - Quillon test host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20,
                        r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
    return w;
}

// ---- pumping ----
void pump_once() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool pump_until(const std::function<bool()>& done, DWORD timeout_ms) {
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

// ---- driving and reading the viewer ----
HWND load(const std::wstring& name, int flags) {
    std::wstring path = path_of(name);
    HWND v = g_plugin->load_w(g_lister, path.data(), flags);
    g_viewer = v;
    return v;
}

void close(HWND viewer) {
    g_plugin->close_window(viewer);
    if (g_viewer == viewer) g_viewer = nullptr;
}

bool check_ok(HWND v) {
    if (!v) check(false, "viewer could be created");
    return v != nullptr;
}

HWND item(HWND viewer, int id) { return GetDlgItem(viewer, id); }
std::wstring status_of(HWND viewer) { return text_of(item(viewer, kIdStatus)); }
bool status_starts(HWND viewer, const std::wstring& head) { return starts_with(status_of(viewer), head); }

bool wait_done(HWND viewer, DWORD timeout_ms) {
    return pump_until(
               [&] {
                   return status_starts(viewer, L"Done in ") || status_starts(viewer, L"Error: ") ||
                          status_starts(viewer, L"Cancelled.");
               },
               timeout_ms) &&
           status_starts(viewer, L"Done in ");
}

std::vector<Row> rows_of(HWND viewer) {
    HWND list = item(viewer, kIdList);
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

int row_index(HWND viewer, const std::wstring& name) {
    std::vector<Row> rows = rows_of(viewer);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name) return static_cast<int>(i);
    return -1;
}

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

LOGFONTW font_of(HWND control) {
    LOGFONTW font{};
    HFONT handle = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (handle) GetObjectW(handle, sizeof(font), &font);
    return font;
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

void empty_clipboard() {
    if (!OpenClipboard(g_lister)) return;
    EmptyClipboard();
    CloseClipboard();
}

void press(WORD key, std::initializer_list<WORD> modifiers) {
    std::vector<INPUT> inputs;
    auto add = [&inputs](WORD k, bool up) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = k;
        in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(k, MAPVK_VK_TO_VSC));
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        if (k == VK_APPS || k == VK_INSERT || k == VK_LEFT || k == VK_RIGHT || k == VK_UP || k == VK_DOWN)
            in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        inputs.push_back(in);
    };
    for (WORD m : modifiers) add(m, false);
    add(key, false);
    add(key, true);
    for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) add(*m, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    pump_for(150);
}

HWND focused() { return GetFocus(); }

namespace {

struct DescendantSearch {
    const wchar_t* cls;
    const std::function<bool(HWND)>* accept;
    HWND found;
};

BOOL CALLBACK match_descendant(HWND child, LPARAM param) {
    auto* search = reinterpret_cast<DescendantSearch*>(param);
    wchar_t cls[64] = {};
    GetClassNameW(child, cls, 64);
    if (_wcsicmp(cls, search->cls) == 0 && (!*search->accept || (*search->accept)(child))) {
        search->found = child;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND find_descendant(HWND parent, const wchar_t* cls, const std::function<bool(HWND)>& accept) {
    DescendantSearch search{cls, &accept, nullptr};
    EnumChildWindows(parent, match_descendant, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// ---- settings and files ----
void reset_ini(const std::vector<std::pair<std::wstring, std::wstring>>& values) {
    empty_clipboard();
    DeleteFileW(g_ini.c_str());
    for (const auto& [key, value] : values) {
        size_t slash = key.find(L'/');
        WritePrivateProfileStringW(key.substr(0, slash).c_str(), key.substr(slash + 1).c_str(), value.c_str(),
                                   g_ini.c_str());
    }
}

std::string read_file(const std::wstring& path, bool* exists) {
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

// ---- answering system dialogs ----
DialogLog g_dialogs;

namespace {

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

// Waits until a dialog that was answered has gone, however long a busy machine takes to close it:
// one still there would be answered again.
void wait_gone(HWND dialog) {
    for (const DWORD start = GetTickCount(); IsWindow(dialog) && GetTickCount() - start < 60000;) Sleep(10);
}

}  // namespace

void dialog_answerer() {
    while (!g_dialogs.stop) {
        // A box is read once it shows: its text is set before that.
        HWND box = FindWindowW(L"#32770", L"Quillon");
        if (box && IsWindowVisible(box)) {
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
            wait_gone(box);
        }
        HWND save = FindWindowW(L"#32770", L"Export hashes");
        if (save && IsWindowVisible(save)) {
            std::function<void(HWND)> action;
            {
                std::lock_guard<std::mutex> guard(g_dialogs.lock);
                action = g_dialogs.save_action;
                g_dialogs.save_action = nullptr;
            }
            if (action)
                action(save);
            else
                PostMessageW(save, WM_COMMAND, IDCANCEL, 0);
            wait_gone(save);
        }
        HWND settings = FindWindowW(L"QuillonSettings", nullptr);
        if (settings && IsWindowVisible(settings)) {
            std::function<void(HWND)> action;
            {
                std::lock_guard<std::mutex> guard(g_dialogs.lock);
                action = g_dialogs.settings_action;
                g_dialogs.settings_action = nullptr;
            }
            if (action)
                action(settings);
            else
                PostMessageW(settings, WM_COMMAND, IDCANCEL, 0);
            wait_gone(settings);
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

}  // namespace host
