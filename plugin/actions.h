// What the user does with the results: copies to the clipboard, the verdict lines, the list's
// context menu, dropping an algorithm, and the export to a report or checksum file. None of these
// starts a computation: where one is needed, the caller (the viewer window) starts it.
#pragma once

#include <windows.h>

#include <string>

#include "plugin/viewer.h"

namespace qln_ui {

// Copies the selected rows' hash texts (or "name: hash" lines), joined by CR LF without a final
// line end; with no selected row, or none with a hash text, copy_all.
void copy_selected(Viewer& v, bool hash_only);
// Copies every result as "name: hash" plus CR LF; nothing before results exist.
void copy_all(Viewer& v);
// Puts UTF-16 text on the clipboard; false (silently) when the clipboard or the memory is not to be had.
bool set_clipboard_text(HWND owner, const std::wstring& text);
// Marks every row of the list as selected.
void select_all_rows(Viewer& v);

// Re-judges the compare box and the checksum entries against the results, and shows the verdicts
// and row highlights.
void update_verification(Viewer& v);

// The commands of the list's context menu.
enum class MenuCommand : UINT {
    kNone = 0,  // the menu was dismissed
    kCopyHash = 200,
    kCopyNamed = 201,
    kCopyAll = 202,
    kDisable = 203,
};
struct MenuChoice {
    MenuCommand command = MenuCommand::kNone;
    int row = -1;  // the first selected row when the menu opened, or -1
};
// Shows the context menu at a screen point and returns what was chosen; runs nothing itself.
MenuChoice show_context_menu(const Viewer& v, POINT screen_point);

// Switches the algorithm of a row (an HMAC row's underlying one) off in the INI file and in
// v.settings. False for a row index out of range. The caller recalculates.
bool disable_algorithm(Viewer& v, int row_index);

// Asks where to export, renders the chosen form and writes it; reports in the status line or in a
// message box. Only meaningful while the viewer has results.
void export_hashes(Viewer& v);

}  // namespace qln_ui
