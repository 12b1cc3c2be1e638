/*
 * Decides whether a file is shown as hashes or as a checked list, and routes the commands both
 * views share to the one on show. choose_view settles the choice in the Viewer; show_view reads
 * it, so it comes second, and start_compute or show_idle then gives the view its content.
 * switch_view takes the same path with the view flipped. The other functions ask checking_list at
 * each call, so they follow a switch at once.
 */
#include "plugin/views.h"

#include "plugin/actions.h"
#include "plugin/compute.h"
#include "plugin/hashing_view.h"
#include "plugin/list_check_view.h"
#include "plugin/viewer_controls.h"
#include "plugin/viewer_layout.h"

namespace qln_ui {

namespace {

void run_menu_choice(Viewer& v, const MenuChoice& choice) {
    switch (choice.command) {
    case MenuCommand::kCopyHash: copy_selected(v, true); break;
    case MenuCommand::kCopyNamed: copy_selected(v, false); break;
    case MenuCommand::kCopyAll: copy_all(v); break;
    case MenuCommand::kUppercase:
    case MenuCommand::kBase64: toggle_hash_form(v, choice.command); break;
    case MenuCommand::kDisable:
        if (disable_algorithm(v, choice.row)) start_compute(v);
        break;
    default: break;
    }
}

void run_list_menu_choice(Viewer& v, MenuCommand command) {
    switch (command) {
    case MenuCommand::kCopyName: copy_list_cells(v, kColumnFile); break;
    case MenuCommand::kCopyExpected: copy_list_cells(v, kColumnExpected); break;
    case MenuCommand::kCopyActual: copy_list_cells(v, kColumnActual); break;
    case MenuCommand::kCopyVerdicts: copy_verdicts(v, false); break;
    // This menu belongs to the list check, so the toggle can only lead to the hashing view.
    case MenuCommand::kHashThisFile: switch_view(v); break;
    default: break;
    }
}

}  // namespace

void choose_view(Viewer& v) {
    qln::load_settings(v.settings);
    // Stays true while a list is shown as hashes, which lets switch_view go back; with
    // verify_lists off it is false even for a list, and switch_view does nothing.
    v.is_list = v.settings.verify_lists && qln::is_checksum_list_file(v.file_path);
    v.view = v.is_list ? ViewKind::list_check : ViewKind::hashing;
    // Another file's check keeps no memory.
    if (!checking_list(v)) forget_list_check(v);
}

void show_view(Viewer& v) {
    // The control with the focus goes with its view: the focus moves to the other view's rows.
    const HWND focus = GetFocus();
    // Taken before the controls change. Focus outside the viewer, say in the host, is left where
    // it is.
    const bool had_focus = focus != nullptr && (focus == v.hwnd || IsChild(v.hwnd, focus));
    show_view_controls(v);
    show_caption(v, kIdModeButton, !checking_list(v));
    layout_controls(v);
    if (had_focus) SetFocus(shown_list(v));
    RedrawWindow(v.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void switch_view(Viewer& v) {
    if (!v.is_list) return;
    // The worker ends while v.view still names the view it computes for.
    stop_compute(v);
    v.view = checking_list(v) ? ViewKind::hashing : ViewKind::list_check;
    v.hashing.checkfile_lines.clear();  // the hashing view shows them again once its results are in
    show_view(v);
    start_compute(v);
}

void start_compute(Viewer& v) {
    if (checking_list(v))
        start_list_check(v);
    else
        start_hashing(v);
}

void show_idle(Viewer& v) {
    if (checking_list(v))
        show_list_check_idle(v);
    else
        show_hashing_idle(v);
}

void show_in_new_form(Viewer& v) {
    if (checking_list(v)) {
        fill_check_list(v);
    } else {
        fill_list(v);
        update_verification(v);
    }
}

HWND shown_list(const Viewer& v) { return checking_list(v) ? v.check_list : v.list; }

bool has_output(const Viewer& v) {
    return checking_list(v) ? v.check.finished && !v.check.listed.empty() : v.hashing.has_results;
}

// A list that was read but has no rows can be exported, though has_output is false for it.
bool can_export(const Viewer& v) { return checking_list(v) ? v.check.finished && v.check.read : v.hashing.has_results; }

void copy_everything(Viewer& v) {
    if (checking_list(v))
        copy_verdicts(v, true);
    else
        copy_all(v);
}

void copy_from_keys(Viewer& v) {
    if (checking_list(v))
        copy_verdicts(v, false);
    else
        copy_selected(v, true);
}

qln::Verdict verdict_line_state(const Viewer& v) {
    return checking_list(v) ? v.check.line_verdict : v.hashing.compare_state;
}

void menu_at(Viewer& v, POINT screen) {
    // Copied first: the viewer may be destroyed while the menu is open, and then v must not be
    // read.
    const HWND window = v.hwnd;
    if (checking_list(v)) {
        const MenuCommand command = show_list_menu(v, screen);
        if (viewer_alive(window, &v)) run_list_menu_choice(v, command);
        return;
    }
    const MenuChoice choice = show_context_menu(v, screen);
    if (viewer_alive(window, &v)) run_menu_choice(v, choice);
}

}  // namespace qln_ui
