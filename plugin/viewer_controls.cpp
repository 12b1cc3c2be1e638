#include "plugin/viewer_controls.h"

#include <uxtheme.h>

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "plugin/ui_util.h"
#include "plugin/viewer_keys.h"
#include "plugin/views.h"

namespace qln_ui {

namespace {

using enum ControlKind;
using enum ControlFont;
using enum ShownIn;

constexpr DWORD kLine = SS_NOPREFIX | SS_ENDELLIPSIS;
constexpr DWORD kDrawn = SS_OWNERDRAW;
constexpr DWORD kEdit = WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kRows = WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS;
constexpr DWORD kVirtual = kRows | LVS_OWNERDATA;  // the rows are asked for as they are drawn
constexpr DWORD kSmooth = PBS_SMOOTH;
constexpr DWORD kPush = WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kCheck = WS_TABSTOP | BS_AUTOCHECKBOX;

// Every control, in creation order. A caption below another is the one the control shows in its
// other state: the compare label while the box holds a value from the clipboard, the Recalculate
// button while a computation runs, the mode button in the hashing view.
// clang-format off
constexpr ControlRow kControls[] = {
    // id                field                      kind       style     font  shown in  caption
    {kIdTitle,           &Viewer::title_label,      label,     kLine,    bold, both,     L""},
    {kIdCompareLabel,    &Viewer::compare_label,    label,     0,        ui,   hashing,  L"Compare with:",
                                                                                         L"From clipboard:"},
    {kIdCompareEdit,     &Viewer::compare_edit,     edit,      kEdit,    hash, hashing,  L""},
    {kIdCompareResult,   &Viewer::compare_result,   label,     kLine,    bold, both,     L""},
    {kIdCheckfileResult, &Viewer::checkfile_result, label,     kDrawn,   bold, hashing,  L""},
    {kIdList,            &Viewer::list,             rows,      kRows,    hash, hashing,  nullptr},
    {kIdProgress,        &Viewer::progress,         progress,  kSmooth,  ui,   both,     nullptr},
    {kIdStatus,          &Viewer::status_label,     label,     kLine,    ui,   both,     L""},
    {kIdCopyAll,         &Viewer::copy_all_button,  button,    kPush,    ui,   both,     L"Copy all"},
    {kIdExport,          &Viewer::export_button,    button,    kPush,    ui,   both,     L"Export..."},
    {kIdSettings,        &Viewer::settings_button,  button,    kPush,    ui,   both,     L"Settings..."},
    {kIdRecalc,          &Viewer::recalc_button,    button,    kPush,    ui,   both,     L"Recalculate",
                                                                                         L"Cancel"},
    {kIdCheckList,       &Viewer::check_list,       rows,      kVirtual, hash, checking, nullptr},
    {kIdFailuresFirst,   &Viewer::failures_check,   check_box, kCheck,   ui,   checking, L"Failures first"},
    {kIdModeButton,      &Viewer::mode_button,      button,    kPush,    ui,   lists,    L"Hash this file",
                                                                                         L"Check the list"},
};
// clang-format on

constexpr bool ids_run_on() {
    for (size_t i = 0; i < std::size(kControls); ++i)
        if (kControls[i].id != kIdTitle + static_cast<int>(i)) return false;
    return std::size(kControls) == kViewerControlCount;
}
static_assert(ids_run_on(), "control_row finds a control's row by its id");

const wchar_t* window_class(ControlKind kind) {
    switch (kind) {
    case label: return L"STATIC";
    case edit: return L"EDIT";
    case rows: return WC_LISTVIEWW;
    case progress: return PROGRESS_CLASSW;
    case button:
    case check_box: return L"BUTTON";
    }
    return L"STATIC";
}

// The box and the lists are sunk into the viewer; the rest stand on it.
DWORD edge(ControlKind kind) { return kind == edit || kind == rows ? WS_EX_CLIENTEDGE : 0; }

HWND make_control(Viewer& v, const ControlRow& entry) {
    return CreateWindowExW(edge(entry.kind), window_class(entry.kind), entry.caption,
                           WS_CHILD | WS_VISIBLE | entry.style, 0, 0, 10, 10, v.hwnd,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)), g_module, nullptr);
}

void set_font(HWND control, HFONT font) { SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }

void replace_brush(HBRUSH& brush, COLORREF colour) {
    if (brush) DeleteObject(brush);
    brush = CreateSolidBrush(colour);
}

// Room left around a caption by its kind of control: a button's edges, a check box's box.
int caption_room(ControlKind kind, int dpi) {
    switch (kind) {
    case button: return scale(20, dpi);
    case check_box: return scale(28, dpi);
    default: return scale(8, dpi);
    }
}

struct Column {
    const wchar_t* caption;
    int width;  // at creation; the layout fits them
};
constexpr Column kHashColumns[] = {{L"Algorithm", 150}, {L"Hash", 400}};
constexpr Column kCheckColumns[] = {
    {L"File", 100}, {L"Algorithm", 100}, {L"Verdict", 100}, {L"Expected", 100}, {L"Actual", 100}};

template <size_t N>
void add_columns(HWND list, const Column (&columns)[N]) {
    const DWORD ex = LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | LVS_EX_DOUBLEBUFFER;
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, ex, ex);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    for (int i = 0; i < static_cast<int>(N); ++i) {
        column.pszText = const_cast<wchar_t*>(columns[i].caption);
        column.cx = columns[i].width;
        column.iSubItem = i;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
}

// The theme a kind of control takes in the dark scheme; null for none. The dark themes exist from
// Windows 10 1809 on; elsewhere (and under Wine) the call changes nothing and the controls keep
// their light look.
const wchar_t* dark_theme(ControlKind kind) {
    switch (kind) {
    case label: return nullptr;
    case edit: return L"DarkMode_CFD";
    default: return L"DarkMode_Explorer";
    }
}

}  // namespace

std::span<const ControlRow> viewer_controls() { return kControls; }

const ControlRow& control_row(int id) {
    const size_t index = static_cast<size_t>(id - kIdTitle);
    return index < kViewerControlCount ? kControls[index] : kControls[0];
}

const ControlRow* row_of(const Viewer& v, HWND control) {
    if (control == nullptr) return nullptr;
    for (const ControlRow& entry : kControls)
        if (v.*entry.field == control) return &entry;
    return nullptr;
}

bool is_rows(const Viewer& v, HWND control) {
    const ControlRow* entry = row_of(v, control);
    return entry != nullptr && entry->kind == rows;
}

int caption_width(const Viewer& v, int id, HFONT font) {
    const ControlRow& entry = control_row(id);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    int widest = 0;
    for (const wchar_t* caption : {entry.caption, entry.other_caption}) {
        SIZE extent{};
        if (caption != nullptr && *caption != L'\0' &&
            GetTextExtentPoint32W(dc, caption, static_cast<int>(wcslen(caption)), &extent))
            widest = std::max(widest, static_cast<int>(extent.cx));
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return widest + caption_room(entry.kind, v.dpi);
}

void show_caption(const Viewer& v, int id, bool other) {
    const ControlRow& entry = control_row(id);
    SetWindowTextW(v.*entry.field, other && entry.other_caption ? entry.other_caption : entry.caption);
}

void create_controls(Viewer& v) {
    v.dpi = query_window_dpi(v.hwnd);
    for (const ControlRow& entry : kControls) v.*entry.field = make_control(v, entry);
    show_view_controls(v);

    SendMessageW(v.compare_edit, EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(L"Paste the expected hash here (hex or Base64)"));
    add_columns(v.list, kHashColumns);
    SendMessageW(v.progress, PBM_SETRANGE32, 0, 1000);
    add_columns(v.check_list, kCheckColumns);

    for (const ControlRow& entry : kControls) route_control_keys(v, v.*entry.field);

    apply_ui_fonts(v);
    apply_hash_font(v);
    apply_scheme(v);
}

void apply_scheme(Viewer& v) {
    v.back_color = v.dark ? kDarkBack : GetSysColor(COLOR_WINDOW);
    v.text_color = v.dark ? kDarkText : GetSysColor(COLOR_WINDOWTEXT);
    replace_brush(v.back_brush, v.dark ? kDarkBack : GetSysColor(COLOR_BTNFACE));
    replace_brush(v.edit_brush, v.back_color);
    for (const ControlRow& entry : kControls) {
        if (entry.kind != rows) continue;
        SendMessageW(v.*entry.field, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(v.back_color));
        SendMessageW(v.*entry.field, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(v.back_color));
        SendMessageW(v.*entry.field, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(v.text_color));
    }
    // No theme name restores the default one.
    for (const ControlRow& entry : kControls)
        if (const wchar_t* theme = dark_theme(entry.kind))
            SetWindowTheme(v.*entry.field, v.dark ? theme : nullptr, nullptr);
    for (const ControlRow& entry : kControls)
        if (entry.kind == rows)
            SetWindowTheme(ListView_GetHeader(v.*entry.field), v.dark ? L"DarkMode_ItemsView" : nullptr, nullptr);
    RedrawWindow(v.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void apply_ui_fonts(Viewer& v) {
    HFONT font = create_message_font(v.dpi);
    LOGFONTW heavier{};
    GetObjectW(font, sizeof(heavier), &heavier);
    heavier.lfWeight = 600;
    HFONT bold_font = CreateFontIndirectW(&heavier);
    for (const ControlRow& entry : kControls) {
        if (entry.font == ui) set_font(v.*entry.field, font);
        if (entry.font == bold) set_font(v.*entry.field, bold_font);
    }
    if (v.ui_font) DeleteObject(v.ui_font);
    if (v.ui_bold_font) DeleteObject(v.ui_bold_font);
    v.ui_font = font;
    v.ui_bold_font = bold_font;
}

void apply_hash_font(Viewer& v) {
    HFONT font = create_hash_font(v.settings, v.dpi);
    for (const ControlRow& entry : kControls)
        if (entry.font == hash) set_font(v.*entry.field, font);
    if (v.hash_font) DeleteObject(v.hash_font);
    v.hash_font = font;
}

bool control_shown(const Viewer& v, const ControlRow& entry) {
    if (entry.id == kIdCheckfileResult && v.hashing.checkfile_lines.empty()) return false;
    switch (entry.shown) {
    case both: return true;
    case hashing: return !checking_list(v);
    case checking: return checking_list(v);
    case lists: return v.is_list;
    }
    return true;
}

void show_view_controls(Viewer& v) {
    for (const ControlRow& entry : kControls) ShowWindow(v.*entry.field, control_shown(v, entry) ? SW_SHOW : SW_HIDE);
}

void update_buttons(Viewer& v) {
    show_caption(v, kIdRecalc, v.running);
    const bool output = has_output(v);
    EnableWindow(v.copy_all_button, output);
    EnableWindow(v.export_button, output);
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
