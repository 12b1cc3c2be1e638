// The settings dialog at a DPI: its size, controls and owner while it is open, what OK writes and
// recalculates, and that Cancel writes nothing.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "host.h"
#include "scenarios.h"
#include "screens.h"

namespace host {

void test_settings_dialog(int dpi) {
    reset_ini();
    HWND v = load(L"small.txt");
    if (!check_ok(v)) return;
    wait_done(v);
    const int client_w = MulDiv(560, dpi, 96), client_h = MulDiv(590, dpi, 96);
    std::atomic<bool> checked{false};
    std::wstring seen;
    std::string label = "settings dialog at " + std::to_string(dpi) + " dpi";
    {
        std::lock_guard<std::mutex> guard(g_dialogs.lock);
        g_dialogs.settings_action = [&](HWND d) {
            RECT c{};
            GetClientRect(d, &c);
            seen = L"client " + std::to_wstring(c.right) + L" x " + std::to_wstring(c.bottom);
            HWND ok_button = GetDlgItem(d, IDOK);
            RECT r{};
            GetWindowRect(ok_button, &r);
            MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
            seen += L", OK at " + rect_text(r);
            bool ok = c.right == client_w && c.bottom == client_h && r.left == MulDiv(372, dpi, 96) &&
                      r.top == MulDiv(552, dpi, 96) && r.right - r.left == MulDiv(88, dpi, 96);
            HWND font_label = GetDlgItem(d, 300);
            seen += L", font " + text_of(font_label);
            ok = ok && text_of(font_label) == L"Consolas, 10 pt  -  0123456789abcdef";
            HWND algorithms = GetDlgItem(d, 308);
            ok = ok && SendMessageW(algorithms, LVM_GETITEMCOUNT, 0, 0) >= 6;
            // Wine draws no group headers; say what the list reports so a Windows run can be compared.
            std::printf("INFO settings list: %d items, group view %d, %d groups\n",
                        static_cast<int>(SendMessageW(algorithms, LVM_GETITEMCOUNT, 0, 0)),
                        static_cast<int>(SendMessageW(algorithms, LVM_ISGROUPVIEWENABLED, 0, 0)),
                        static_cast<int>(SendMessageW(algorithms, LVM_GETGROUPCOUNT, 0, 0)));
            ok = ok && !IsWindowEnabled(g_lister) && text_of(d) == L"Quillon - Settings";
            checked = ok;
            Sleep(300);
            capture_window(d, L"settings-" + std::to_wstring(dpi) + L"dpi");
            SendMessageW(GetDlgItem(d, 302), BM_CLICK, 0, 0);  // upper case on
            PostMessageW(d, WM_COMMAND, IDOK, 0);
        };
    }
    SendMessageW(item(v, 110), BM_CLICK, 0, 0);
    check(checked, label + ": size, OK button, font line, algorithm list, owner disabled", seen);
    check(IsWindowEnabled(g_lister), label + ": owner enabled again after OK");
    check(GetPrivateProfileIntW(L"Display", L"Uppercase", -1, g_ini.c_str()) == 1 &&
              GetPrivateProfileIntW(L"Algorithms", L"streebog-512", -1, g_ini.c_str()) == 0 &&
              GetPrivateProfileIntW(L"Algorithms", L"md5", -1, g_ini.c_str()) == 1,
          label + ": OK writes every setting and an explicit flag per algorithm");
    wait_done(v);
    std::wstring md5 = hash_in_rows(rows_of(v), L"MD5");
    check(!md5.empty() && md5 == upper(md5) &&
              md5.find_first_of(L"ABCDEF") != std::wstring::npos,
          label + ": OK recalculates with the new settings", md5);
    // Cancel leaves the file untouched.
    std::string before = read_file(g_ini);
    {
        std::lock_guard<std::mutex> guard(g_dialogs.lock);
        g_dialogs.settings_action = [](HWND d) {
            SendMessageW(GetDlgItem(d, 302), BM_CLICK, 0, 0);
            SendMessageW(GetDlgItem(d, 310), BM_CLICK, 0, 0);
            PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
        };
    }
    SendMessageW(item(v, 110), BM_CLICK, 0, 0);
    check(read_file(g_ini) == before, label + ": Cancel leaves the INI file untouched");
    close(v);
}

}  // namespace host
