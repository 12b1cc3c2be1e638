// The Lister entry points the host calls: arguments in, results out. Each one hands over to the
// viewer window (or, for the host's copy and select-all commands, to the result actions).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "plugin/actions.h"
#include "plugin/ui_util.h"
#include "plugin/viewer_window.h"

using namespace qln_ui;

namespace {

constexpr int kListerOk = 0;
constexpr int kListerError = 1;
constexpr int kCommandCopy = 1;
constexpr int kCommandSelectAll = 3;
constexpr char kDetectString[] = "EXT=\"QUILLON-MANUAL-ONLY\"";

std::u16string from_ansi(const char* text) {
    if (text == nullptr || *text == '\0') return {};
    int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, wide.data(), length) <= 0) return {};
    wide.resize(static_cast<size_t>(length - 1));
    return to_u16(wide);
}

std::u16string from_wide(const wchar_t* text) {
    if (text == nullptr) return {};
    return to_u16(std::wstring_view(text));
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

__declspec(dllexport) HWND __stdcall ListLoadW(HWND parent, wchar_t* file_to_load, int show_flags) {
    return create_viewer(parent, from_wide(file_to_load), show_flags);
}

__declspec(dllexport) HWND __stdcall ListLoad(HWND parent, char* file_to_load, int show_flags) {
    return create_viewer(parent, from_ansi(file_to_load), show_flags);
}

__declspec(dllexport) int __stdcall ListLoadNextW(HWND, HWND list_window, wchar_t* file_to_load, int show_flags) {
    return load_next_file(list_window, from_wide(file_to_load), show_flags) ? kListerOk : kListerError;
}

__declspec(dllexport) int __stdcall ListLoadNext(HWND, HWND list_window, char* file_to_load, int show_flags) {
    return load_next_file(list_window, from_ansi(file_to_load), show_flags) ? kListerOk : kListerError;
}

__declspec(dllexport) void __stdcall ListCloseWindow(HWND list_window) { close_viewer(list_window); }

__declspec(dllexport) int __stdcall ListSendCommand(HWND list_window, int command, int) {
    Viewer* v = viewer_of(list_window);
    if (v == nullptr) return kListerOk;
    if (command == kCommandCopy)
        copy_selected(*v, true);
    else if (command == kCommandSelectAll)
        select_all_rows(*v);
    return kListerOk;
}

__declspec(dllexport) void __stdcall ListGetDetectString(char* detect_string, int max_length) {
    if (detect_string == nullptr || max_length <= 0) return;
    size_t room = static_cast<size_t>(max_length) - 1;
    size_t length = std::min(room, sizeof(kDetectString) - 1);
    std::memcpy(detect_string, kDetectString, length);
    detect_string[length] = '\0';
}

}  // extern "C"
