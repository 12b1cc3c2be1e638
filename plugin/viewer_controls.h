// The viewer's child controls, from one table: what each is, its caption, font and view. Their
// creation, fonts, colour schemes, which of them the view on show shows, their captions and the
// enabling of the buttons all follow the table; nothing here decides or starts anything.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "plugin/viewer.h"
#include "plugin/viewer_ids.h"

namespace qln_ui {

// What a control is, and so its window class, its edge, its theme in the dark scheme, the keys it
// keeps for itself and the room around its caption.
enum class ControlKind : uint8_t { label, edit, rows, progress, button, check_box };
// The font a control shows its text in.
enum class ControlFont : uint8_t { ui, bold, hash };
// The view that shows a control; `lists`: either view of a file that is a checksum list.
enum class ShownIn : uint8_t { both, hashing, checking, lists };

// One control of the viewer.
struct ControlRow {
    int id;
    HWND Viewer::*field;
    ControlKind kind;
    DWORD style;  // besides child and visible
    ControlFont font;
    ShownIn shown;
    const wchar_t* caption;                  // at creation
    const wchar_t* other_caption = nullptr;  // the caption of its other state
};

// The viewer's controls (kControls in viewer_controls.cpp), in creation order, which is also the
// order Tab moves the focus in; their ids run from kIdTitle to kIdModeButton without a gap.
inline constexpr size_t kViewerControlCount = kIdModeButton - kIdTitle + 1;
std::span<const ControlRow> viewer_controls();

// The table's row for a control id; the title's for an id not in the table.
const ControlRow& control_row(int id);
// The table's row for one of the viewer's controls; null for any other window.
const ControlRow* row_of(const Viewer& v, HWND control);
// Whether `control` is one of the viewer's lists of rows: the hashing view's or the list check's.
bool is_rows(const Viewer& v, HWND control);
// The widest of a control's captions in `font`, plus the room its kind leaves around a caption.
int caption_width(const Viewer& v, int id, HFONT font);
// Shows the caption of a control's other state (`other`) or its first.
void show_caption(const Viewer& v, int id, bool other);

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
// (Re)creates the hash font from the settings and the DPI, for the lists and the compare box.
void apply_hash_font(Viewer& v);
// Whether a control is on show: in the view on show, and for the checksum lines, while there are any.
bool control_shown(const Viewer& v, const ControlRow& entry);
// Shows the controls of the view on show and hides the others'.
void show_view_controls(Viewer& v);
// The caption of the Recalculate/Cancel button and the enabling of "Copy all" and "Export...".
void update_buttons(Viewer& v);

}  // namespace qln_ui
