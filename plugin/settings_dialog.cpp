// The dialog is built from plain controls without a template and runs its own message loop; the
// settings are written to the INI file only on OK.
#include "plugin/settings_dialog.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "plugin/ui_util.h"
#include "services/settings.h"

namespace qln_ui {

namespace {

enum DialogId : int {
    kIdFontLabel = 300,
    kIdChooseFont = 301,
    kIdUppercase = 302,
    kIdBase64 = 303,
    kIdAutoCompute = 304,
    kIdAutoCheck = 305,
    kIdHmac = 306,
    kIdKey = 307,
    kIdAlgorithms = 308,
    kIdSelectAll = 309,
    kIdSelectNone = 310,
    kIdDefaults = 311,
    kIdVerifyLists = 312,
};

struct SettingsDialog {
    HWND hwnd = nullptr;
    qln::Settings settings;
    int32_t dpi = 96;
    HFONT ui_font = nullptr;
    HFONT preview_font = nullptr;
    bool done = false;
    bool ok = false;
    bool destroyed = false;      // by someone else than the dialog's own end
    int preview_extra = 0;       // pixels the font line grew by for a large preview font
    RECT work{};                 // the work area of the owner's monitor
    std::vector<HWND> controls;  // in the order of kControls
    HWND font_label = nullptr;
    HWND uppercase_check = nullptr;
    HWND base64_check = nullptr;
    HWND autocompute_check = nullptr;
    HWND autocheck_check = nullptr;
    HWND verify_lists_check = nullptr;
    HWND hmac_check = nullptr;
    HWND key_edit = nullptr;
    HWND algorithm_list = nullptr;
};

bool g_dialog_class_registered = false;

struct ControlRow {
    int id;
    const wchar_t* cls;
    const wchar_t* text;
    DWORD style;
    DWORD ex_style;
    int x, y, width, height;
};

constexpr DWORD kCheck = WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kPush = WS_TABSTOP | BS_PUSHBUTTON;
const ControlRow kControls[] = {
    {0, L"BUTTON", L"Font", BS_GROUPBOX, 0, 8, 6, 544, 58},
    {kIdFontLabel, L"STATIC", L"", SS_NOPREFIX | SS_ENDELLIPSIS, 0, 20, 28, 400, 26},
    {kIdChooseFont, L"BUTTON", L"Choose font...", kPush, 0, 432, 24, 108, 26},
    {0, L"BUTTON", L"Display", BS_GROUPBOX, 0, 8, 70, 544, 146},
    {kIdUppercase, L"BUTTON", L"Upper-case hexadecimal", kCheck, 0, 20, 90, 520, 20},
    {kIdBase64, L"BUTTON", L"Show hashes as Base64 instead of hexadecimal", kCheck, 0, 20, 112, 520, 20},
    {kIdAutoCompute, L"BUTTON", L"Calculate automatically when the plugin is shown", kCheck, 0, 20, 134, 520, 20},
    {kIdAutoCheck, L"BUTTON", L"Verify against a checksum file next to the file (.md5, .sha256, .sfv, SHA256SUMS...)",
     kCheck, 0, 20, 156, 520, 20},
    {kIdVerifyLists, L"BUTTON", L"Check the files a checksum list names when it is shown", kCheck, 0, 20, 178, 520, 20},
    {0, L"BUTTON", L"HMAC", BS_GROUPBOX, 0, 8, 222, 544, 62},
    {kIdHmac, L"BUTTON", L"Also calculate HMAC with this key (for algorithms that support it):", kCheck, 0, 20, 240,
     520, 20},
    {kIdKey, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, WS_EX_CLIENTEDGE, 36, 258, 504, 22},
    {0, L"BUTTON", L"Algorithms to calculate (untick the ones you do not need)", BS_GROUPBOX, 0, 8, 290, 544, 276},
    {kIdAlgorithms, WC_LISTVIEWW, nullptr,
     WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE, 20, 310, 420,
     244},
    {kIdSelectAll, L"BUTTON", L"Select all", kPush, 0, 452, 310, 88, 26},
    {kIdSelectNone, L"BUTTON", L"Select none", kPush, 0, 452, 342, 88, 26},
    {kIdDefaults, L"BUTTON", L"Defaults", kPush, 0, 452, 374, 88, 26},
    {IDOK, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 372, 574, 88, 28},
    {IDCANCEL, L"BUTTON", L"Cancel", kPush, 0, 466, 574, 88, 28},
};

constexpr int kClientWidth = 560;
constexpr int kClientHeight = 612;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME;

int check_state(HWND control) { return SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void set_check(HWND control, bool on) { SendMessageW(control, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

void tick_item(HWND list, int index, bool on) {
    LVITEMW item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

bool item_ticked(HWND list, int index) {
    UINT state =
        static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_STATEIMAGEMASK));
    return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void fill_algorithm_checklist(SettingsDialog& d) {
    HWND list = d.algorithm_list;
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    SendMessageW(list, LVM_REMOVEALLGROUPS, 0, 0);
    SendMessageW(list, LVM_ENABLEGROUPVIEW, TRUE, 0);
    const std::vector<qln::AlgorithmInfo>& catalogue = qln::algorithm_catalogue();
    std::map<std::string, int> group_ids;
    for (const qln::AlgorithmInfo& info : catalogue) {
        if (group_ids.count(info.group)) continue;
        int id = static_cast<int>(group_ids.size());
        group_ids[info.group] = id;
        std::wstring header = utf8_to_wide(info.group);
        LVGROUP group{};
        group.cbSize = sizeof(group);
        group.mask = LVGF_HEADER | LVGF_GROUPID;
        group.pszHeader = header.data();
        group.iGroupId = id;
        SendMessageW(list, LVM_INSERTGROUP, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&group));
    }
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const qln::AlgorithmInfo& info = catalogue[i];
        std::wstring text = utf8_to_wide(info.display_name);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_GROUPID;
        item.iItem = static_cast<int>(i);
        item.pszText = text.data();
        item.lParam = reinterpret_cast<LPARAM>(&info);
        item.iGroupId = group_ids[info.group];
        int index = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        tick_item(list, index, qln::is_algorithm_enabled(d.settings, info));
    }
}

// Places the controls of kControls at the dialog's DPI. The font line is as high as its preview
// font needs; what it grows by moves everything below it down and makes the dialog taller, within
// the monitor's work area.
void place_controls(SettingsDialog& d) {
    const int font_row_y = 28;
    const int extra = d.preview_extra;
    for (size_t i = 0; i < std::size(kControls) && i < d.controls.size(); ++i) {
        const ControlRow& row = kControls[i];
        int y = scale(row.y, d.dpi), height = scale(row.height, d.dpi);
        if (row.y > font_row_y)
            y += extra;  // below the font line
        else if (row.id == kIdFontLabel || (row.id == 0 && row.y < font_row_y))
            height += extra;  // it, its group
        else if (row.id == kIdChooseFont)
            y += extra / 2;
        SetWindowPos(d.controls[i], nullptr, scale(row.x, d.dpi), y, scale(row.width, d.dpi), height,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    }
    RECT frame{0, 0, scale(kClientWidth, d.dpi), scale(kClientHeight, d.dpi) + extra};
    AdjustWindowRectEx(&frame, kDialogStyle, FALSE, kDialogExStyle);
    RECT now{};
    GetWindowRect(d.hwnd, &now);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const int y = std::max<int>(d.work.top, std::min<int>(now.top, d.work.bottom - height));
    SetWindowPos(d.hwnd, nullptr, now.left, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// How much taller than its listed height the font line must be to show `font` unclipped, limited
// so that the dialog still fits the work area.
int preview_growth(const SettingsDialog& d, HFONT font) {
    HDC dc = GetDC(d.hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(d.hwnd, dc);
    const int needed = metrics.tmHeight + scale(4, d.dpi) - scale(26, d.dpi);
    RECT frame{0, 0, scale(kClientWidth, d.dpi), scale(kClientHeight, d.dpi)};
    AdjustWindowRectEx(&frame, kDialogStyle, FALSE, kDialogExStyle);
    const int room = (d.work.bottom - d.work.top) - (frame.bottom - frame.top);
    return std::max(0, std::min(needed, room));
}

void update_font_description(SettingsDialog& d) {
    const qln::Settings& s = d.settings;
    std::wstring text = to_wide(s.font_face) + L", " + std::to_wstring(s.font_size) + L" pt";
    if (s.font_weight >= 600) text += L", bold";
    if (s.font_italic) text += L", italic";
    text += L"  -  0123456789abcdef";
    SetWindowTextW(d.font_label, text.c_str());
    HFONT font = create_hash_font(s, d.dpi);
    SendMessageW(d.font_label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (d.preview_font) DeleteObject(d.preview_font);
    d.preview_font = font;
    const int extra = preview_growth(d, font);
    if (extra != d.preview_extra) {
        d.preview_extra = extra;
        place_controls(d);
    }
}

void choose_font(SettingsDialog& d) {
    qln::Settings& s = d.settings;
    HDC screen = GetDC(nullptr);
    int screen_dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    LOGFONTW font{};
    font.lfHeight = -MulDiv(s.font_size, screen_dpi, 72);
    font.lfWeight = s.font_weight;
    font.lfItalic = s.font_italic;
    font.lfCharSet = DEFAULT_CHARSET;
    std::wstring face = to_wide(s.font_face).substr(0, 31);
    face.copy(font.lfFaceName, face.size());
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof(cf);
    cf.hwndOwner = d.hwnd;
    cf.lpLogFont = &font;
    cf.Flags = CF_INITTOLOGFONTSTRUCT | CF_SCREENFONTS | CF_NOVERTFONTS | CF_FORCEFONTEXIST;
    if (!ChooseFontW(&cf)) return;
    s.font_face = to_u16(font.lfFaceName);
    s.font_size = std::max(cf.iPointSize / 10, 4);
    s.font_weight = font.lfWeight;
    s.font_italic = font.lfItalic ? 1 : 0;
    update_font_description(d);
}

void read_controls(SettingsDialog& d) {
    qln::Settings& s = d.settings;
    s.uppercase = static_cast<uint8_t>(check_state(d.uppercase_check));
    qln::set_hash_form(s, check_state(d.base64_check) ? qln::HashForm::base64 : qln::HashForm::hexadecimal);
    s.auto_compute = static_cast<uint8_t>(check_state(d.autocompute_check));
    s.auto_check_file = static_cast<uint8_t>(check_state(d.autocheck_check));
    s.verify_lists = static_cast<uint8_t>(check_state(d.verify_lists_check));
    s.hmac_enabled = static_cast<uint8_t>(check_state(d.hmac_check));
    s.hmac_key = to_u16(window_text(d.key_edit));
    int count = static_cast<int>(SendMessageW(d.algorithm_list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        SendMessageW(d.algorithm_list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        const auto* info = reinterpret_cast<const qln::AlgorithmInfo*>(item.lParam);
        if (info) s.algorithm_flags[info->id] = item_ticked(d.algorithm_list, i);
    }
}

void tick_all(SettingsDialog& d, bool on) {
    int count = static_cast<int>(SendMessageW(d.algorithm_list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) tick_item(d.algorithm_list, i, on);
}

void create_dialog_controls(SettingsDialog& d) {
    d.dpi = query_window_dpi(d.hwnd);
    d.ui_font = create_message_font(d.dpi);
    for (const ControlRow& row : kControls) {
        HWND control =
            CreateWindowExW(row.ex_style, row.cls, row.text, WS_CHILD | WS_VISIBLE | row.style, scale(row.x, d.dpi),
                            scale(row.y, d.dpi), scale(row.width, d.dpi), scale(row.height, d.dpi), d.hwnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), g_module, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(d.ui_font), TRUE);
        d.controls.push_back(control);
        switch (row.id) {
        case kIdFontLabel: d.font_label = control; break;
        case kIdUppercase: d.uppercase_check = control; break;
        case kIdBase64: d.base64_check = control; break;
        case kIdAutoCompute: d.autocompute_check = control; break;
        case kIdAutoCheck: d.autocheck_check = control; break;
        case kIdVerifyLists: d.verify_lists_check = control; break;
        case kIdHmac: d.hmac_check = control; break;
        case kIdKey: d.key_edit = control; break;
        case kIdAlgorithms: d.algorithm_list = control; break;
        default: break;
        }
    }
    DWORD ex = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER;
    SendMessageW(d.algorithm_list, LVM_SETEXTENDEDLISTVIEWSTYLE, ex, ex);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = scale(380, d.dpi);
    SendMessageW(d.algorithm_list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    SendMessageW(d.algorithm_list, LVM_ENABLEGROUPVIEW, TRUE, 0);

    const qln::Settings& st = d.settings;
    set_check(d.uppercase_check, st.uppercase);
    set_check(d.base64_check, qln::hash_form_of(st) == qln::HashForm::base64);
    set_check(d.autocompute_check, st.auto_compute);
    set_check(d.autocheck_check, st.auto_check_file);
    set_check(d.verify_lists_check, st.verify_lists);
    set_check(d.hmac_check, st.hmac_enabled);
    SetWindowTextW(d.key_edit, to_wide(st.hmac_key).c_str());
    fill_algorithm_checklist(d);
    update_font_description(d);
}

LRESULT CALLBACK settings_dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* d = reinterpret_cast<SettingsDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_CLOSE) {
        if (d) d->done = true;
        return 0;
    }
    if (message == WM_DESTROY && d) {
        // Destroyed from outside (its owner went, or the host destroyed it): the loop ends, and
        // everything after it knows the window is gone.
        d->done = true;
        d->destroyed = true;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
    if (d && message == WM_COMMAND) {
        switch (LOWORD(wparam)) {
        case IDOK:
            read_controls(*d);
            d->done = true;
            d->ok = true;
            return 0;
        case IDCANCEL: d->done = true; return 0;
        case kIdChooseFont: choose_font(*d); return 0;
        case kIdSelectAll: tick_all(*d, true); return 0;
        case kIdSelectNone: tick_all(*d, false); return 0;
        case kIdDefaults:
            d->settings.algorithm_flags.clear();
            fill_algorithm_checklist(*d);
            return 0;
        default: break;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void register_dialog_class() {
    if (g_dialog_class_registered) return;
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSW wc{};
    wc.lpfnWndProc = settings_dialog_proc;
    wc.hInstance = g_module;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = L"QuillonSettings";
    RegisterClassW(&wc);
    g_dialog_class_registered = true;
}

}  // namespace

bool run_settings_dialog(HWND owner) {
    register_dialog_class();
    SettingsDialog d;
    qln::load_settings(d.settings);

    const int dpi = query_window_dpi(owner);
    RECT frame{0, 0, scale(kClientWidth, dpi), scale(kClientHeight, dpi)};
    AdjustWindowRectEx(&frame, kDialogStyle, FALSE, kDialogExStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT owner_rect{};
    GetWindowRect(owner, &owner_rect);
    int x = owner_rect.left + (owner_rect.right - owner_rect.left - width) / 2;
    int y = owner_rect.top + (owner_rect.bottom - owner_rect.top - height) / 2;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        d.work = work;
        x = std::max<int>(work.left, std::min<int>(x, work.right - width));
        y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
    } else {
        d.work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }

    HWND top = GetAncestor(owner, GA_ROOT);
    d.hwnd = CreateWindowExW(kDialogExStyle, L"QuillonSettings", L"Quillon - Settings", kDialogStyle, x, y, width,
                             height, top, nullptr, g_module, nullptr);
    if (d.hwnd == nullptr) return false;
    SetWindowLongPtrW(d.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&d));
    create_dialog_controls(d);

    EnableWindow(top, FALSE);
    ShowWindow(d.hwnd, SW_SHOW);
    SetForegroundWindow(d.hwnd);
    // The keyboard starts at the first control, as in any dialog.
    for (HWND c = GetWindow(d.hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if ((GetWindowLongPtrW(c, GWL_STYLE) & WS_TABSTOP) && IsWindowEnabled(c) && IsWindowVisible(c)) {
            SetFocus(c);
            break;
        }
    }

    while (!d.done) {
        MSG msg;
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            if (!d.done) PostQuitMessage(0);
            break;
        }
        if (IsDialogMessageW(d.hwnd, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    // The owner is enabled before the dialog goes, so that the system activates it and not another
    // program; either may have been destroyed meanwhile.
    if (IsWindow(top)) EnableWindow(top, TRUE);
    if (!d.destroyed) {
        SetWindowLongPtrW(d.hwnd, GWLP_USERDATA, 0);
        DestroyWindow(d.hwnd);
    }
    if (IsWindow(top)) SetForegroundWindow(top);
    if (d.ui_font) DeleteObject(d.ui_font);
    if (d.preview_font) DeleteObject(d.preview_font);

    if (!d.ok) return false;
    qln::save_settings(d.settings);
    return true;
}

}  // namespace qln_ui
