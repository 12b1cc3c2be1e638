#include "plugin/viewer_keys.h"

#include <commctrl.h>

#include <string_view>

#include "plugin/viewer_controls.h"
#include "plugin/viewer_drawing.h"

namespace qln_ui {

namespace {

ControlKind kind_of(const Viewer& v, HWND control) {
    const ControlRow* entry = row_of(v, control);
    return entry != nullptr ? entry->kind : ControlKind::label;
}

bool key_held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

bool is_navigation_key(WPARAM key) {
    switch (key) {
    // clang-format off
    case VK_TAB: case VK_RETURN: case VK_SPACE: case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
        return true;
    default:
        return false;
        // clang-format on
    }
}

// The keys that open the list's context menu from the keyboard: the Menu key and Shift+F10.
bool is_menu_key(WPARAM key) { return key == VK_APPS || (key == VK_F10 && key_held(VK_SHIFT)); }

// A function key typed in the compare box is no text: the host's commands (F2, F3, ...) keep working.
bool is_function_key(WPARAM key) { return key >= VK_F1 && key <= VK_F24 && !is_menu_key(key); }

void hand_escape_to_host(const Viewer& v) {
    HWND top = GetAncestor(v.hwnd, GA_ROOT);
    wchar_t cls[64] = {};
    if (top != nullptr && GetClassNameW(top, cls, 64) > 0 && std::wstring_view(cls) == L"TLister") {
        PostMessageW(top, WM_CLOSE, 0, 0);
    } else {
        PostMessageW(v.parent, WM_KEYDOWN, VK_ESCAPE, 0);
    }
}

// A key pressed: true when it is taken here (or handed to the host), false for the control's own
// processing.
bool take_key_down(Viewer& v, HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    const ControlKind kind = kind_of(v, control);
    if (wparam == VK_ESCAPE) {
        hand_escape_to_host(v);
        return true;
    }
    if (wparam == VK_TAB && !key_held(VK_CONTROL) && !key_held(VK_MENU)) {
        if (HWND next = GetNextDlgTabItem(v.hwnd, control, key_held(VK_SHIFT))) SetFocus(next);
        return true;
    }
    if (kind == ControlKind::rows && is_menu_key(wparam)) {
        SendMessageW(v.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control), MAKELPARAM(-1, -1));
        return true;
    }
    if (wparam == VK_RETURN && kind == ControlKind::button) {
        if (IsWindowEnabled(control))
            PostMessageW(v.hwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                         reinterpret_cast<LPARAM>(control));
        return true;
    }
    if (kind == ControlKind::edit && !is_function_key(wparam)) return false;
    if (key_held(VK_CONTROL) && (wparam == VK_INSERT || wparam == 'A' || wparam == 'C')) return false;
    if (kind == ControlKind::rows) {
        if (is_navigation_key(wparam)) return false;
    } else if (wparam == VK_SPACE) {
        return false;
    }
    PostMessageW(v.parent, message, wparam, lparam);
    return true;
}

// A key released: as take_key_down.
bool take_key_up(Viewer& v, HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    const ControlKind kind = kind_of(v, control);
    // Nothing may open a second menu, or hand the host half of a key press it never saw.
    if (kind == ControlKind::rows && (wparam == VK_APPS || wparam == VK_F10)) return true;
    if ((kind == ControlKind::edit && !is_function_key(wparam)) || wparam == VK_ESCAPE || is_navigation_key(wparam))
        return false;
    PostMessageW(v.parent, message, wparam, lparam);
    return true;
}

// A character typed: only the compare box takes text, and a list Ctrl+C.
bool swallow_char(const Viewer& v, HWND control, WPARAM wparam) {
    if (wparam == 27 || wparam == L'\t') return true;
    const ControlKind kind = kind_of(v, control);
    if (kind == ControlKind::edit) return false;
    if (kind == ControlKind::rows && wparam == 3) return false;
    return true;
}

LRESULT CALLBACK control_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
    Viewer& v = *reinterpret_cast<Viewer*>(data);
    switch (message) {
    case WM_NCDESTROY:
        RemoveWindowSubclass(control, control_proc, 1);
        return DefSubclassProc(control, message, wparam, lparam);
    case WM_NOTIFY:
        if (kind_of(v, control) == ControlKind::rows && v.dark) {
            auto* header = reinterpret_cast<NMHDR*>(lparam);
            if (header->code == NM_CUSTOMDRAW && header->hwndFrom == ListView_GetHeader(control))
                return draw_dark_header(v, header->hwndFrom, *reinterpret_cast<NMCUSTOMDRAW*>(lparam));
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (take_key_down(v, control, message, wparam, lparam)) return 0;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (take_key_up(v, control, message, wparam, lparam)) return 0;
        break;
    case WM_CHAR:
        if (swallow_char(v, control, wparam)) return 0;
        break;
    default: break;
    }
    return DefSubclassProc(control, message, wparam, lparam);
}

}  // namespace

void route_control_keys(Viewer& v, HWND control) {
    SetWindowSubclass(control, control_proc, 1, reinterpret_cast<DWORD_PTR>(&v));
}

}  // namespace qln_ui
