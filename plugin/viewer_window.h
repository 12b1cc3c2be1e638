// The viewer window: its birth, reuse for the next file and death, and the window procedure that
// routes every message and user action to the controls, the views, the result actions and the
// settings dialog. Computations start here and in views.cpp, never from an action.
#pragma once

#include <windows.h>

#include <string>

#include "plugin/viewer.h"

namespace qln_ui {

// The Viewer attached to a window of this plug-in's viewer class, or null for any other window.
Viewer* viewer_of(HWND window);

// Creates the viewer window as a child filling `parent`, with its Viewer attached; starts the first
// computation when the settings ask for it. Null when the window cannot be created.
HWND create_viewer(HWND parent, const std::u16string& path, int show_flags);

// Shows another file in an existing viewer and computes it. False when the window has no Viewer.
bool load_next_file(HWND list_window, const std::u16string& path, int show_flags);

// Stops the computation (returns only once the worker has ended), destroys the window and frees the
// Viewer. A window without a Viewer is only destroyed.
void close_viewer(HWND list_window);

}  // namespace qln_ui
