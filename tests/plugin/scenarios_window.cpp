// The viewer's window as it is created, laid out and closed: the detect string, controls and layout,
// the file line and hashes of a file, a DPI change, a tiny window, a second close, a long name, 144 DPI.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host.h"
#include "scenarios.h"
#include "screens.h"

namespace host {

namespace {

void test_layout_96(HWND v) {
    check_rect(v, kIdTitle, 8, 8, 584, 22, "layout 96 dpi: title line");
    check_rect(v, kIdCompareLabel, 8, 38, 104, 22, "layout 96 dpi: compare label");
    check_rect(v, kIdCompareEdit, 112, 34, 480, 26, "layout 96 dpi: compare box");
    check_rect(v, kIdCompareResult, 8, 64, 584, 22, "layout 96 dpi: compare verdict");
    // Progress bar and status line have a row of their own across the width, above the buttons.
    check_rect(v, kIdList, 8, 90, 584, 236, "layout 96 dpi: list");
    check_rect(v, kIdProgress, 8, 334, 584, 8, "layout 96 dpi: progress bar");
    check_rect(v, kIdStatus, 8, 344, 584, 18, "layout 96 dpi: status line");
    check_rect(v, kIdRecalc, 500, 366, 92, 26, "layout 96 dpi: Recalculate");
    check_rect(v, kIdSettings, 404, 366, 92, 26, "layout 96 dpi: Settings...");
    check_rect(v, kIdExport, 308, 366, 92, 26, "layout 96 dpi: Export...");
    check_rect(v, kIdCopyAll, 212, 366, 92, 26, "layout 96 dpi: Copy all");
    check(!IsWindowVisible(item(v, kIdCheckfileResult)), "checksum line hidden without checksum entries");
}

void test_layout_144(HWND v) {
    check_rect(v, kIdTitle, 12, 12, 876, 33, "layout 144 dpi: title line");
    check_rect(v, kIdCompareLabel, 12, 57, 156, 33, "layout 144 dpi: compare label");
    check_rect(v, kIdCompareEdit, 168, 51, 720, 39, "layout 144 dpi: compare box");
    check_rect(v, kIdCompareResult, 12, 96, 876, 33, "layout 144 dpi: compare verdict");
    check_rect(v, kIdList, 12, 135, 876, 354, "layout 144 dpi: list");
    check_rect(v, kIdProgress, 12, 501, 876, 12, "layout 144 dpi: progress bar");
    check_rect(v, kIdStatus, 12, 516, 876, 27, "layout 144 dpi: status line");
    check_rect(v, kIdRecalc, 750, 549, 138, 39, "layout 144 dpi: Recalculate");
    check_rect(v, kIdSettings, 606, 549, 138, 39, "layout 144 dpi: Settings...");
    check_rect(v, kIdExport, 462, 549, 138, 39, "layout 144 dpi: Export...");
    check_rect(v, kIdCopyAll, 318, 549, 138, 39, "layout 144 dpi: Copy all");
}

void test_controls(HWND v) {
    struct {
        int id;
        const wchar_t* cls;
        const wchar_t* text;
    } const expected[] = {
        {kIdTitle, L"Static", nullptr},
        {kIdCompareLabel, L"Static", L"Compare with:"},
        {kIdCompareEdit, L"Edit", L""},
        {kIdCompareResult, L"Static", nullptr},
        {kIdCheckfileResult, L"Static", nullptr},
        {kIdList, L"SysListView32", nullptr},
        {kIdProgress, L"msctls_progress32", nullptr},
        {kIdStatus, L"Static", nullptr},
        {kIdCopyAll, L"Button", L"Copy all"},
        {kIdExport, L"Button", L"Export..."},
        {kIdSettings, L"Button", L"Settings..."},
        {kIdRecalc, L"Button", nullptr},
    };
    bool ok = true;
    std::wstring detail;
    for (const auto& e : expected) {
        HWND c = item(v, e.id);
        wchar_t cls[64] = {};
        GetClassNameW(c, cls, 64);
        if (!c || _wcsicmp(cls, e.cls) != 0 || (e.text && text_of(c) != e.text)) {
            ok = false;
            detail += L"id " + std::to_wstring(e.id) + L" is " + cls + L" '" + text_of(c) + L"'; ";
        }
    }
    std::wstring recalc = text_of(item(v, kIdRecalc));
    if (recalc != L"Recalculate" && recalc != L"Cancel") {
        ok = false;
        detail += L"id " + std::to_wstring(kIdRecalc) + L" reads " + recalc;
    }
    check(ok, "twelve controls with their ids, classes and texts", detail);
    wchar_t cue[128] = {};
    SendMessageW(item(v, kIdCompareEdit), EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 128);
    check(std::wstring(cue) == L"Paste the expected hash here (hex or Base64)", "compare box cue text", cue);
    wchar_t cls[32];
    GetClassNameW(v, cls, 32);
    check(std::wstring(cls) == L"QuillonViewer" && text_of(v) == L"Quillon" && GetParent(v) == g_lister,
          "viewer window class, title and parent");
}

}  // namespace

HWND open_main_file() {
    reset_ini();
    HWND v = load(L"data.bin");
    if (!check_ok(v)) return nullptr;
    wait_done(v);
    return v;
}

void test_detect_string() {
    char buffer[128];
    std::memset(buffer, 'x', sizeof(buffer));
    g_plugin->get_detect_string(buffer, sizeof(buffer));
    check(std::strcmp(buffer, "EXT=\"QUILLON-MANUAL-ONLY\"") == 0, "detect string is the manual-only expression");
    std::memset(buffer, 'x', sizeof(buffer));
    g_plugin->get_detect_string(buffer, 5);
    check(std::strcmp(buffer, "EXT=") == 0 && buffer[5] == 'x',
          "detect string is cut to a tiny buffer, zero-terminated");
    std::memset(buffer, 'x', sizeof(buffer));
    g_plugin->get_detect_string(buffer, 1);
    check(buffer[0] == 0 && buffer[1] == 'x', "detect string in a one-byte buffer is empty");
}

// data.bin opened: the controls, their layout, and the file line and hashes once the calculation is done.
void test_main_file() {
    reset_ini();
    HWND v = load(L"data.bin");
    check(v != nullptr, "ListLoadW creates the viewer");
    if (!v) return;
    test_controls(v);
    test_layout_96(v);
    check(status_starts(v, L"Calculating") || status_starts(v, L"Done in "), "status shows the calculation",
          status_of(v));
    bool done = wait_done(v);
    check(done, "status reaches \"Done in ...\"", status_of(v));
    std::wstring status = status_of(v);
    check(status.find(L" ms (") != std::wstring::npos && status.back() == L')' &&
              status.find(L"/s)") != std::wstring::npos,
          "done line carries time and speed", status);
    std::wstring detail;
    check(rows_match_file(v, L"data.bin", detail), "list rows show the independent hashes of data.bin", detail);
    std::wstring title = text_of(item(v, kIdTitle));
    check(starts_with(title, L"data.bin   -   2.86 MB (3000000 bytes)   -   2"), "file line: name, size, date", title);
    check(SendMessageW(item(v, kIdProgress), PBM_GETPOS, 0, 0) == 1000, "progress bar full after completion");
    check(text_of(item(v, kIdRecalc)) == L"Recalculate" && IsWindowEnabled(item(v, kIdCopyAll)) &&
              IsWindowEnabled(item(v, kIdExport)),
          "buttons after completion");
    check(text_of(item(v, kIdCompareResult)) == L"Paste a known hash above to verify the file.",
          "compare line invites a paste", text_of(item(v, kIdCompareResult)));
    close(v);
}

// A DPI change message: the same layout scaled by 1.5, and back.
void test_dpi_change() {
    HWND v = open_main_file();
    if (!v) return;
    RECT wr{};
    GetWindowRect(g_lister, &wr);
    SendMessageW(v, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&wr));
    pump_for(100);
    check_rect(v, kIdRecalc, 600 - 12 - 138, 400 - 12 - 39, 138, 39,
               "after a DPI change to 144 the buttons are 138 x 39");
    check_rect(v, kIdList, 12, 135, 576, 154, "after a DPI change to 144 the list keeps m = 12");
    {
        // Labels and buttons get the system message font at the new DPI as well.
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        const LONG want = MulDiv(metrics.lfMessageFont.lfHeight, 144, 96);
        const LOGFONTW button = font_of(item(v, kIdRecalc)), title = font_of(item(v, kIdTitle)),
                       status = font_of(item(v, kIdStatus));
        check(button.lfHeight == want && title.lfHeight == want && status.lfHeight == want && title.lfWeight == 600,
              "after a DPI change to 144 labels and buttons get the message font at 144 dpi",
              L"want " + std::to_wstring(want) + L", button " + std::to_wstring(button.lfHeight) + L", title " +
                  std::to_wstring(title.lfHeight) + L", status " + std::to_wstring(status.lfHeight));
    }
    SendMessageW(v, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&wr));
    pump_for(100);
    check_rect(v, kIdList, 8, 90, 584, 236, "DPI change back to 96 restores the layout");
    save_screenshot(g_lister, L"viewer-light");
    close(v);
}

// A window too small for the bottom bar keeps minimum sizes.
void test_tiny_window() {
    HWND v = open_main_file();
    if (!v) return;
    SetWindowPos(g_lister, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
    pump_for(100);
    RECT small = rect_in_viewer(v, kIdList);
    RECT bar = rect_in_viewer(v, kIdProgress);
    RECT line = rect_in_viewer(v, kIdStatus);
    check(small.bottom - small.top == 40 && bar.right - bar.left == small.right - small.left &&
              line.right - line.left == small.right - small.left && line.top > bar.bottom,
          "tiny window: list 40 high, progress bar and status line as wide as the list, below it",
          rect_text(small) + L" " + rect_text(bar) + L" " + rect_text(line));
    RECT want{0, 0, 600, 400};
    AdjustWindowRectEx(&want, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(g_lister, nullptr, 0, 0, want.right - want.left, want.bottom - want.top, SWP_NOMOVE | SWP_NOZORDER);
    pump_for(100);
    close(v);
}

void test_close_twice() {
    HWND v = open_main_file();
    if (!v) return;
    close(v);
    check(!IsWindow(v), "ListCloseWindow destroys the viewer");
    // A second close gets a handle that is no window any more: it must leave the host's window alone.
    g_plugin->close_window(v);
    pump_for(50);
    check(IsWindow(g_lister) && IsWindowVisible(g_lister) && GetWindow(g_lister, GW_CHILD) == nullptr,
          "ListCloseWindow twice leaves the Lister window as it was, without a viewer");
}

// A name too long for the title line is shortened in its middle: its start, its end, the size and
// the date stay in view.
void test_long_name() {
    reset_ini();
    const std::wstring name =
        L"Quarterly-backup-of-the-whole-project-tree-with-every-branch-and-tag-"
        L"kept-for-the-auditors-2024-06-30-final-version.iso";
    write_file(path_of(name), "long name");
    HWND v = load(name);
    if (!check_ok(v)) return;
    wait_done(v);
    HWND title = item(v, kIdTitle);
    const std::wstring text = text_of(title);
    HDC dc = GetDC(title);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(title, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(title, dc);
    RECT client{};
    GetClientRect(title, &client);
    const size_t dots = text.find(L"\u2026");
    check(dots != std::wstring::npos && starts_with(text, name.substr(0, 8)) &&
              text.find(L"final-version.iso   -   9 B (9 bytes)   -   2") != std::wstring::npos &&
              extent.cx <= client.right,
          "a long name is shortened in its middle; size and date stay whole within the line",
          text + L" (" + std::to_wstring(extent.cx) + L" of " + std::to_wstring(client.right) + L")");
    save_screenshot(g_lister, L"viewer-long-name");
    // A wider window shows more of the name.
    RECT want{0, 0, 1000, 400};
    AdjustWindowRectEx(&want, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(g_lister, nullptr, 0, 0, want.right - want.left, want.bottom - want.top, SWP_NOMOVE | SWP_NOZORDER);
    pump_for(100);
    const std::wstring wider = text_of(title);
    check(wider.size() > text.size(), "in a wider window the title shows more of the name", wider);
    want = {0, 0, 600, 400};
    AdjustWindowRectEx(&want, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(g_lister, nullptr, 0, 0, want.right - want.left, want.bottom - want.top, SWP_NOMOVE | SWP_NOZORDER);
    pump_for(100);
    close(v);
    DeleteFileW(path_of(name).c_str());
}

void test_viewer_144dpi() {
    reset_ini();
    HWND v = load(L"small.txt");
    if (!check_ok(v)) return;
    wait_done(v);
    // Every font follows the viewer's DPI: the default 10-point hash font is 20 pixels high at 144 dpi,
    // and the labels and buttons get the system message font of this 144-dpi screen (bold on the title).
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    const LONG message_height = metrics.lfMessageFont.lfHeight;
    const LOGFONTW list = font_of(item(v, kIdList)), edit = font_of(item(v, kIdCompareEdit));
    const LOGFONTW button = font_of(item(v, kIdRecalc)), title = font_of(item(v, kIdTitle));
    std::wstring heights =
        L"list " + std::to_wstring(list.lfHeight) + L", compare box " + std::to_wstring(edit.lfHeight) + L", button " +
        std::to_wstring(button.lfHeight) + L", title " + std::to_wstring(title.lfHeight) + L" weight " +
        std::to_wstring(title.lfWeight) + L", system message font " + std::to_wstring(message_height);
    std::printf("INFO fonts at 144 dpi: %s\n", narrow(heights).c_str());
    check(list.lfHeight == -20 && edit.lfHeight == -20, "144 dpi: list and compare box get the hash font of 20 pixels",
          heights);
    check(message_height != 0 && button.lfHeight == message_height && title.lfHeight == message_height &&
              title.lfWeight == 600,
          "144 dpi: buttons get the system message font at 144 dpi, the title its bold form", heights);
    test_layout_144(v);
    save_screenshot(g_lister, L"viewer-144dpi");
    close(v);
}

}  // namespace host
