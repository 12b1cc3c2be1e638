#include "plugin/viewer_controls.h"

#include <uxtheme.h>

#include <algorithm>
#include <cwchar>

#include "plugin/ui_util.h"

namespace qln_ui {

namespace {

constexpr COLORREF kDarkBack = RGB(0x20, 0x20, 0x20);
constexpr COLORREF kDarkText = RGB(0xEB, 0xEB, 0xEB);

// Colours of the verdict lines and highlighted rows, light and dark.
struct Palette {
    COLORREF verdict_ok;
    COLORREF verdict_bad;
    COLORREF match_back;
    COLORREF match_text;
    COLORREF mismatch_back;
    COLORREF mismatch_text;
};
constexpr Palette kLight{0x287800, 0x1414BE, 0xCEEFC6, 0x144600, 0xCDCDFF, 0x000078};
constexpr Palette kDark{0x82DC6E, 0x8282FF, 0x286018, 0xFFFFFF, 0x24246E, 0xFFFFFF};

const Palette& palette(const Viewer& v) { return v.dark ? kDark : kLight; }

// Shared by every viewer of the process; replaced whenever a compare box asks for its colours.
HBRUSH g_compare_brush = nullptr;

HWND make_control(Viewer& v, int id, const wchar_t* cls, DWORD ex_style, DWORD style, const wchar_t* text) {
    return CreateWindowExW(ex_style, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, v.hwnd,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_module, nullptr);
}

void set_font(HWND control, HFONT font) { SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }

bool is_navigation_key(WPARAM key) {
    switch (key) {
    case VK_TAB: case VK_RETURN: case VK_SPACE: case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
        return true;
    default:
        return false;
    }
}

void hand_escape_to_host(const Viewer& v) {
    HWND top = GetAncestor(v.hwnd, GA_ROOT);
    wchar_t cls[64] = {};
    if (top != nullptr && GetClassNameW(top, cls, 64) > 0 && std::wstring_view(cls) == L"TLister") {
        PostMessageW(top, WM_CLOSE, 0, 0);
    } else {
        PostMessageW(v.parent, WM_KEYDOWN, VK_ESCAPE, 0);
    }
}

// Hands the keys the viewer does not use back to the host, so that the Lister window's own keys keep
// working while a control has the focus.
LRESULT CALLBACK control_key_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                  DWORD_PTR data) {
    Viewer& v = *reinterpret_cast<Viewer*>(data);
    switch (message) {
    case WM_NCDESTROY:
        RemoveWindowSubclass(control, control_key_proc, 1);
        return DefSubclassProc(control, message, wparam, lparam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (wparam == VK_ESCAPE) {
            hand_escape_to_host(v);
            return 0;
        }
        if (control == v.compare_edit) break;
        if ((GetKeyState(VK_CONTROL) & 0x8000) && (wparam == VK_INSERT || wparam == 'A' || wparam == 'C')) break;
        if (control == v.list) {
            if (is_navigation_key(wparam)) break;
        } else if (wparam == VK_TAB || wparam == VK_RETURN || wparam == VK_SPACE) {
            break;
        }
        PostMessageW(v.parent, message, wparam, lparam);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (control == v.compare_edit || wparam == VK_ESCAPE || is_navigation_key(wparam)) break;
        PostMessageW(v.parent, message, wparam, lparam);
        return 0;
    case WM_CHAR:
        if (wparam == 27) return 0;
        if (control == v.compare_edit) break;
        if (control == v.list && wparam == 3) break;
        return 0;
    default:
        break;
    }
    return DefSubclassProc(control, message, wparam, lparam);
}

}  // namespace

LRESULT colour_request(Viewer& v, UINT message, HDC dc, HWND control) {
    if (message == WM_CTLCOLOREDIT) {
        if (control == v.compare_edit) {
            SetTextColor(dc, v.text_color);
            SetBkColor(dc, v.back_color);
            if (g_compare_brush) DeleteObject(g_compare_brush);
            g_compare_brush = CreateSolidBrush(v.back_color);
            return reinterpret_cast<LRESULT>(g_compare_brush);
        }
        return DefWindowProcW(v.hwnd, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    }
    COLORREF text = v.dark ? kDarkText : GetSysColor(COLOR_BTNTEXT);
    const Palette& p = palette(v);
    const qln::Verdict state = control == v.compare_result     ? v.compare_state
                               : control == v.checkfile_result ? v.checkfile_state
                                                               : qln::Verdict::none;
    if (state == qln::Verdict::match) text = p.verdict_ok;
    if (state == qln::Verdict::mismatch) text = p.verdict_bad;
    SetTextColor(dc, text);
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(v.back_brush);
}

LRESULT draw_list_item(const Viewer& v, NMLVCUSTOMDRAW& draw) {
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    size_t index = static_cast<size_t>(draw.nmcd.dwItemSpec);
    if (index < v.rows.size()) {
        const std::string& id = v.rows[index].id;
        const Palette& p = palette(v);
        if (v.match_ids.count(id)) {
            draw.clrTextBk = p.match_back;
            draw.clrText = p.match_text;
        } else if (v.mismatch_ids.count(id)) {
            draw.clrTextBk = p.mismatch_back;
            draw.clrText = p.mismatch_text;
        }
    }
    return CDRF_NEWFONT;
}

void create_controls(Viewer& v) {
    v.dpi = query_window_dpi(v.hwnd);
    v.ui_font = create_message_font(v.dpi);
    LOGFONTW bold{};
    GetObjectW(v.ui_font, sizeof(bold), &bold);
    bold.lfWeight = 600;
    v.ui_bold_font = CreateFontIndirectW(&bold);

    v.title_label = make_control(v, kIdTitle, L"STATIC", 0, SS_NOPREFIX | SS_ENDELLIPSIS, L"");
    v.compare_label = make_control(v, kIdCompareLabel, L"STATIC", 0, 0, L"Compare with:");
    v.compare_edit = make_control(v, kIdCompareEdit, L"EDIT", WS_EX_CLIENTEDGE, WS_TABSTOP | ES_AUTOHSCROLL, L"");
    v.compare_result = make_control(v, kIdCompareResult, L"STATIC", 0, SS_NOPREFIX | SS_ENDELLIPSIS, L"");
    v.checkfile_result = make_control(v, kIdCheckfileResult, L"STATIC", 0, SS_NOPREFIX | SS_ENDELLIPSIS, L"");
    v.list = make_control(v, kIdList, WC_LISTVIEWW, WS_EX_CLIENTEDGE, WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS,
                          nullptr);
    v.progress = make_control(v, kIdProgress, PROGRESS_CLASSW, 0, PBS_SMOOTH, nullptr);
    v.status_label = make_control(v, kIdStatus, L"STATIC", 0, SS_NOPREFIX | SS_ENDELLIPSIS, L"");
    v.copy_all_button = make_control(v, kIdCopyAll, L"BUTTON", 0, WS_TABSTOP | BS_PUSHBUTTON, L"Copy all");
    v.export_button = make_control(v, kIdExport, L"BUTTON", 0, WS_TABSTOP | BS_PUSHBUTTON, L"Export...");
    v.settings_button = make_control(v, kIdSettings, L"BUTTON", 0, WS_TABSTOP | BS_PUSHBUTTON, L"Settings...");
    v.recalc_button = make_control(v, kIdRecalc, L"BUTTON", 0, WS_TABSTOP | BS_PUSHBUTTON, L"Recalculate");

    const HWND controls[] = {v.title_label, v.compare_label, v.compare_edit, v.compare_result,
                             v.checkfile_result, v.list, v.progress, v.status_label,
                             v.copy_all_button, v.export_button, v.settings_button, v.recalc_button};
    for (HWND c : controls) set_font(c, v.ui_font);
    for (HWND c : {v.title_label, v.compare_result, v.checkfile_result}) set_font(c, v.ui_bold_font);

    SendMessageW(v.compare_edit, EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(L"Paste the expected hash here (hex or Base64)"));
    DWORD ex = LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | LVS_EX_DOUBLEBUFFER;
    SendMessageW(v.list, LVM_SETEXTENDEDLISTVIEWSTYLE, ex, ex);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<wchar_t*>(L"Algorithm");
    column.cx = 150;
    column.iSubItem = 0;
    SendMessageW(v.list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    column.pszText = const_cast<wchar_t*>(L"Hash");
    column.cx = 400;
    column.iSubItem = 1;
    SendMessageW(v.list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
    SendMessageW(v.progress, PBM_SETRANGE32, 0, 1000);

    for (HWND c : controls) SetWindowSubclass(c, control_key_proc, 1, reinterpret_cast<DWORD_PTR>(&v));

    if (v.dark) {
        for (HWND c : {v.list, v.copy_all_button, v.export_button, v.settings_button, v.recalc_button, v.progress})
            SetWindowTheme(c, L"DarkMode_Explorer", nullptr);
        SetWindowTheme(v.compare_edit, L"DarkMode_CFD", nullptr);
    }

    apply_hash_font(v);

    v.back_color = v.dark ? kDarkBack : GetSysColor(COLOR_WINDOW);
    v.text_color = v.dark ? kDarkText : GetSysColor(COLOR_WINDOWTEXT);
    if (v.back_brush) DeleteObject(v.back_brush);
    v.back_brush = CreateSolidBrush(v.dark ? kDarkBack : GetSysColor(COLOR_BTNFACE));
    SendMessageW(v.list, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(v.back_color));
    SendMessageW(v.list, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(v.back_color));
    SendMessageW(v.list, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(v.text_color));
}

void apply_hash_font(Viewer& v) {
    HFONT font = create_hash_font(v.settings, v.dpi);
    set_font(v.list, font);
    set_font(v.compare_edit, font);
    if (v.hash_font) DeleteObject(v.hash_font);
    v.hash_font = font;
}

void layout_controls(Viewer& v) {
    RECT client{};
    GetClientRect(v.hwnd, &client);
    const int W = client.right - client.left;
    const int H = client.bottom - client.top;
    const int m = scale(8, v.dpi), lh = scale(22, v.dpi), bh = scale(26, v.dpi);
    const int bw = scale(92, v.dpi), lw = scale(104, v.dpi), eh = scale(26, v.dpi);
    const int cw = W - 2 * m, g = m / 2;
    const bool checkfile_shown = !v.checksum_entries.empty();

    const int y1 = m + lh + g;
    const int y3 = m + 2 * g + 2 * lh + eh;
    const int yl = checkfile_shown ? y3 + lh + g : y3 + g;
    const int hl = std::max(H - 2 * m - yl - bh, 40);
    const int yb = yl + hl + m;
    const int wp = std::max(W - 2 * m - 4 * bw - 4 * g, scale(60, v.dpi));

    MoveWindow(v.title_label, m, m, cw, lh, TRUE);
    MoveWindow(v.compare_label, m, y1 + scale(4, v.dpi), lw, lh, TRUE);
    MoveWindow(v.compare_edit, m + lw, y1, cw - lw, eh, TRUE);
    MoveWindow(v.compare_result, m, m + lh + 2 * g + eh, cw, lh, TRUE);
    MoveWindow(v.checkfile_result, m, y3, cw, lh, TRUE);
    ShowWindow(v.checkfile_result, checkfile_shown ? SW_SHOW : SW_HIDE);
    MoveWindow(v.list, m, yl, cw, hl, TRUE);
    MoveWindow(v.recalc_button, W - m - bw, yb, bw, bh, TRUE);
    MoveWindow(v.settings_button, W - m - 2 * bw - g, yb, bw, bh, TRUE);
    MoveWindow(v.export_button, W - m - 3 * bw - 2 * g, yb, bw, bh, TRUE);
    MoveWindow(v.copy_all_button, W - m - 4 * bw - 3 * g, yb, bw, bh, TRUE);
    MoveWindow(v.progress, m, yb, wp, scale(8, v.dpi), TRUE);
    MoveWindow(v.status_label, m, yb + scale(8, v.dpi) + scale(2, v.dpi), wp, bh - scale(8, v.dpi), TRUE);
    fit_columns(v);
}

void fit_columns(Viewer& v) {
    SendMessageW(v.list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
    int first = static_cast<int>(SendMessageW(v.list, LVM_GETCOLUMNWIDTH, 0, 0)) + scale(12, v.dpi);
    SendMessageW(v.list, LVM_SETCOLUMNWIDTH, 0, first);
    SendMessageW(v.list, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE);
    int minimum = static_cast<int>(SendMessageW(v.list, LVM_GETCOLUMNWIDTH, 1, 0)) + scale(8, v.dpi);
    RECT client{};
    GetClientRect(v.list, &client);
    int width = std::max(static_cast<int>(client.right - client.left) - first, minimum);
    width = std::max(width, scale(100, v.dpi));
    SendMessageW(v.list, LVM_SETCOLUMNWIDTH, 1, width);
}

void update_file_line(Viewer& v) {
    std::wstring path = to_wide(v.file_path);
    std::wstring line = base_name(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    std::wstring date;
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        v.file_size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        FILETIME local{};
        SYSTEMTIME t{};
        if (FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &t)) {
            wchar_t text[32];
            std::swprintf(text, 32, L"%04d-%02d-%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
            date = text;
        }
    }
    line += L"   -   " + utf8_to_wide(format_size(v.file_size)) + L" (" + std::to_wstring(v.file_size) + L" bytes)";
    if (!date.empty()) line += L"   -   " + date;
    SetWindowTextW(v.title_label, line.c_str());
}

void fill_list(Viewer& v) {
    SendMessageW(v.list, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < v.rows.size(); ++i) {
        const ListRow& row = v.rows[i];
        std::wstring name = utf8_to_wide(row.display_name);
        if (v.verify_only_ids.count(row.id)) name += L" *";
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = name.data();
        item.lParam = static_cast<LPARAM>(i);
        int index = static_cast<int>(SendMessageW(v.list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        std::wstring hash = row_hash_text(v, row);
        LVITEMW sub{};
        sub.iSubItem = 1;
        sub.pszText = hash.data();
        SendMessageW(v.list, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sub));
    }
    fit_columns(v);
}

void update_buttons(Viewer& v) {
    SetWindowTextW(v.recalc_button, v.running ? L"Cancel" : L"Recalculate");
    EnableWindow(v.copy_all_button, v.has_results);
    EnableWindow(v.export_button, v.has_results);
}

void release_controls(Viewer& v) {
    if (v.hash_font) DeleteObject(v.hash_font);
    if (v.ui_font) DeleteObject(v.ui_font);
    if (v.ui_bold_font) DeleteObject(v.ui_bold_font);
    if (v.back_brush) DeleteObject(v.back_brush);
    v.hash_font = v.ui_font = v.ui_bold_font = nullptr;
    v.back_brush = nullptr;
}

}  // namespace qln_ui
