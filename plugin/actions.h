// What the user does with the results: copies to the clipboard, the verdict lines, the compare box
// filled from the clipboard, the list's context menu, the text form of hashes, dropping an algorithm,
// and the export to a report or checksum file. None of these starts a computation: where one is
// needed, the caller (the viewer window, or views.cpp for the context menu) starts it.
#pragma once

#include <windows.h>

#include <string>

#include "plugin/viewer.h"

namespace qln_ui {

// Copies the selected rows' hash texts (or "name: hash" lines), joined by CR LF without a final
// line end; with no selected row, or none with a hash, copy_all.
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

// When the clipboard holds one hexadecimal hash of a length that an enabled algorithm gives, puts
// it into the compare box and labels the box as filled from the clipboard. Otherwise nothing.
void offer_clipboard_value(Viewer& v);
// After any change of the compare box's text: the clipboard label goes once the text is not the
// value taken from the clipboard any more.
void compare_text_changed(Viewer& v);

// The commands of the list's context menu.
enum class MenuCommand : UINT {
    kNone = 0,  // the menu was dismissed
    kCopyHash = 200,
    kCopyNamed = 201,
    kCopyAll = 202,
    kDisable = 203,
    kUppercase = 204,
    kBase64 = 205,
    // The list check's menu.
    kCopyName = 210,
    kCopyExpected = 211,
    kCopyActual = 212,
    kCopyVerdicts = 213,
    kHashThisFile = 214,
};
struct MenuChoice {
    MenuCommand command = MenuCommand::kNone;
    int row = -1;  // the first selected row when the menu opened, or -1
};
// Shows the context menu at a screen point and returns what was chosen; runs nothing itself.
MenuChoice show_context_menu(const Viewer& v, POINT screen_point);

// The list check's copies: the selected rows (all of them when `all` is set or none is selected)
// as "VERDICT: name" lines, CR LF after each, in the order shown; and one column of the selected rows (kColumnFile: the
// names as the list writes them), joined by CR LF. Nothing is copied when there is nothing to copy.
void copy_verdicts(Viewer& v, bool all);
void copy_list_cells(Viewer& v, int column);
// The list check's context menu at a screen point; returns what was chosen and runs nothing.
MenuCommand show_list_menu(const Viewer& v, POINT screen_point);

// Switches upper case or Base64 (the hash text form) in the INI file and in v.settings and shows the
// results in the new form at once; nothing is computed again.
void toggle_hash_form(Viewer& v, MenuCommand which);

// Switches the algorithm of a row (an HMAC row's underlying one) off in the INI file and in
// v.settings. False for a row index out of range. The caller recalculates.
bool disable_algorithm(Viewer& v, int row_index);

// Asks where to export, proposing the viewed file's name with the extension of the form chosen,
// renders that form (the list check's verdicts as text, CSV or JSON in the list view) and writes it; reports in the
// status line or in a message box. Never writes over the viewed file. Only meaningful while the viewer has results.
void export_hashes(Viewer& v);

}  // namespace qln_ui
