#include "screens.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <map>

#include "host.h"

namespace host {

// The window's client area on a plain margin with a thin frame around it. Without a window
// manager nobody paints a top-level window's caption and borders, so its whole rectangle would show
// a black caption strip and whatever lies under its borders, and its edge would touch the picture's.
void capture_window(HWND window, const std::wstring& name) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const int margin = 12;
    const int cw = client.right - client.left, ch = client.bottom - client.top;
    const int w = cw + 2 * margin, h = ch + 2 * margin;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const RECT all{0, 0, w, h}, frame{margin - 1, margin - 1, margin + cw + 1, margin + ch + 1};
    HBRUSH back = CreateSolidBrush(RGB(0xB8, 0xB8, 0xB8)), line = CreateSolidBrush(RGB(0x40, 0x40, 0x40));
    FillRect(memory, &all, back);
    FrameRect(memory, &frame, line);
    DeleteObject(back);
    DeleteObject(line);
    BitBlt(memory, margin, margin, cw, ch, screen, origin.x, origin.y, SRCCOPY);
    SelectObject(memory, old);
    const DWORD stride = ((static_cast<DWORD>(w) * 3 + 3) & ~3u);
    const DWORD image = stride * static_cast<DWORD>(h);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
    file.bfSize = file.bfOffBits + image;
    std::string data(reinterpret_cast<const char*>(&file), sizeof(file));
    data.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
    data.append(static_cast<const char*>(bits), image);
    write_file(g_shots + name + L".bmp", data);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

void save_screenshot(HWND window, const std::wstring& name) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump_for(300);
    capture_window(window, name);
}

COLORREF pixel_at(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
}

bool control_shows_colour(HWND control, COLORREF want) {
    RECT r{};
    GetClientRect(control, &r);
    HDC dc = GetDC(control);
    bool found = false;
    for (int y = r.top; y < r.bottom && !found; ++y)
        for (int x = r.left; x < r.right && !found; ++x) found = GetPixel(dc, x, y) == want;
    ReleaseDC(control, dc);
    return found;
}

namespace {

double relative_luminance(COLORREF c) {
    auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
}

double contrast_ratio(COLORREF a, COLORREF b) {
    const double x = relative_luminance(a), y = relative_luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

}  // namespace

std::wstring Contrast::text() const {
    wchar_t buffer[96];
    std::swprintf(buffer, 96, L"%06lX on %06lX: %.1f:1", static_cast<unsigned long>(text_colour),
                  static_cast<unsigned long>(background), ratio);
    return buffer;
}

Contrast text_contrast(HWND control) {
    RECT r{};
    GetClientRect(control, &r);
    HDC dc = GetDC(control);
    std::map<COLORREF, int> counts;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) ++counts[GetPixel(dc, x, y)];
    ReleaseDC(control, dc);
    Contrast c;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            most = n;
            c.background = colour;
        }
    for (const auto& [colour, n] : counts) {
        const double ratio = contrast_ratio(colour, c.background);
        if (ratio > c.ratio) {
            c.ratio = ratio;
            c.text_colour = colour;
        }
    }
    c.background_is_dark = relative_luminance(c.background) < relative_luminance(RGB(0x80, 0x80, 0x80));
    return c;
}

bool row_shows_colour(HWND viewer, int row, COLORREF want) {
    HWND list = item(viewer, kIdList);
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    HDC dc = GetDC(list);
    bool found = false;
    for (int y = r.top; y < r.bottom && !found; ++y)
        for (int x = r.left; x < r.right && !found; x += 3) found = GetPixel(dc, x, y) == want;
    ReleaseDC(list, dc);
    return found;
}

}  // namespace host
