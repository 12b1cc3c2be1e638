// The settings dialog at a DPI: its size, controls and owner while it is open, what OK writes and
// recalculates, and that Cancel writes nothing.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "host.h"
#include "scenarios.h"
#include "screens.h"

namespace host {

namespace {

// Runs `action` on the next settings dialog to appear, on the answering thread.
void on_settings_dialog(std::function<void(HWND)> action) {
    std::lock_guard<std::mutex> guard(g_dialogs.lock);
    g_dialogs.settings_action = std::move(action);
}

// The dialog as it opens at `dpi`: its size, the OK button, the list check box, the font line, the
// algorithm list, its owner and focus; then upper case switched on and OK, which shows the results
// in the new form without computing them again.
void check_dialog_and_ok(HWND v, int dpi, const std::string& label) {
    const int client_w = MulDiv(560, dpi, 96), client_h = MulDiv(612, dpi, 96);
    std::atomic<bool> checked{false};
    std::wstring seen;
    on_settings_dialog([&](HWND d) {
        RECT c{};
        GetClientRect(d, &c);
        seen = L"client " + std::to_wstring(c.right) + L" x " + std::to_wstring(c.bottom);
        HWND ok_button = GetDlgItem(d, IDOK);
        RECT r{};
        GetWindowRect(ok_button, &r);
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
        seen += L", OK at " + rect_text(r);
        bool ok = c.right == client_w && c.bottom == client_h && r.left == MulDiv(372, dpi, 96) &&
                  r.top == MulDiv(574, dpi, 96) && r.right - r.left == MulDiv(88, dpi, 96);
        // The list check's switch, ticked as shipped.
        HWND lists = GetDlgItem(d, 312);
        seen += L", lists " + text_of(lists);
        ok = ok && text_of(lists) == L"Check the files a checksum list names when it is shown" &&
             SendMessageW(lists, BM_GETCHECK, 0, 0) == BST_CHECKED;
        HWND font_label = GetDlgItem(d, 300);
        seen += L", font " + text_of(font_label);
        ok = ok && text_of(font_label) == L"Consolas, 10 pt  -  0123456789abcdef";
        HWND algorithms = GetDlgItem(d, 308);
        // One item per catalogue row, the two XXH3 rows after the first 74 included.
        seen += L", " + std::to_wstring(SendMessageW(algorithms, LVM_GETITEMCOUNT, 0, 0)) + L" algorithms";
        ok = ok && SendMessageW(algorithms, LVM_GETITEMCOUNT, 0, 0) == 76;
        // Wine draws no group headers; say what the list reports so a Windows run can be compared.
        std::printf("INFO settings list: %d items, group view %d, %d groups\n",
                    static_cast<int>(SendMessageW(algorithms, LVM_GETITEMCOUNT, 0, 0)),
                    static_cast<int>(SendMessageW(algorithms, LVM_ISGROUPVIEWENABLED, 0, 0)),
                    static_cast<int>(SendMessageW(algorithms, LVM_GETGROUPCOUNT, 0, 0)));
        ok = ok && !IsWindowEnabled(g_lister) && text_of(d) == L"Quillon - Settings";
        // The keyboard starts at the first control.
        GUITHREADINFO gui{};
        gui.cbSize = sizeof(gui);
        GetGUIThreadInfo(GetWindowThreadProcessId(d, nullptr), &gui);
        seen += L", focus on " + std::to_wstring(GetDlgCtrlID(gui.hwndFocus));
        ok = ok && gui.hwndFocus == GetDlgItem(d, 301);
        checked = ok;
        // Painted in full before the picture, however busy the machine is.
        RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Sleep(300);
        capture_window(d, L"settings-" + std::to_wstring(dpi) + L"dpi");
        SendMessageW(GetDlgItem(d, 302), BM_CLICK, 0, 0);  // upper case on
        PostMessageW(d, WM_COMMAND, IDOK, 0);
    });
    const std::wstring done_line = status_of(v);
    SendMessageW(item(v, kIdSettings), BM_CLICK, 0, 0);
    check(checked,
          label + ": size, OK button, list check box, font line, algorithm list, owner disabled, first control focused",
          seen);
    check(IsWindowEnabled(g_lister), label + ": owner enabled again after OK");
    check(GetPrivateProfileIntW(L"Display", L"Uppercase", -1, g_ini.c_str()) == 1 &&
              GetPrivateProfileIntW(L"Algorithms", L"streebog-512", -1, g_ini.c_str()) == 0 &&
              GetPrivateProfileIntW(L"Algorithms", L"md5", -1, g_ini.c_str()) == 1 &&
              GetPrivateProfileIntW(L"Algorithms", L"xxh3-64", -1, g_ini.c_str()) == 0 &&
              GetPrivateProfileIntW(L"Algorithms", L"xxh3-128", -1, g_ini.c_str()) == 0,
          label + ": OK writes every setting and an explicit flag per algorithm, the new rows unticked");
    // Upper case is a matter of display: the results on show are rendered again, not computed again.
    const std::wstring md5 = hash_in_rows(rows_of(v), L"MD5");
    check(status_of(v) == done_line && !md5.empty() && md5 == upper(md5) &&
              md5.find_first_of(L"ABCDEF") != std::wstring::npos,
          label + ": OK after a change of display only shows the results in the new form without computing again",
          status_of(v) + L" / " + md5);
}

// An HMAC key changes what is computed.
void check_hmac_key_computes_again(HWND v, const std::string& label) {
    on_settings_dialog([](HWND d) {
        SendMessageW(GetDlgItem(d, 306), BM_CLICK, 0, 0);
        SetWindowTextW(GetDlgItem(d, 307), L"key");
        PostMessageW(d, WM_COMMAND, IDOK, 0);
    });
    SendMessageW(item(v, kIdSettings), BM_CLICK, 0, 0);
    check(status_starts(v, L"Calculating"), label + ": OK after a change of the HMAC settings computes again",
          status_of(v));
    wait_done(v);
    const std::wstring md5 = hash_in_rows(rows_of(v), L"HMAC-MD5");
    check(md5.size() == 32 && md5 == upper(md5), label + ": the new computation has the HMAC rows, in upper case", md5);
}

// Cancel, and a dialog destroyed by the host rather than closed: neither saves anything, and the
// Lister and the viewer work again afterwards.
void check_dialog_ends_without_saving(HWND v, const std::string& label) {
    const std::string before = read_file(g_ini);
    on_settings_dialog([](HWND d) {
        SendMessageW(GetDlgItem(d, 302), BM_CLICK, 0, 0);
        SendMessageW(GetDlgItem(d, 310), BM_CLICK, 0, 0);
        PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessageW(item(v, kIdSettings), BM_CLICK, 0, 0);
    check(read_file(g_ini) == before, label + ": Cancel leaves the INI file untouched");

    on_settings_dialog([](HWND d) { PostMessageW(g_lister, kDestroyWindowMessage, reinterpret_cast<WPARAM>(d), 0); });
    SendMessageW(item(v, kIdSettings), BM_CLICK, 0, 0);
    check(
        IsWindowEnabled(g_lister) && FindWindowW(L"QuillonSettings", nullptr) == nullptr && read_file(g_ini) == before,
        label + ": a dialog destroyed from outside ends, saves nothing and leaves the Lister enabled");
    SendMessageW(item(v, kIdRecalc), BM_CLICK, 0, 0);
    check(wait_done(v), label + ": the viewer computes again afterwards", status_of(v));
}

// The Lister window destroyed while its viewer's dialog is open: everything goes, nothing is touched after.
void check_lister_destroyed_under_dialog(const std::string& label) {
    HWND lister = make_lister(500, 400);
    std::wstring path = path_of(L"small.txt");
    HWND other = g_plugin->load_w(lister, path.data(), 0);
    pump_until([&] { return status_starts(other, L"Done in "); });
    on_settings_dialog([lister](HWND) { PostMessageW(lister, kDestroyWindowMessage, 0, 0); });
    PostMessageW(other, WM_COMMAND, MAKEWPARAM(kIdSettings, BN_CLICKED), 0);
    pump_until([&] { return !IsWindow(lister); });
    pump_for(200);
    check(!IsWindow(lister) && !IsWindow(other) && FindWindowW(L"QuillonSettings", nullptr) == nullptr &&
              IsWindowEnabled(g_lister),
          label + ": a Lister window destroyed while the dialog is open takes the dialog and the viewer with it");
}

}  // namespace

void test_settings_dialog(int dpi) {
    reset_ini();
    HWND v = load(L"small.txt");
    if (!check_ok(v)) return;
    wait_done(v);
    const std::string label = "settings dialog at " + std::to_string(dpi) + " dpi";
    check_dialog_and_ok(v, dpi, label);
    check_hmac_key_computes_again(v, label);
    check_dialog_ends_without_saving(v, label);
    close(v);
    check_lister_destroyed_under_dialog(label);
}

// A large hash font: the compare box and the dialog's preview grow to show it whole.
void test_large_font() {
    reset_ini({{L"Font/Size", L"28"}});
    HWND v = load(L"small.txt");
    if (!check_ok(v)) return;
    wait_done(v);
    auto line_height = [](HWND control) {
        HDC dc = GetDC(control);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(control, dc);
        return static_cast<int>(metrics.tmHeight);
    };
    HWND edit = item(v, kIdCompareEdit);
    RECT box{};
    GetClientRect(edit, &box);
    check(box.bottom >= line_height(edit), "a 28-point hash font fits the compare box",
          L"box " + std::to_wstring(box.bottom) + L", font " + std::to_wstring(line_height(edit)));
    SetWindowTextW(edit, g_expected[L"small.txt"].at(L"MD5").c_str());
    pump_for(200);
    save_screenshot(g_lister, L"viewer-large-font");
    std::atomic<bool> fits{false};
    std::wstring seen;
    on_settings_dialog([&](HWND d) {
        HWND preview = GetDlgItem(d, 300);
        RECT r{}, client{};
        GetClientRect(preview, &r);
        GetClientRect(d, &client);
        RECT below = {};
        GetWindowRect(GetDlgItem(d, 302), &below);
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&below), 2);
        RECT preview_in_dialog{};
        GetWindowRect(preview, &preview_in_dialog);
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&preview_in_dialog), 2);
        seen = L"preview " + std::to_wstring(r.bottom) + L" for a font of " + std::to_wstring(line_height(preview)) +
               L", dialog " + std::to_wstring(client.bottom) + L", preview ends at " +
               std::to_wstring(preview_in_dialog.bottom) + L", next control at " + std::to_wstring(below.top);
        fits = r.bottom >= line_height(preview) && client.bottom > 590 && below.top > preview_in_dialog.bottom;
        // Painted in full before the picture, however busy the machine is.
        RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Sleep(300);
        capture_window(d, L"settings-large-font");
        PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessageW(item(v, kIdSettings), BM_CLICK, 0, 0);
    check(fits, "a 28-point font fits the settings dialog's preview, which pushes the rest down", seen);
    close(v);
}

}  // namespace host
