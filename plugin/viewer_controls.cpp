#include "plugin/viewer_controls.h"

#include <uxtheme.h>

#include <algorithm>
#include <cwchar>
#include <initializer_list>
#include <iterator>

#include "plugin/ui_util.h"
#include "plugin/viewer_ids.h"

namespace qln_ui {

namespace {

const Palette& palette(const Viewer& v) { return v.dark ? kDark : kLight; }

COLORREF static_text_colour(const Viewer& v) { return v.dark ? kDarkText : GetSysColor(COLOR_BTNTEXT); }

COLORREF verdict_colour(const Viewer& v, qln::Verdict verdict) {
    switch (verdict) {
    case qln::Verdict::match: return palette(v).verdict_ok;
    case qln::Verdict::mismatch:
    case qln::Verdict::missing:
    case qln::Verdict::error: return palette(v).verdict_bad;
    case qln::Verdict::none: break;
    }
    return static_text_colour(v);
}

HWND make_control(Viewer& v, int id, const wchar_t* cls, DWORD ex_style, DWORD style, const wchar_t* text) {
    return CreateWindowExW(ex_style, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, v.hwnd,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_module, nullptr);
}

void set_font(HWND control, HFONT font) { SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }

void replace_brush(HBRUSH& brush, COLORREF colour) {
    if (brush) DeleteObject(brush);
    brush = CreateSolidBrush(colour);
}

struct TextSize {
    int width;
    int height;
};

// The height of a line of text in a font, and the width of a text in it, measured in one screen
// device context taken once for all the measurements of a layout.
class TextMeter {
public:
    TextMeter() : dc_(GetDC(nullptr)) {}
    ~TextMeter() { ReleaseDC(nullptr, dc_); }
    TextMeter(const TextMeter&) = delete;
    TextMeter& operator=(const TextMeter&) = delete;

    TextSize operator()(HFONT font, const std::wstring& text) const {
        HGDIOBJ old = SelectObject(dc_, font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc_, &metrics);
        TextSize size{0, static_cast<int>(metrics.tmHeight)};
        SIZE extent{};
        if (!text.empty() && GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &extent))
            size.width = static_cast<int>(extent.cx);
        SelectObject(dc_, old);
        return size;
    }

private:
    HDC dc_;
};

// A control's place in the viewer's client area.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Hands out the rows of a column from its top down: each row starts where the one above it, and
// the space after that, ends.
class RowStack {
public:
    RowStack(int left, int top, int width) : left_(left), next_top_(top), width_(width) {}
    Box row(int height) { return row(height, width_); }
    Box row(int height, int width) {
        const Box box{left_, next_top_, width, height};
        next_top_ += height;
        return box;
    }
    void space(int height) { next_top_ += height; }
    int next_top() const { return next_top_; }

private:
    int left_;
    int next_top_;
    int width_;
};

// The left `width` of a row, as a column of its own; the row keeps the rest.
Box cut_left(Box& row, int width) {
    const Box column{row.x, row.y, width, row.height};
    row.x += width;
    row.width -= width;
    return column;
}

// The right `width` of a row, as a column of its own; the row keeps the rest, less `gap`.
Box cut_right(Box& row, int width, int gap) {
    const Box column{row.x + row.width - width, row.y, width, row.height};
    row.width -= width + gap;
    return column;
}

// The lengths the viewer's layout is made of, at its DPI. Heights follow the fonts, so that a
// large hash font or system font is never clipped; the scaled lengths are the least they get.
struct Lengths {
    int margin = 0;       // around the controls, and between the list and the progress bar
    int gap = 0;          // between rows, and between buttons
    int text_row = 0;     // a line in the bold font: the title, the compare verdict, a checksum line
    int compare_row = 0;  // the compare box, in the hash font
    int progress_row = 0;
    int progress_gap = 0;  // between the progress bar and the status line
    int status_row = 0;
    int button_row = 0;
    int button_width = 0;    // wide enough for every caption a button shows
    int label_width = 0;     // wide enough for both captions of the compare label
    int label_drop = 0;      // from the top of the compare row to the compare label's top
    int failures_width = 0;  // the list check's "Failures first" check box
    int mode_width = 0;      // the button between the list check and the hashing view
};

Lengths measure_lengths(const Viewer& v) {
    const int dpi = v.dpi;
    const TextMeter text_size;
    const int ui_height = text_size(v.ui_font, L"").height;
    Lengths len;
    len.margin = scale(8, dpi);
    len.gap = len.margin / 2;
    len.text_row = std::max(scale(22, dpi), text_size(v.ui_bold_font, L"").height + scale(6, dpi));
    len.compare_row = std::max(scale(26, dpi), text_size(v.hash_font, L"").height + scale(10, dpi));
    len.progress_row = scale(8, dpi);
    len.progress_gap = scale(2, dpi);
    len.status_row = std::max(scale(18, dpi), ui_height + scale(4, dpi));
    len.button_row = std::max(scale(26, dpi), ui_height + scale(10, dpi));
    len.button_width = scale(92, dpi);
    for (const wchar_t* caption : {L"Copy all", L"Export...", L"Settings...", L"Recalculate", L"Cancel"})
        len.button_width = std::max<int>(len.button_width, text_size(v.ui_font, caption).width + scale(20, dpi));
    len.mode_width = len.button_width;
    for (const wchar_t* caption : {L"Hash this file", L"Check the list"})
        len.mode_width = std::max<int>(len.mode_width, text_size(v.ui_font, caption).width + scale(20, dpi));
    // The compare label reads "From clipboard:" while the box holds a value taken from there.
    len.label_width = scale(104, dpi);
    for (const wchar_t* caption : {L"Compare with:", L"From clipboard:"})
        len.label_width = std::max<int>(len.label_width, text_size(v.ui_font, caption).width + scale(8, dpi));
    len.label_drop = scale(4, dpi) + (len.compare_row - scale(26, dpi)) / 2;
    len.failures_width = text_size(v.ui_font, L"Failures first").width + scale(28, dpi);
    return len;
}

bool is_button(const Viewer& v, HWND control) {
    return control == v.copy_all_button || control == v.export_button || control == v.settings_button ||
           control == v.recalc_button || control == v.mode_button;
}

// The hashing view's list and the list check's rows take the same keys.
bool is_list_control(const Viewer& v, HWND control) { return control == v.list || control == v.check_list; }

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

// The list's header in the dark scheme, drawn here: the system draws it light whatever the scheme
// where no dark theme exists, and dark text on the themed header elsewhere.
LRESULT draw_dark_header(const Viewer& v, HWND header, NMCUSTOMDRAW& draw) {
    switch (draw.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPREPAINT: {
        HDC dc = draw.hdc;
        RECT cell = draw.rc;
        SetDCBrushColor(dc, kDarkHeaderBack);
        FillRect(dc, &cell, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        RECT line{cell.right - 1, cell.top, cell.right, cell.bottom};
        SetDCBrushColor(dc, kDarkHeaderLine);
        FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        wchar_t text[128] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = 128;
        SendMessageW(header, HDM_GETITEMW, draw.dwItemSpec, reinterpret_cast<LPARAM>(&item));
        RECT text_rect = cell;
        text_rect.left += scale(6, v.dpi);
        text_rect.right -= scale(4, v.dpi);
        SetTextColor(dc, kDarkText);
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, text, -1, &text_rect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        return CDRF_SKIPDEFAULT;
    }
    case CDDS_POSTPAINT: {
        // The part right of the last column.
        RECT client{};
        GetClientRect(header, &client);
        const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
        RECT last{};
        if (count > 0)
            SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&last));
        client.left = last.right;
        if (client.left < client.right) {
            SetDCBrushColor(draw.hdc, kDarkHeaderBack);
            FillRect(draw.hdc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        }
        return CDRF_DODEFAULT;
    }
    default: return CDRF_DODEFAULT;
    }
}

// Every child control's subclass. Moves the focus with Tab and Shift+Tab, presses a focused button
// with Enter, opens the list's context menu with the Menu key or Shift+F10, and hands the keys the
// viewer does not use back to the host, so that the Lister window's own keys keep working while a
// control has the focus. On the list it also draws the header in the dark scheme.
LRESULT CALLBACK control_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
    Viewer& v = *reinterpret_cast<Viewer*>(data);
    switch (message) {
    case WM_NCDESTROY:
        RemoveWindowSubclass(control, control_proc, 1);
        return DefSubclassProc(control, message, wparam, lparam);
    case WM_NOTIFY:
        if (is_list_control(v, control) && v.dark) {
            auto* header = reinterpret_cast<NMHDR*>(lparam);
            if (header->code == NM_CUSTOMDRAW && header->hwndFrom == ListView_GetHeader(control))
                return draw_dark_header(v, header->hwndFrom, *reinterpret_cast<NMCUSTOMDRAW*>(lparam));
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (wparam == VK_ESCAPE) {
            hand_escape_to_host(v);
            return 0;
        }
        if (wparam == VK_TAB && !key_held(VK_CONTROL) && !key_held(VK_MENU)) {
            if (HWND next = GetNextDlgTabItem(v.hwnd, control, key_held(VK_SHIFT))) SetFocus(next);
            return 0;
        }
        if (is_list_control(v, control) && is_menu_key(wparam)) {
            SendMessageW(v.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control), MAKELPARAM(-1, -1));
            return 0;
        }
        if (wparam == VK_RETURN && is_button(v, control)) {
            if (IsWindowEnabled(control))
                PostMessageW(v.hwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                             reinterpret_cast<LPARAM>(control));
            return 0;
        }
        if (control == v.compare_edit && !is_function_key(wparam)) break;
        if (key_held(VK_CONTROL) && (wparam == VK_INSERT || wparam == 'A' || wparam == 'C')) break;
        if (is_list_control(v, control)) {
            if (is_navigation_key(wparam)) break;
        } else if (wparam == VK_SPACE) {
            break;
        }
        PostMessageW(v.parent, message, wparam, lparam);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // Nothing may open a second menu, or hand the host half of a key press it never saw.
        if (is_list_control(v, control) && (wparam == VK_APPS || wparam == VK_F10)) return 0;
        if ((control == v.compare_edit && !is_function_key(wparam)) || wparam == VK_ESCAPE || is_navigation_key(wparam))
            break;
        PostMessageW(v.parent, message, wparam, lparam);
        return 0;
    case WM_CHAR:
        if (wparam == 27 || wparam == L'\t') return 0;
        if (control == v.compare_edit) break;
        if (is_list_control(v, control) && wparam == 3) break;
        return 0;
    default: break;
    }
    return DefSubclassProc(control, message, wparam, lparam);
}

// The title line's text for its width: the name shortened in its middle, so that the size and date
// after it stay visible.
void fit_title(Viewer& v) {
    if (v.title_name.empty() && v.title_tail.empty()) return;
    RECT client{};
    GetClientRect(v.title_label, &client);
    const int width = client.right - client.left;
    HDC dc = GetDC(v.title_label);
    HGDIOBJ old = SelectObject(dc, v.ui_bold_font);
    auto fits = [&](const std::wstring& text) {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx <= width;
    };
    const std::wstring& name = v.title_name;
    auto shortened = [&](size_t keep) {
        size_t head = (keep + 1) / 2, tail = keep / 2;
        // Never split a surrogate pair.
        if (head > 0 && IS_HIGH_SURROGATE(name[head - 1])) --head;
        if (tail > 0 && IS_LOW_SURROGATE(name[name.size() - tail])) --tail;
        return name.substr(0, head) + L"\u2026" + name.substr(name.size() - tail);
    };
    std::wstring text = name + v.title_tail;
    if (!fits(text) && !name.empty()) {
        size_t low = 0, high = name.size() - 1;  // the most characters that fit, searched
        while (low < high) {
            size_t mid = (low + high + 1) / 2;
            if (fits(shortened(mid) + v.title_tail))
                low = mid;
            else
                high = mid - 1;
        }
        text = shortened(low) + v.title_tail;
    }
    SelectObject(dc, old);
    ReleaseDC(v.title_label, dc);
    if (window_text(v.title_label) != text) SetWindowTextW(v.title_label, text.c_str());
}

}  // namespace

LRESULT colour_request(Viewer& v, UINT message, HDC dc, HWND control) {
    if (message == WM_CTLCOLOREDIT) {
        if (control == v.compare_edit) {
            SetTextColor(dc, v.text_color);
            SetBkColor(dc, v.back_color);
            return reinterpret_cast<LRESULT>(v.edit_brush);
        }
        return DefWindowProcW(v.hwnd, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    }
    const qln::Verdict state = control == v.compare_result ? v.compare_state : qln::Verdict::none;
    SetTextColor(dc, verdict_colour(v, state));
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(v.back_brush);
}

LRESULT draw_list_item(const Viewer& v, NMLVCUSTOMDRAW& draw) {
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYSUBITEMDRAW;
    if (draw.nmcd.dwDrawStage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) return CDRF_DODEFAULT;
    draw.clrText = v.text_color;
    draw.clrTextBk = v.back_color;
    const size_t index = static_cast<size_t>(draw.nmcd.dwItemSpec);
    if (index >= v.rows.size()) return CDRF_NEWFONT;
    const qln::ResultName& row = v.rows[index];
    const auto mark_of = [&row](const std::map<std::string, qln::Verdict>& marks) {
        auto it = marks.find(row.id);
        return it == marks.end() ? qln::Verdict::none : it->second;
    };
    const qln::Verdict compared = mark_of(v.compare_marks), listed = mark_of(v.checksum_marks);
    // Where the two checks disagree, the row says both: the name in the checksum file's verdict,
    // the hash in the compare box's.
    qln::Verdict mark = compared != qln::Verdict::none ? compared : listed;
    if (compared != qln::Verdict::none && listed != qln::Verdict::none && compared != listed)
        mark = draw.iSubItem == 0 ? listed : compared;
    const Palette& p = palette(v);
    if (mark == qln::Verdict::match) {
        draw.clrTextBk = p.match_back;
        draw.clrText = p.match_text;
    } else if (mark == qln::Verdict::mismatch) {
        draw.clrTextBk = p.mismatch_back;
        draw.clrText = p.mismatch_text;
    } else if (draw.iSubItem == 1 && !v.has_results) {
        draw.clrText = v.dark ? kDarkDimText : GetSysColor(COLOR_GRAYTEXT);
    }
    return CDRF_NEWFONT;
}

void draw_checksum_lines(const Viewer& v, const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    FillRect(dc, &area, v.back_brush);
    if (v.checkfile_lines.empty()) return;
    const int line_height = (area.bottom - area.top) / static_cast<int>(v.checkfile_lines.size());
    HGDIOBJ old = SelectObject(dc, v.ui_bold_font);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < v.checkfile_lines.size(); ++i) {
        RECT line = area;
        line.top = area.top + static_cast<int>(i) * line_height;
        line.bottom = line.top + line_height;
        SetTextColor(dc, verdict_colour(v, v.checkfile_lines[i].verdict));
        DrawTextW(dc, v.checkfile_lines[i].text.c_str(), -1, &line,
                  DT_SINGLELINE | DT_TOP | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SelectObject(dc, old);
}

void create_controls(Viewer& v) {
    v.dpi = query_window_dpi(v.hwnd);

    v.title_label = make_control(v, kIdTitle, L"STATIC", 0, SS_NOPREFIX | SS_ENDELLIPSIS, L"");
    v.compare_label = make_control(v, kIdCompareLabel, L"STATIC", 0, 0, L"Compare with:");
    v.compare_edit = make_control(v, kIdCompareEdit, L"EDIT", WS_EX_CLIENTEDGE, WS_TABSTOP | ES_AUTOHSCROLL, L"");
    v.compare_result = make_control(v, kIdCompareResult, L"STATIC", 0, SS_NOPREFIX | SS_ENDELLIPSIS, L"");
    v.checkfile_result = make_control(v, kIdCheckfileResult, L"STATIC", 0, SS_OWNERDRAW, L"");
    v.list =
        make_control(v, kIdList, WC_LISTVIEWW, WS_EX_CLIENTEDGE, WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, nullptr);
    v.progress = make_control(v, kIdProgress, PROGRESS_CLASSW, 0, PBS_SMOOTH, nullptr);
    v.status_label = make_control(v, kIdStatus, L"STATIC", 0, SS_NOPREFIX | SS_ENDELLIPSIS, L"");
    v.copy_all_button = make_control(v, kIdCopyAll, L"BUTTON", 0, WS_TABSTOP | BS_PUSHBUTTON, L"Copy all");
    v.export_button = make_control(v, kIdExport, L"BUTTON", 0, WS_TABSTOP | BS_PUSHBUTTON, L"Export...");
    v.settings_button = make_control(v, kIdSettings, L"BUTTON", 0, WS_TABSTOP | BS_PUSHBUTTON, L"Settings...");
    v.recalc_button = make_control(v, kIdRecalc, L"BUTTON", 0, WS_TABSTOP | BS_PUSHBUTTON, L"Recalculate");
    v.check_list = make_control(v, kIdCheckList, WC_LISTVIEWW, WS_EX_CLIENTEDGE,
                                WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA, nullptr);
    v.failures_check = make_control(v, kIdFailuresFirst, L"BUTTON", 0, WS_TABSTOP | BS_AUTOCHECKBOX, L"Failures first");
    v.mode_button = make_control(v, kIdModeButton, L"BUTTON", 0, WS_TABSTOP | BS_PUSHBUTTON, L"Hash this file");
    for (HWND c : {v.check_list, v.failures_check, v.mode_button}) ShowWindow(c, SW_HIDE);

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
    SendMessageW(v.check_list, LVM_SETEXTENDEDLISTVIEWSTYLE, ex, ex);
    int place = 0;
    for (const wchar_t* caption : {L"File", L"Algorithm", L"Verdict", L"Expected", L"Actual"}) {
        column.pszText = const_cast<wchar_t*>(caption);
        column.cx = 100;
        column.iSubItem = place;
        SendMessageW(v.check_list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(place), reinterpret_cast<LPARAM>(&column));
        ++place;
    }

    for (HWND c : {v.title_label, v.compare_label, v.compare_edit, v.compare_result, v.checkfile_result, v.list,
                   v.progress, v.status_label, v.copy_all_button, v.export_button, v.settings_button, v.recalc_button,
                   v.check_list, v.failures_check, v.mode_button})
        SetWindowSubclass(c, control_proc, 1, reinterpret_cast<DWORD_PTR>(&v));

    apply_ui_fonts(v);
    apply_hash_font(v);
    apply_scheme(v);
}

void apply_scheme(Viewer& v) {
    v.back_color = v.dark ? kDarkBack : GetSysColor(COLOR_WINDOW);
    v.text_color = v.dark ? kDarkText : GetSysColor(COLOR_WINDOWTEXT);
    replace_brush(v.back_brush, v.dark ? kDarkBack : GetSysColor(COLOR_BTNFACE));
    replace_brush(v.edit_brush, v.back_color);
    SendMessageW(v.list, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(v.back_color));
    SendMessageW(v.list, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(v.back_color));
    SendMessageW(v.list, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(v.text_color));
    SendMessageW(v.check_list, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(v.back_color));
    SendMessageW(v.check_list, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(v.back_color));
    SendMessageW(v.check_list, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(v.text_color));

    // The dark themes exist from Windows 10 1809 on; elsewhere (and under Wine) the call changes
    // nothing and the controls keep their light look. No theme name restores the default one.
    auto theme = [&v](const wchar_t* dark_name) { return v.dark ? dark_name : nullptr; };
    for (HWND c : {v.list, v.copy_all_button, v.export_button, v.settings_button, v.recalc_button, v.progress,
                   v.check_list, v.failures_check, v.mode_button})
        SetWindowTheme(c, theme(L"DarkMode_Explorer"), nullptr);
    SetWindowTheme(ListView_GetHeader(v.list), theme(L"DarkMode_ItemsView"), nullptr);
    SetWindowTheme(ListView_GetHeader(v.check_list), theme(L"DarkMode_ItemsView"), nullptr);
    SetWindowTheme(v.compare_edit, theme(L"DarkMode_CFD"), nullptr);

    RedrawWindow(v.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void apply_ui_fonts(Viewer& v) {
    HFONT font = create_message_font(v.dpi);
    LOGFONTW bold{};
    GetObjectW(font, sizeof(bold), &bold);
    bold.lfWeight = 600;
    HFONT bold_font = CreateFontIndirectW(&bold);
    for (HWND c : {v.compare_label, v.progress, v.status_label, v.copy_all_button, v.export_button, v.settings_button,
                   v.recalc_button, v.failures_check, v.mode_button})
        set_font(c, font);
    for (HWND c : {v.title_label, v.compare_result, v.checkfile_result}) set_font(c, bold_font);
    if (v.ui_font) DeleteObject(v.ui_font);
    if (v.ui_bold_font) DeleteObject(v.ui_bold_font);
    v.ui_font = font;
    v.ui_bold_font = bold_font;
}

void apply_hash_font(Viewer& v) {
    HFONT font = create_hash_font(v.settings, v.dpi);
    set_font(v.list, font);
    set_font(v.check_list, font);
    set_font(v.compare_edit, font);
    if (v.hash_font) DeleteObject(v.hash_font);
    v.hash_font = font;
}

void layout_controls(Viewer& v) {
    RECT client{};
    GetClientRect(v.hwnd, &client);
    const int client_width = client.right - client.left;
    const int client_height = client.bottom - client.top;
    const Lengths len = measure_lengths(v);
    const int lines = static_cast<int>(v.checkfile_lines.size());
    const int content_width = client_width - 2 * len.margin;
    // The progress bar and the status line keep a little width in a window too narrow for the margins.
    const int footer_width = std::max(content_width, scale(60, v.dpi));

    RowStack rows(len.margin, len.margin, content_width);
    const Box title = rows.row(len.text_row);
    rows.space(len.gap);
    Box compare_box = rows.row(len.compare_row);
    Box compare_label = cut_left(compare_box, len.label_width);
    compare_label.y += len.label_drop;
    compare_label.height = len.text_row;
    // The list check's verdict line stands where the compare box does, "Failures first" at its end.
    Box list_line{len.margin, compare_box.y, content_width, compare_box.height};
    const Box failures = cut_right(list_line, len.failures_width, len.gap);
    Box compare_verdict, checksum_lines;
    rows.space(len.gap);
    if (!v.list_mode) {
        compare_verdict = rows.row(len.text_row);
        checksum_lines = rows.row(lines * len.text_row);
        checksum_lines.height = std::max(lines, 1) * len.text_row;  // hidden while there are none
        rows.space(len.gap);
    }
    // The list takes the height the rows below it leave, and never less than 40 pixels: a window
    // too small for all of it pushes the rows below out of sight.
    const int below_list =
        len.margin + len.progress_row + len.progress_gap + len.status_row + len.gap + len.button_row + len.margin;
    const Box list = rows.row(std::max(client_height - rows.next_top() - below_list, 40));
    rows.space(len.margin);
    const Box progress = rows.row(len.progress_row, footer_width);
    rows.space(len.progress_gap);
    const Box status = rows.row(len.status_row, footer_width);
    rows.space(len.gap);
    // The buttons from the right end of their row.
    Box buttons = rows.row(len.button_row);
    const Box recalc_button = cut_right(buttons, len.button_width, len.gap);
    const Box settings_button = cut_right(buttons, len.button_width, len.gap);
    const Box export_button = cut_right(buttons, len.button_width, len.gap);
    const Box copy_all_button = cut_right(buttons, len.button_width, len.gap);
    const Box mode_button = cut_right(buttons, len.mode_width, len.gap);

    struct Place {
        HWND control;
        Box box;
    };
    const Place places[] = {
        {v.title_label, title},
        {v.compare_label, compare_label},
        {v.compare_edit, compare_box},
        {v.compare_result, v.list_mode ? list_line : compare_verdict},
        {v.checkfile_result, checksum_lines},
        {v.list, list},
        {v.check_list, list},
        {v.failures_check, failures},
        {v.mode_button, mode_button},
        {v.progress, progress},
        {v.status_label, status},
        {v.recalc_button, recalc_button},
        {v.settings_button, settings_button},
        {v.export_button, export_button},
        {v.copy_all_button, copy_all_button},
    };
    // Moved without copying their old pixels, which would leave text drawn at the old place.
    HDWP batch = BeginDeferWindowPos(static_cast<int>(std::size(places)));
    for (const Place& p : places) {
        const Box& b = p.box;
        const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS;
        if (batch) batch = DeferWindowPos(batch, p.control, nullptr, b.x, b.y, b.width, b.height, flags);
        if (!batch) SetWindowPos(p.control, nullptr, b.x, b.y, b.width, b.height, flags);
    }
    if (batch) EndDeferWindowPos(batch);
    ShowWindow(v.checkfile_result, lines > 0 && !v.list_mode ? SW_SHOW : SW_HIDE);
    fit_title(v);
    fit_columns(v);
    fit_check_columns(v);
}

void apply_mode(Viewer& v) {
    const int hashing = v.list_mode ? SW_HIDE : SW_SHOW;
    const int checking = v.list_mode ? SW_SHOW : SW_HIDE;
    // The control with the focus goes with its view: the focus moves to the other view's rows.
    const HWND focus = GetFocus();
    const bool had_focus = focus != nullptr && (focus == v.hwnd || IsChild(v.hwnd, focus));
    for (HWND c : {v.compare_label, v.compare_edit, v.list}) ShowWindow(c, hashing);
    for (HWND c : {v.check_list, v.failures_check}) ShowWindow(c, checking);
    ShowWindow(v.mode_button, v.is_list ? SW_SHOW : SW_HIDE);
    SetWindowTextW(v.mode_button, v.list_mode ? L"Hash this file" : L"Check the list");
    layout_controls(v);
    if (had_focus) SetFocus(v.list_mode ? v.check_list : v.list);
    RedrawWindow(v.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void fill_check_list(Viewer& v) {
    const size_t count = v.listed.size();
    if (v.shown_rows.size() != count || SendMessageW(v.failures_check, BM_GETCHECK, 0, 0) == BST_CHECKED ||
        !std::is_sorted(v.shown_rows.begin(), v.shown_rows.end())) {
        v.shown_rows.resize(count);
        for (size_t i = 0; i < count; ++i) v.shown_rows[i] = static_cast<uint32_t>(i);
        if (SendMessageW(v.failures_check, BM_GETCHECK, 0, 0) == BST_CHECKED) {
            // Mismatches, then missing files, then unreadable ones, each in list order, then the rest.
            auto rank = [&v](uint32_t row) {
                switch (v.listed[row].verdict()) {
                case qln::Verdict::mismatch: return 0;
                case qln::Verdict::missing: return 1;
                case qln::Verdict::error: return 2;
                default: return 3;
                }
            };
            std::stable_sort(v.shown_rows.begin(), v.shown_rows.end(),
                             [&rank](uint32_t a, uint32_t b) { return rank(a) < rank(b); });
        }
    }
    const int items = static_cast<int>(SendMessageW(v.check_list, LVM_GETITEMCOUNT, 0, 0));
    if (static_cast<size_t>(items) != count)
        SendMessageW(v.check_list, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), LVSICF_NOSCROLL);
    InvalidateRect(v.check_list, nullptr, FALSE);
}

void fit_check_columns(Viewer& v) {
    RECT client{};
    GetClientRect(v.check_list, &client);
    const int width = std::max(static_cast<int>(client.right - client.left), scale(300, v.dpi));
    // File and the two hashes share what Algorithm and Verdict leave.
    const int algorithm = scale(90, v.dpi), verdict = scale(150, v.dpi);
    const int rest = std::max(width - algorithm - verdict, scale(150, v.dpi));
    const int widths[] = {rest * 2 / 6, algorithm, verdict, rest * 2 / 6, rest - 2 * (rest * 2 / 6)};
    for (int i = 0; i < 5; ++i) SendMessageW(v.check_list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), widths[i]);
}

LRESULT draw_check_item(const Viewer& v, NMLVCUSTOMDRAW& draw) {
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYSUBITEMDRAW;
    if (draw.nmcd.dwDrawStage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) return CDRF_DODEFAULT;
    draw.clrText = v.text_color;
    draw.clrTextBk = v.back_color;
    const size_t row = shown_row(v, static_cast<int>(draw.nmcd.dwItemSpec));
    if (row >= v.listed.size()) return CDRF_NEWFONT;
    const qln::Verdict verdict = v.listed[row].verdict();
    const Palette& p = palette(v);
    if (is_failure(verdict)) {
        draw.clrTextBk = p.mismatch_back;
        draw.clrText = p.mismatch_text;
    } else if (verdict == qln::Verdict::match && draw.iSubItem == kColumnVerdict) {
        draw.clrTextBk = p.match_back;
        draw.clrText = p.match_text;
    } else if (verdict == qln::Verdict::none && draw.iSubItem == kColumnVerdict) {
        draw.clrText = v.dark ? kDarkDimText : GetSysColor(COLOR_GRAYTEXT);
    }
    return CDRF_NEWFONT;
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
    v.title_name = base_name(path);
    v.title_tail =
        L"   -   " + utf8_to_wide(format_size(v.file_size)) + L" (" + std::to_wstring(v.file_size) + L" bytes)";
    if (!date.empty()) v.title_tail += L"   -   " + date;
    fit_title(v);
}

void fill_list(Viewer& v) {
    SendMessageW(v.list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(v.list, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < v.rows.size(); ++i) {
        const qln::ResultName& row = v.rows[i];
        std::wstring name = utf8_to_wide(row.display_name);
        if (v.verify_only_ids.count(row.id)) name += L" *";
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = name.data();
        item.lParam = static_cast<LPARAM>(i);
        int index = static_cast<int>(SendMessageW(v.list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        std::wstring hash = row_cell_text(v, row);
        LVITEMW sub{};
        sub.iSubItem = 1;
        sub.pszText = hash.data();
        SendMessageW(v.list, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sub));
    }
    fit_columns(v);
    SendMessageW(v.list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(v.list, nullptr, TRUE);
}

void show_checksum_lines(Viewer& v) {
    std::wstring text;
    for (const VerdictLine& line : v.checkfile_lines) {
        if (!text.empty()) text += L"\r\n";
        text += line.text;
    }
    const std::wstring before = window_text(v.checkfile_result);
    const size_t lines_before =
        before.empty() ? 0 : 1 + static_cast<size_t>(std::count(before.begin(), before.end(), L'\n'));
    const bool relayout = lines_before != v.checkfile_lines.size() ||
                          (IsWindowVisible(v.checkfile_result) != FALSE) != !v.checkfile_lines.empty();
    SetWindowTextW(v.checkfile_result, text.c_str());
    if (relayout) layout_controls(v);
    InvalidateRect(v.checkfile_result, nullptr, TRUE);
}

void update_buttons(Viewer& v) {
    SetWindowTextW(v.recalc_button, v.running ? L"Cancel" : L"Recalculate");
    // The list check's verdicts are copied and exported once its run has ended, also a cancelled one.
    const bool verdicts = v.list_finished && !v.listed.empty();
    EnableWindow(v.copy_all_button, v.list_mode ? verdicts : v.has_results);
    EnableWindow(v.export_button, v.list_mode ? verdicts : v.has_results);
}

void release_controls(Viewer& v) {
    for (HGDIOBJ object :
         {static_cast<HGDIOBJ>(v.hash_font), static_cast<HGDIOBJ>(v.ui_font), static_cast<HGDIOBJ>(v.ui_bold_font),
          static_cast<HGDIOBJ>(v.back_brush), static_cast<HGDIOBJ>(v.edit_brush)})
        if (object) DeleteObject(object);
    v.hash_font = v.ui_font = v.ui_bold_font = nullptr;
    v.back_brush = v.edit_brush = nullptr;
}

}  // namespace qln_ui
