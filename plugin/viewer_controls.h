// The viewer's twelve child controls: their creation, DPI-scaled layout, fonts, colour schemes,
// the list's content and row colours, and the routing of keys back to the host. Everything here
// shows the Viewer record as it is; nothing here decides or starts anything.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "plugin/viewer.h"

namespace qln_ui {

// Creates the controls, the fonts and the brush of the scheme of `v.dark`, at the window's DPI.
void create_controls(Viewer& v);
// Deletes the fonts and the brush (the controls die with the window).
void release_controls(Viewer& v);
// Places the controls for the current client size and `v.dpi`, then fits the list's columns.
void layout_controls(Viewer& v);
// Sizes the list's two columns to their content and the list's width.
void fit_columns(Viewer& v);
// (Re)creates the hash font from the settings and the DPI, for the list and the compare box.
void apply_hash_font(Viewer& v);
// Refreshes the title line (name, size, date) and `v.file_size`.
void update_file_line(Viewer& v);
// Rebuilds the list from `v.rows` and the results.
void fill_list(Viewer& v);
// The caption of the Recalculate/Cancel button and the enabling of "Copy all" and "Export...".
void update_buttons(Viewer& v);

// The brush and text colours for a control's colour request (WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC).
LRESULT colour_request(Viewer& v, UINT message, HDC dc, HWND control);
// The list's custom draw: rows drawn as matching or not matching.
LRESULT draw_list_item(const Viewer& v, NMLVCUSTOMDRAW& draw);

}  // namespace qln_ui
