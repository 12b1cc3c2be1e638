// The keys of the viewer's child controls: Tab and Shift+Tab move the focus, Enter presses a
// focused button, the Menu key or Shift+F10 opens a list's context menu, and the keys the viewer does
// not use go back to the host, so that the Lister window's own keys keep working while a control has
// the focus. What a control keeps for itself follows from its kind (viewer_controls.h).
#pragma once

#include <windows.h>

#include "plugin/viewer.h"

namespace qln_ui {

// Routes the keys of `control`, one of the viewer's, for as long as the control lives; on a list it
// also draws the header in the dark scheme.
void route_control_keys(Viewer& v, HWND control);

}  // namespace qln_ui
