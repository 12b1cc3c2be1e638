// What the test host reads off the screen: screenshots of a window as it shows, saved as BMP files
// for the run script to convert, and the colours that controls and list rows are drawn in.
#pragma once

#include <windows.h>

#include <string>

namespace host {

// Saves the window's client area, framed on a margin, as <screenshot folder>\<name>.bmp.
void capture_window(HWND window, const std::wstring& name);
// Repaints the window fully, lets it settle, then captures it.
void save_screenshot(HWND window, const std::wstring& name);

COLORREF pixel_at(HWND window, int x, int y);
// True when some pixel of the control's client area has colour `want`.
bool control_shows_colour(HWND control, COLORREF want);
// How a control's text stands out: its background (the colour most of its pixels have), the colour
// of its pixels farthest from that, and their contrast ratio as WCAG 2 defines it (1 to 21).
struct Contrast {
    COLORREF background = 0;
    COLORREF text_colour = 0;
    double ratio = 1;
    bool background_is_dark = false;  // relative luminance below that of mid grey
    std::wstring text() const;
};
Contrast text_contrast(HWND control);

// True when some pixel of the list row (every third column of pixels) has colour `want`.
bool row_shows_colour(HWND viewer, int row, COLORREF want);

}  // namespace host
