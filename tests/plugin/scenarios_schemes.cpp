// The host's colour schemes: the viewer dark or light as the host asks, and following the scheme of
// each next file in both directions.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "host.h"
#include "scenarios.h"
#include "screens.h"

namespace host {

namespace {

// The contrast of the title, compare and status texts against what they are drawn on, and the
// viewer's background: what a user sees of a scheme.
void check_scheme(HWND v, bool dark, const std::string& label) {
    const COLORREF back = dark ? kDarkBack : GetSysColor(COLOR_BTNFACE);
    check(pixel_at(v, 2, 2) == back, label + ": viewer background", std::to_wstring(pixel_at(v, 2, 2)));
    HWND list = item(v, kIdList);
    const COLORREF list_back = dark ? kDarkBack : GetSysColor(COLOR_WINDOW);
    const COLORREF list_text = dark ? kDarkText : GetSysColor(COLOR_WINDOWTEXT);
    check(static_cast<COLORREF>(SendMessageW(list, LVM_GETBKCOLOR, 0, 0)) == list_back &&
              static_cast<COLORREF>(SendMessageW(list, LVM_GETTEXTCOLOR, 0, 0)) == list_text,
          label + ": list colours");
    SetWindowTextW(item(v, kIdCompareEdit), L"0123");
    pump_for(200);
    check(pixel_at(item(v, kIdCompareEdit), 2, 2) == list_back, label + ": compare box background",
          std::to_wstring(pixel_at(item(v, kIdCompareEdit), 2, 2)));
    std::wstring detail;
    bool readable = true;
    for (int id : {kIdTitle, kIdCompareLabel, kIdCompareEdit, kIdCompareResult, kIdStatus}) {
        const Contrast c = text_contrast(item(v, id));
        detail += L"id " + std::to_wstring(id) + L" " + c.text() + L"; ";
        readable = readable && c.ratio >= 4.5 && c.background_is_dark == dark;
    }
    check(readable, label + ": title, compare and status texts readable on their background (4.5:1 or more)", detail);
    SetWindowTextW(item(v, kIdCompareEdit), L"");
    pump_for(50);
}

}  // namespace

void test_dark() {
    reset_ini();
    HWND v = load(L"verify\\target.bin", 128);
    if (!check_ok(v)) return;
    wait_done(v);
    check_scheme(v, true, "dark scheme");
    SetWindowTextW(item(v, kIdCompareEdit), g_expected[L"target.bin"].at(L"MD5").c_str());
    pump_for(200);
    check(control_shows_colour(item(v, kIdCompareResult), kDark.verdict_ok), "dark scheme: match verdict colour");
    save_screenshot(g_lister, L"viewer-dark");
    // The next file with another scheme: all of the viewer follows it, in both directions.
    std::wstring next = path_of(L"small.txt");
    check(g_plugin->load_next_w(g_lister, v, next.data(), 0) == 0, "ListLoadNextW returns 0 for its viewer");
    wait_done(v);
    check(text_of(item(v, kIdCompareEdit)).empty() &&
              text_of(item(v, kIdCompareResult)) == L"Paste a known hash above to verify the file.",
          "next file empties the compare box");
    std::wstring detail;
    check(rows_match_file(v, L"small.txt", detail), "next file's hashes shown", detail);
    check_scheme(v, false, "dark, then a light next file");
    save_screenshot(g_lister, L"viewer-dark-then-light");
    close(v);

    v = load(L"small.txt");
    wait_done(v);
    check_scheme(v, false, "light scheme");
    next = path_of(L"verify\\target.bin");
    g_plugin->load_next_w(g_lister, v, next.data(), 128);
    wait_done(v);
    check_scheme(v, true, "light, then a dark next file");
    SetWindowTextW(item(v, kIdCompareEdit), g_expected[L"target.bin"].at(L"MD5").c_str());
    pump_for(200);
    save_screenshot(g_lister, L"viewer-light-then-dark");
    close(v);
}

}  // namespace host
