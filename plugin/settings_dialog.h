// The modal settings dialog: font, text form of hashes, automatic behaviour, HMAC key and the
// algorithms to calculate. It edits a fresh copy of the INI file's settings and knows nothing of
// the viewer: the caller decides what to do once the settings have changed.
#pragma once

#include <windows.h>

namespace qln_ui {

// Shows the dialog over the top-level window that contains `owner`, with the owner's top-level
// window disabled meanwhile. True when the user confirmed with OK and the settings were saved to the
// INI file; false (nothing saved) for Cancel, Escape, the close box, a quit message or a dialog that
// could not be created.
bool run_settings_dialog(HWND owner);

}  // namespace qln_ui
