#include "plugin/viewer_window.h"

#include <commctrl.h>

#include <cwchar>
#include <memory>

#include "plugin/actions.h"
#include "plugin/compute.h"
#include "plugin/hashing_view.h"
#include "plugin/list_check_view.h"
#include "plugin/settings_dialog.h"
#include "plugin/ui_util.h"
#include "plugin/viewer_controls.h"
#include "plugin/viewer_drawing.h"
#include "plugin/viewer_ids.h"
#include "plugin/viewer_layout.h"
#include "plugin/views.h"

namespace qln_ui {

namespace {

constexpr wchar_t kViewerClass[] = L"QuillonViewer";

bool g_class_registered = false;

LRESULT CALLBACK viewer_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void register_viewer_class() {
    if (g_class_registered) return;
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSW wc{};
    wc.style = 0;
    wc.lpfnWndProc = viewer_proc;
    wc.hInstance = g_module;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kViewerClass;
    RegisterClassW(&wc);
    g_class_registered = true;
}

// Releases what a viewer holds once its worker has ended and its window is detached.
void free_viewer(Viewer* v) {
    release_controls(*v);
    delete v;
}

// Whether results computed with `before` still answer to `after`: only the text form or the font
// changed. Another choice of algorithms, HMAC or checksum files needs another computation.
bool same_computation(const qln::Settings& before, const qln::Settings& after) {
    const bool hmac_before = before.hmac_enabled && !before.hmac_key.empty();
    const bool hmac_after = after.hmac_enabled && !after.hmac_key.empty();
    return qln::enabled_algorithms(before) == qln::enabled_algorithms(after) && hmac_before == hmac_after &&
           (!hmac_after || before.hmac_key == after.hmac_key) && before.auto_check_file == after.auto_check_file;
}

void open_settings(Viewer& v) {
    const HWND window = v.hwnd;
    const bool confirmed = run_settings_dialog(window);
    // The host may have destroyed the viewer while the dialog ran.
    if (!confirmed || !viewer_alive(window, &v)) return;
    const qln::Settings before = v.settings;
    qln::load_settings(v.settings);
    apply_hash_font(v);
    layout_controls(v);
    const ViewKind view_before = v.view;
    if (before.verify_lists != v.settings.verify_lists) {
        choose_view(v);
        show_view(v);
    }
    if (v.view == view_before && same_computation(before, v.settings)) {
        // A change of display only: the results on show are rendered again, nothing is hashed.
        show_in_new_form(v);
    } else {
        start_compute(v);
    }
}

// A right click on the list: the row under the pointer joins the selection, then the menu.
void context_menu(Viewer& v) {
    const HWND list = shown_list(v);
    POINT screen{};
    GetCursorPos(&screen);
    POINT client = screen;
    ScreenToClient(list, &client);
    LVHITTESTINFO hit{};
    hit.pt = client;
    int index = static_cast<int>(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (index >= 0) {
        LVITEMW item{};
        item.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
        item.state = LVIS_FOCUSED | LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    menu_at(v, screen);
}

// The menu asked for from the keyboard (the Menu key, Shift+F10): below the focused row, or the
// first selected one, or at the list's corner.
void keyboard_context_menu(Viewer& v) {
    const HWND list = shown_list(v);
    int row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    if (row < 0) row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    POINT point{scale(4, v.dpi), scale(4, v.dpi)};
    if (row >= 0) {
        SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        RECT r{};
        r.left = LVIR_LABEL;
        if (SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)))
            point = {r.left + scale(4, v.dpi), r.bottom};
    }
    ClientToScreen(list, &point);
    menu_at(v, point);
}

// Ctrl+C (or Ctrl+Insert) and Ctrl+A in the list: the host's copy and select-all commands.
void list_key(Viewer& v, WORD key) {
    if ((GetKeyState(VK_CONTROL) & 0x8000) == 0 || (GetKeyState(VK_MENU) & 0x8000) != 0) return;
    if (key == 'C' || key == VK_INSERT) {
        copy_from_keys(v);
    } else if (key == 'A') {
        select_all_rows(v);
    }
}

LRESULT list_notify(Viewer& v, NMHDR* header) {
    switch (header->code) {
    case NM_CUSTOMDRAW: return draw_list_item(v, *reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    case NM_DBLCLK: copy_selected(v, true); return 0;
    case NM_RCLICK: context_menu(v); return 1;  // handled: the list sends no context-menu message of its own after it
    case LVN_KEYDOWN: list_key(v, reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey); return 0;
    default: return 0;
    }
}

LRESULT check_list_notify(Viewer& v, NMHDR* header) {
    switch (header->code) {
    case LVN_GETDISPINFOW: give_cell_text(v, *reinterpret_cast<NMLVDISPINFOW*>(header)); return 0;
    case NM_CUSTOMDRAW: return draw_check_item(v, *reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    case NM_RCLICK: context_menu(v); return 1;
    case LVN_KEYDOWN: list_key(v, reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey); return 0;
    case LVN_COLUMNCLICK:
        // A click on the Verdict column's header brings the failures to the top, or back to list order.
        if (reinterpret_cast<NMLISTVIEW*>(header)->iSubItem == kColumnVerdict) toggle_failures_first(v);
        return 0;
    default: return 0;
    }
}

// A control's command; false for one the window does not handle.
bool command(Viewer& v, WORD id, WORD code) {
    switch (id) {
    case kIdCompareEdit:
        if (code == EN_CHANGE) {
            compare_text_changed(v);
            update_verification(v);
        }
        return true;
    case kIdCopyAll: copy_everything(v); return true;
    case kIdExport:
        if (can_export(v)) export_hashes(v);
        return true;
    case kIdFailuresFirst:
        if (code == BN_CLICKED) fill_check_list(v);
        return true;
    case kIdModeButton: switch_view(v); return true;
    case kIdSettings: open_settings(v); return true;
    case kIdRecalc:
        if (v.running) {
            if (v.cancel_flag) v.cancel_flag->exchange(true);
        } else {
            start_compute(v);
        }
        return true;
    default: return false;
    }
}

LRESULT CALLBACK viewer_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Viewer* v = reinterpret_cast<Viewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_SIZE:
        if (v && v->list) layout_controls(*v);
        return 0;
    case WM_SETFOCUS:
        if (v && v->list) SetFocus(shown_list(*v));
        return 0;
    case WM_ERASEBKGND:
        if (!v) break;
        {
            RECT client{};
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wparam), &client, v->back_brush);
        }
        return 1;
    case WM_NOTIFY:
        if (!v) break;
        {
            auto* header = reinterpret_cast<NMHDR*>(lparam);
            if (header->hwndFrom == v->list) return list_notify(*v, header);
            if (header->hwndFrom == v->check_list) return check_list_notify(*v, header);
        }
        return 0;
    case WM_COMMAND:
        if (v && command(*v, LOWORD(wparam), HIWORD(wparam))) return 0;
        break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        if (!v) break;
        return colour_request(*v, message, reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_CONTEXTMENU:
        if (v && is_rows(*v, reinterpret_cast<HWND>(wparam))) {
            if (lparam == -1)
                keyboard_context_menu(*v);
            else
                context_menu(*v);
            return 0;
        }
        break;
    case WM_DRAWITEM:
        if (v && wparam == kIdCheckfileResult) {
            draw_checksum_lines(*v, *reinterpret_cast<DRAWITEMSTRUCT*>(lparam));
            return TRUE;
        }
        break;
    case WM_DPICHANGED:
    case WM_DPICHANGED_AFTERPARENT:
        // A top-level viewer is told its new DPI; a child (the usual case in a Lister window) is
        // told only that its parent's changed, and asks.
        if (v) {
            v->dpi = message == WM_DPICHANGED ? HIWORD(wparam) : query_window_dpi(window);
            apply_ui_fonts(*v);
            apply_hash_font(*v);
            layout_controls(*v);
        }
        return 0;
    case WM_HASH_PROGRESS:
        if (v) on_hash_progress(*v, static_cast<int32_t>(wparam), static_cast<uint64_t>(lparam));
        return 0;
    case WM_HASH_DONE: on_hash_done(v, static_cast<int32_t>(wparam), reinterpret_cast<WorkerResult*>(lparam)); return 0;
    case WM_LIST_NEWS:
        if (v) on_list_news(*v, static_cast<int32_t>(wparam));
        return 0;
    case WM_NCDESTROY:
        // The host destroyed the window without closing the viewer first: stop the worker and
        // release the record here rather than leave a thread posting to a dead window.
        if (v) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            stop_compute(*v);
            discard_pending_results(window);
            free_viewer(v);
        }
        break;
    default: break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

Viewer* viewer_of(HWND window) {
    if (window == nullptr || !IsWindow(window)) return nullptr;
    wchar_t cls[32] = {};
    // Another window's user data is not ours to interpret.
    if (GetClassNameW(window, cls, 32) == 0 || std::wcscmp(cls, kViewerClass) != 0) return nullptr;
    return reinterpret_cast<Viewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HWND create_viewer(HWND parent, const std::u16string& path, int show_flags) {
    register_viewer_class();
    auto viewer = std::make_unique<Viewer>();
    viewer->parent = parent;
    viewer->file_path = path;
    viewer->dark = (show_flags & kShowDarkMode) != 0;
    qln::load_settings(viewer->settings);

    RECT client{};
    GetClientRect(parent, &client);
    HWND window =
        CreateWindowExW(0, kViewerClass, L"Quillon", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                        client.right - client.left, client.bottom - client.top, parent, nullptr, g_module, nullptr);
    if (window == nullptr) return nullptr;
    Viewer& v = *viewer.release();
    v.hwnd = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&v));

    // Placed before they get any text: a static control draws its text at once, and a text drawn at
    // the creation size would be carried along by the first move.
    create_controls(v);
    choose_view(v);
    show_view(v);
    update_file_line(v);
    update_verification(v);
    update_buttons(v);
    offer_clipboard_value(v);
    if (v.settings.auto_compute)
        start_compute(v);
    else
        show_idle(v);
    return window;
}

bool load_next_file(HWND list_window, const std::u16string& path, int show_flags) {
    Viewer* v = viewer_of(list_window);
    if (v == nullptr) return false;
    v->file_path = path;
    // The host may switch between its light and dark scheme from one file to the next.
    const bool dark = (show_flags & kShowDarkMode) != 0;
    if (dark != v->dark) {
        v->dark = dark;
        apply_scheme(*v);
    }
    // Emptying the box refreshes the verdict lines through its change notification.
    SetWindowTextW(v->compare_edit, L"");
    stop_compute(*v);
    choose_view(*v);
    show_view(*v);
    update_file_line(*v);
    start_compute(*v);
    return true;
}

void close_viewer(HWND list_window) {
    Viewer* v = viewer_of(list_window);
    if (v == nullptr) {
        if (list_window != nullptr && IsWindow(list_window)) DestroyWindow(list_window);
        return;
    }
    stop_compute(*v);
    SetWindowLongPtrW(list_window, GWLP_USERDATA, 0);
    // The joined worker may have queued its completion; nobody else will free it.
    discard_pending_results(list_window);
    DestroyWindow(list_window);
    free_viewer(v);
}

}  // namespace qln_ui
