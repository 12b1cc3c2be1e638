// What the user and the host ask of the viewer: copies through the host's commands, a double click
// and Copy all, key messages passed back to the host, Recalculate with new settings, the context menu.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host.h"
#include "scenarios.h"

namespace host {

// Copies through the host's commands, a double click and the Copy all button.
void test_copies() {
    HWND v = open_main_file();
    if (!v) return;
    // No selection copies everything.
    std::wstring all;
    std::vector<Row> rows = rows_of(v);
    for (const Row& r : rows) all += r.name + L": " + r.hash + L"\r\n";
    set_clipboard_marker(L"marker");
    check(g_plugin->send_command(v, 1, 0) == 0, "copy command returns 0");
    check(clipboard_text() == all, "copy with no selection copies every row, CR LF after each", clipboard_text());
    HWND list = item(v, kIdList);
    LVITEMW sel{};
    sel.stateMask = LVIS_SELECTED;
    sel.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&sel));
    SendMessageW(list, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&sel));
    g_plugin->send_command(v, 1, 0);
    check(clipboard_text() == rows[1].hash + L"\r\n" + rows[3].hash,
          "copy with two rows selected: hashes only, no final line end", clipboard_text());
    set_clipboard_marker(L"marker");
    check(g_plugin->send_command(v, 2, 0) == 0 && g_plugin->send_command(v, 4, 500) == 0, "commands 2 and 4 return 0");
    check(clipboard_text() == L"marker" && SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 2,
          "commands 2 and 4 change nothing");
    check(g_plugin->send_command(v, 3, 0) == 0 &&
              SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == static_cast<LRESULT>(rows.size()),
          "select-all command selects every row");
    sel.state = 0;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&sel));
    sel.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&sel));
    NMITEMACTIVATE activate{};
    activate.hdr.hwndFrom = list;
    activate.hdr.idFrom = kIdList;
    activate.hdr.code = NM_DBLCLK;
    activate.iItem = 0;
    SendMessageW(v, WM_NOTIFY, kIdList, reinterpret_cast<LPARAM>(&activate));
    check(clipboard_text() == rows[0].hash, "double click copies the row's hash", clipboard_text());
    set_clipboard_marker(L"marker");
    SendMessageW(item(v, kIdCopyAll), BM_CLICK, 0, 0);
    check(clipboard_text() == all, "Copy all button copies every result", clipboard_text());
    close(v);
}

// Key messages: what the viewer does not use goes back to the host.
void test_keys_to_host() {
    HWND v = open_main_file();
    if (!v) return;
    HWND list = item(v, kIdList), edit = item(v, kIdCompareEdit);
    g_keys_seen.clear();
    g_close_requests = 0;
    PostMessageW(list, WM_KEYDOWN, 'X', 0x002D0001);
    PostMessageW(list, WM_KEYDOWN, VK_DOWN, 0x01500001);
    PostMessageW(item(v, kIdRecalc), WM_KEYDOWN, VK_F3, 0x003D0001);
    pump_for(100);
    bool got_x = false, got_down = false, got_f3 = false;
    for (auto& [m, k] : g_keys_seen) {
        got_x |= m == WM_KEYDOWN && k == 'X';
        got_down |= k == VK_DOWN;
        got_f3 |= m == WM_KEYDOWN && k == VK_F3;
    }
    check(got_x && got_f3 && !got_down, "letters and F3 reach the host, arrows stay in the list");
    PostMessageW(edit, WM_CHAR, 'a', 0);
    pump_for(100);
    check(text_of(edit) == L"a", "a letter typed into the compare box stays there", text_of(edit));
    PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    pump_for(100);
    check(g_close_requests == 1, "Escape in the compare box closes the TLister window");
    close(v);
}

// Base64 and upper-case display come from the settings, applied at the next start.
void test_recalculate_reloads_settings() {
    HWND v = open_main_file();
    if (!v) return;
    WritePrivateProfileStringW(L"Display", L"Uppercase", L"1", g_ini.c_str());
    SendMessageW(item(v, kIdRecalc), BM_CLICK, 0, 0);
    wait_done(v);
    check(hash_in_rows(rows_of(v), L"MD5") == upper(g_expected[L"data.bin"].at(L"MD5")),
          "Recalculate reloads the settings: upper-case hex", hash_in_rows(rows_of(v), L"MD5"));
    close(v);
}

namespace {

// Opens the list's context menu with a right click, reads its items ("text(on)" or "(off)", "[x]"
// when ticked, "-" for a separator) and presses `keys` in it. Returns the items, or "no menu".
std::wstring use_context_menu(HWND v, std::vector<WORD> keys) {
    // Keep the pointer off the list so the right click selects nothing more.
    SetCursorPos(1200, 1000);
    std::atomic<bool> menu_seen{false}, click_returned{false};
    std::wstring states;
    // Looks for the menu until it shows, however long the machine takes to show it, or until the
    // click has come back without one (the menu's own loop holds it while the menu is open).
    std::thread chooser([&] {
        while (!click_returned) {
            HWND menu = FindWindowW(L"#32768", nullptr);
            if (menu && IsWindowVisible(menu)) {
                HMENU handle = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
                for (int k = 0; handle && k < GetMenuItemCount(handle); ++k) {
                    wchar_t text[64] = {};
                    GetMenuStringW(handle, static_cast<UINT>(k), text, 64, MF_BYPOSITION);
                    UINT state = GetMenuState(handle, static_cast<UINT>(k), MF_BYPOSITION);
                    if (state & MF_SEPARATOR)
                        states += L"- ";
                    else
                        states += std::wstring(text) + ((state & MF_CHECKED) ? L"[x]" : L"") +
                                  ((state & MF_GRAYED) ? L"(off) " : L"(on) ");
                }
                menu_seen = true;
                for (WORD key : keys) {
                    PostMessageW(menu, WM_KEYDOWN, key, 0);
                    Sleep(100);
                }
                return;
            }
            Sleep(20);
        }
    });
    NMITEMACTIVATE click{};
    click.hdr.hwndFrom = item(v, kIdList);
    click.hdr.idFrom = kIdList;
    click.hdr.code = NM_RCLICK;
    click.iItem = -1;
    SendMessageW(v, WM_NOTIFY, kIdList, reinterpret_cast<LPARAM>(&click));
    click_returned = true;
    chooser.join();
    return menu_seen ? states : L"no menu";
}

}  // namespace

// The list's context menu, driven with the keys a user would press in it.
void test_context_menu() {
    reset_ini();
    HWND v = load(L"small.txt");
    if (!check_ok(v)) return;
    wait_done(v);
    HWND list = item(v, kIdList);
    const std::wstring done_line = status_of(v);
    const std::wstring md5 = hash_in_rows(rows_of(v), L"MD5");

    // The hash form switched from the menu: shown at once, kept in the INI file, nothing hashed again.
    std::wstring states = use_context_menu(v, {VK_UP, VK_UP, VK_RETURN});  // the item above the last
    check(states ==
              L"Copy hash(off) Copy \"name: hash\"(off) Copy all(on) - Upper-case hexadecimal(on) "
              L"Base64(on) - Don't calculate this algorithm(off) ",
          "context menu without a selected row: items and their states", states);
    pump_for(100);
    check(hash_in_rows(rows_of(v), L"MD5") == g_expected[L"small.txt"].at(L"#MD5 base64") &&
              status_of(v) == done_line && GetPrivateProfileIntW(L"Display", L"Base64", -1, g_ini.c_str()) == 1,
          "Base64 from the context menu: the rows show it at once, the INI keeps it, nothing is hashed again",
          hash_in_rows(rows_of(v), L"MD5") + L" / " + status_of(v));
    states = use_context_menu(v, {VK_UP, VK_UP, VK_RETURN});
    check(states.find(L"Base64[x](on)") != std::wstring::npos && hash_in_rows(rows_of(v), L"MD5") == md5 &&
              GetPrivateProfileIntW(L"Display", L"Base64", -1, g_ini.c_str()) == 0,
          "Base64 is ticked in the menu while on, and switches back", states);

    int sha3 = row_index(v, L"SHA3 256");
    LVITEMW sel{};
    sel.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&sel));
    sel.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(sha3), reinterpret_cast<LPARAM>(&sel));
    states = use_context_menu(v, {VK_UP, VK_RETURN});
    check(states ==
              L"Copy hash(on) Copy \"name: hash\"(on) Copy all(on) - Upper-case hexadecimal(on) "
              L"Base64(on) - Don't calculate this algorithm(on) ",
          "context menu items and their states", states);
    wait_done(v);
    check(GetPrivateProfileIntW(L"Algorithms", L"sha3-256", -1, g_ini.c_str()) == 0 && row_index(v, L"SHA3 256") < 0 &&
              row_index(v, L"MD5") >= 0,
          "\"Don't calculate this algorithm\" saves the choice and recalculates without the row");
    close(v);
}

}  // namespace host
