// Where the viewer's controls stand: the DPI-scaled layout, whose heights follow the fonts, and the
// title line's text fitted to its width.
#pragma once

#include "plugin/viewer.h"

namespace qln_ui {

// Places the controls for the current client size, fonts and `v.dpi`, shows the checksum lines
// only while there are any, and fits the title line's text and the lists' columns.
void layout_controls(Viewer& v);
// Refreshes the title line (name, size, date) and `v.file_size`.
void update_file_line(Viewer& v);

}  // namespace qln_ui
