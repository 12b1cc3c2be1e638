// The viewer's colours as it draws them: the static texts and verdict lines, the rows marked by a
// check, the owner-drawn checksum lines and the lists' header in the dark scheme. Everything here
// paints the Viewer record as it is.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "plugin/viewer.h"

namespace qln_ui {

// The brush and text colours for a control's colour request (WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC).
LRESULT colour_request(Viewer& v, UINT message, HDC dc, HWND control);
// The hashing view's custom draw: rows drawn as matching or not matching, hash cells without a hash dimmed.
LRESULT draw_list_item(const Viewer& v, NMLVCUSTOMDRAW& draw);
// The list check's custom draw: failed rows in the failure colours, the verdict cell of a file
// that holds in the match colours.
LRESULT draw_check_item(const Viewer& v, NMLVCUSTOMDRAW& draw);
// Paints the checksum line control (owner-drawn): each line in its verdict's colour, cut with an
// ellipsis at its own end.
void draw_checksum_lines(const Viewer& v, const DRAWITEMSTRUCT& item);
// A list's header in the dark scheme, drawn here: the system draws it light whatever the scheme
// where no dark theme exists, and dark text on the themed header elsewhere.
LRESULT draw_dark_header(const Viewer& v, HWND header, NMCUSTOMDRAW& draw);

}  // namespace qln_ui
