#include "plugin/ui_util.h"

#include <cstdio>
#include <mutex>

#include "platform/system_text.h"

namespace qln_ui {

HINSTANCE g_module = nullptr;

namespace {

int screen_dpi() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

}  // namespace

std::wstring base_name(std::wstring_view path) { return to_wide(qln::base_name(to_u16(path))); }

std::wstring parent_folder(std::wstring_view path) { return to_wide(qln::parent_folder(to_u16(path))); }

std::wstring window_text(HWND window) {
    int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

std::string format_size(uint64_t bytes) {
    char text[64];
    if (bytes < 1024) {
        std::snprintf(text, sizeof(text), "%llu B", static_cast<unsigned long long>(bytes));
        return text;
    }
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int divisions = 0;
    while (divisions < 4 && (divisions == 0 || value >= 1024)) {
        value /= 1024;
        ++divisions;
    }
    std::snprintf(text, sizeof(text), "%.2f %s", value, units[divisions - 1]);
    return text;
}

std::string format_speed(uint64_t bytes, uint64_t ms) {
    if (ms == 0) ms = 1;
    return format_size(bytes * 1000 / ms) + "/s";
}

std::string format_duration(uint64_t seconds) {
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof(text), "%llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
                      static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    else
        std::snprintf(text, sizeof(text), "%u:%02u", static_cast<unsigned>(seconds / 60),
                      static_cast<unsigned>(seconds % 60));
    return text;
}

std::wstring group_digits(uint64_t n) {
    std::wstring digits = std::to_wstring(n);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, L',');
    return digits;
}

int scale(int length, int dpi) { return MulDiv(length, dpi, 96); }

int query_window_dpi(HWND window) {
    // Absent before Windows 10 1607, so looked up by name.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static GetDpiForWindowFn get_dpi = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        if (user32)
            get_dpi =
                reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
    });
    if (get_dpi != nullptr && window != nullptr) {
        UINT dpi = get_dpi(window);
        if (dpi != 0) return static_cast<int>(dpi);
    }
    int dpi = screen_dpi();
    return dpi != 0 ? dpi : 96;
}

HFONT create_message_font(int dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = 504;
    static_assert(sizeof(NONCLIENTMETRICSW) == 504, "the metrics size the system expects");
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 504, &metrics, 0))
        return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTW font = metrics.lfMessageFont;
    font.lfHeight = MulDiv(font.lfHeight, dpi, screen_dpi());
    return CreateFontIndirectW(&font);
}

HFONT create_hash_font(const qln::Settings& s, int dpi) {
    std::wstring face = to_wide(s.font_face);
    return CreateFontW(-MulDiv(s.font_size, dpi, 72), 0, 0, 0, s.font_weight, s.font_italic, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       FIXED_PITCH | FF_MODERN, face.c_str());
}

}  // namespace qln_ui
