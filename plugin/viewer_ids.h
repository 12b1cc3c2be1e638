// The viewer's control ids and colours, named once for the viewer and for the test host that
// finds its controls and checks what they are drawn in.
#pragma once

#include <windows.h>

namespace qln_ui {

// Control ids of the viewer.
enum ControlId : int {
    kIdTitle = 100,
    kIdCompareLabel = 101,
    kIdCompareEdit = 102,
    kIdCompareResult = 103,
    kIdCheckfileResult = 104,
    kIdList = 105,
    kIdProgress = 106,
    kIdStatus = 107,
    kIdCopyAll = 108,
    kIdExport = 109,
    kIdSettings = 110,
    kIdRecalc = 111,
    kIdCheckList = 112,      // the list check's rows
    kIdFailuresFirst = 113,  // the list check's "Failures first" check box
    kIdModeButton = 114,     // "Hash this file" / "Check the list"
};

// The columns of the list check.
enum CheckColumn : int {
    kColumnFile = 0,
    kColumnAlgorithm = 1,
    kColumnVerdict = 2,
    kColumnExpected = 3,
    kColumnActual = 4
};

// The dark scheme's own colours; the light scheme takes the system's.
inline constexpr COLORREF kDarkBack = RGB(0x20, 0x20, 0x20);
inline constexpr COLORREF kDarkText = RGB(0xEB, 0xEB, 0xEB);
inline constexpr COLORREF kDarkHeaderBack = RGB(0x2B, 0x2B, 0x2B);
inline constexpr COLORREF kDarkHeaderLine = RGB(0x4D, 0x4D, 0x4D);
inline constexpr COLORREF kDarkDimText = RGB(0x9A, 0x9A, 0x9A);

// Colours of the verdict lines and highlighted rows, light and dark.
struct Palette {
    COLORREF verdict_ok;
    COLORREF verdict_bad;
    COLORREF match_back;
    COLORREF match_text;
    COLORREF mismatch_back;
    COLORREF mismatch_text;
};
inline constexpr Palette kLight{RGB(0x00, 0x78, 0x28), RGB(0xBE, 0x14, 0x14), RGB(0xC6, 0xEF, 0xCE),
                                RGB(0x00, 0x46, 0x14), RGB(0xFF, 0xCD, 0xCD), RGB(0x78, 0x00, 0x00)};
inline constexpr Palette kDark{RGB(0x6E, 0xDC, 0x82), RGB(0xFF, 0x82, 0x82), RGB(0x18, 0x60, 0x28),
                               RGB(0xFF, 0xFF, 0xFF), RGB(0x6E, 0x24, 0x24), RGB(0xFF, 0xFF, 0xFF)};

}  // namespace qln_ui
