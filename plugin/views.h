// The viewer's two views of a file and the one home of the switch between them: which view a file
// opens in, "Hash this file" and "Check the list", and what the controls and commands the views
// share (Recalculate, Copy all, Export..., Ctrl+C, the context menu) mean in the view on show. Each
// view keeps its own state (HashingView, ListCheckView); the views' own work is in hashing_view.h
// and list_check_view.h.
#pragma once

#include <windows.h>

#include "plugin/viewer.h"

namespace qln_ui {

// The view for the file on show, from the reloaded settings: the list check for a checksum list when
// the settings check lists, else the hashing view (and the last check is forgotten).
void choose_view(Viewer& v);
// Shows the controls of the view on show and hides the other's, lays them out, and moves the focus
// with its view.
void show_view(Viewer& v);
// "Hash this file" and "Check the list": the other view of a list, computed anew.
void switch_view(Viewer& v);

// Starts the computation of the view on show, stopping a running one first: the hashes, or the
// check of the list.
void start_compute(Viewer& v);
// Before the first computation, when the settings do not compute at once.
void show_idle(Viewer& v);
// Shows what the view holds in the settings' new text form; nothing is computed again.
void show_in_new_form(Viewer& v);

// The rows of the view on show.
HWND shown_list(const Viewer& v);
// Whether the view has something for "Copy all" and "Export...": results, or the verdicts of a
// check that has ended (also a cancelled one).
bool has_output(const Viewer& v);
// Whether "Export..." acts: results, or a list read whose check has ended.
bool can_export(const Viewer& v);
// "Copy all": every result, or every row's verdict.
void copy_everything(Viewer& v);
// Ctrl+C or Ctrl+Insert in the rows: the selected hashes, or the selected rows' verdicts.
void copy_from_keys(Viewer& v);
// The verdict the line under the compare row is coloured by: the compare box's in the hashing view,
// the whole check's in the list check.
qln::Verdict verdict_line_state(const Viewer& v);
// The context menu of the view on show at a screen point, and what was chosen in it.
void menu_at(Viewer& v, POINT screen);

}  // namespace qln_ui
