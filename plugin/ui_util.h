// Small helpers every window of the plug-in uses: text at the Windows edge, parts of paths, size
// texts, and lengths and fonts at a window's DPI. Nothing here knows the viewer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "services/settings.h"

namespace qln_ui {

// The plug-in module, stored when the process attaches it; every class and window is made with it.
extern HINSTANCE g_module;

// Text at the Windows edge: wchar_t and char16_t are both UTF-16 units here.
inline std::wstring to_wide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }
inline std::u16string to_u16(std::wstring_view s) { return std::u16string(s.begin(), s.end()); }
inline std::wstring utf8_to_wide(std::string_view s) { return to_wide(qln::utf8_to_utf16(s)); }
inline std::string wide_to_utf8(std::wstring_view s) { return qln::utf16_to_utf8(to_u16(s)); }

// qln::base_name and qln::parent_folder for wide text: the parts of a path around its last
// backslash or slash.
std::wstring base_name(std::wstring_view path);
std::wstring parent_folder(std::wstring_view path);
// The whole text of a window or control.
std::wstring window_text(HWND window);

// "1023 B", "1.50 KB" ... "TB" (never a larger unit), and that size per second with "/s";
// a time of 0 ms counts as 1.
std::string format_size(uint64_t bytes);
std::string format_speed(uint64_t bytes, uint64_t ms);
// "0:05", "12:34", "1:02:03".
std::string format_duration(uint64_t seconds);
// A count with its thousands grouped: "5,000".
std::wstring group_digits(uint64_t n);

// A length given in 96-DPI units, at `dpi` (rounded to nearest). Every layout number goes through it.
int scale(int length, int dpi);
// The DPI of a window (GetDpiForWindow where the system has it), else the screen's, else 96.
int query_window_dpi(HWND window);
// The system message font at `dpi`; the stock GUI font when the metrics cannot be read. The caller
// deletes what it gets (deleting the stock font is harmless).
HFONT create_message_font(int dpi);
// The fixed-pitch font of the hashes, as the settings describe it, at `dpi`. The caller deletes it.
HFONT create_hash_font(const qln::Settings& s, int dpi);

}  // namespace qln_ui
