// The viewer's child controls: their creation, DPI-scaled layout, fonts, colour schemes,
// the list's content and row colours, the checksum lines, and the routing of keys: those the viewer
// uses (Tab, Enter on a button, the context-menu keys) and those it hands back to the host. Everything
// here shows the Viewer record as it is; nothing here decides or starts anything.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "plugin/viewer.h"

namespace qln_ui {

// Checksum files shown one per line; more are summed up on the last line.
inline constexpr size_t kMaxChecksumLines = 3;

// Creates the controls, the fonts and the colour scheme of `v.dark`, at the window's DPI. The
// controls carry no text of the file yet; place them with layout_controls before giving them one.
void create_controls(Viewer& v);
// Deletes the fonts and the brushes (the controls die with the window).
void release_controls(Viewer& v);
// Colours, brushes and themes of the scheme `v.dark` asks for, for the viewer and every control,
// then repaints all of it.
void apply_scheme(Viewer& v);
// (Re)creates the fonts of the labels and buttons at `v.dpi` and gives them to the controls.
void apply_ui_fonts(Viewer& v);
// (Re)creates the hash font from the settings and the DPI, for the list and the compare box.
void apply_hash_font(Viewer& v);
// Places the controls for the current client size, fonts and `v.dpi`, fits the title line's text
// and the list's columns.
void layout_controls(Viewer& v);
// Sizes the list's two columns to their content and the list's width.
void fit_columns(Viewer& v);
// Refreshes the title line (name, size, date) and `v.file_size`.
void update_file_line(Viewer& v);
// Rebuilds the list from `v.rows` and the results.
void fill_list(Viewer& v);
// Shows the controls of the view `v.list_mode` chooses, hides the others' and lays them out.
void apply_mode(Viewer& v);
// The list check's rows: their number and order (failures first when asked) from the verdicts,
// then repaints them.
void fill_check_list(Viewer& v);
// Sizes the list check's five columns to the list's width.
void fit_check_columns(Viewer& v);
// The list check's custom draw: failed rows in the failure colours, the verdict cell of a file
// that holds in the match colours.
LRESULT draw_check_item(const Viewer& v, NMLVCUSTOMDRAW& draw);

// Shows `v.checkfile_lines` in the checksum line control, laying the viewer out again when the
// number of lines changed.
void show_checksum_lines(Viewer& v);
// The caption of the Recalculate/Cancel button and the enabling of "Copy all" and "Export...".
void update_buttons(Viewer& v);

// The brush and text colours for a control's colour request (WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC).
LRESULT colour_request(Viewer& v, UINT message, HDC dc, HWND control);
// The list's custom draw: rows drawn as matching or not matching, hash cells without a hash dimmed.
LRESULT draw_list_item(const Viewer& v, NMLVCUSTOMDRAW& draw);
// Paints the checksum line control (owner-drawn): each line in its verdict's colour, cut with an
// ellipsis at its own end.
void draw_checksum_lines(const Viewer& v, const DRAWITEMSTRUCT& item);

}  // namespace qln_ui
