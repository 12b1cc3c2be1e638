// The viewer driven from the keyboard with real key presses, which pass through the system's input
// queue and the host's message loop as a user's do: copy and select all in the list, Tab order,
// Enter on a button, the context-menu keys, and the host's own keys from every control.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host.h"
#include "scenarios.h"

namespace host {

namespace {

void select_rows(HWND list, std::initializer_list<int> rows) {
    LVITEMW sel{};
    sel.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&sel));
    sel.state = LVIS_SELECTED;
    for (int row : rows) SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sel));
}

// The ids of the controls, each followed by a space, as the Tab checks write what had the focus.
std::wstring id_list(std::initializer_list<int> ids) {
    std::wstring text;
    for (int id : ids) text += std::to_wstring(id) + L" ";
    return text;
}

bool host_saw(UINT message, WPARAM key) {
    for (const auto& [m, k] : g_keys_seen)
        if (m == message && k == key) return true;
    return false;
}

// Presses a key that should open the list's context menu; true when a menu appeared (it is closed again).
bool press_for_menu(WORD key, std::initializer_list<WORD> modifiers) {
    std::atomic<bool> seen{false};
    std::atomic<bool> stop{false};
    // Escape is sent for as long as a menu shows: one sent before the menu's own loop runs may be
    // lost, and a menu left open would hold the host's thread for good.
    std::thread watcher([&] {
        while (!stop) {
            HWND menu = FindWindowW(L"#32768", nullptr);
            if (menu && IsWindowVisible(menu)) {
                seen = true;
                PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
                Sleep(100);
                continue;
            }
            Sleep(20);
        }
    });
    press(key, modifiers);
    pump_until([&] { return seen.load(); });
    pump_for(200);
    stop = true;
    watcher.join();
    return seen;
}

}  // namespace

void test_keys() {
    reset_ini();
    HWND v = load(L"small.txt");
    if (!check_ok(v)) return;
    wait_done(v);
    SetForegroundWindow(g_lister);
    HWND list = item(v, kIdList), edit = item(v, kIdCompareEdit);
    const std::vector<Row> rows = rows_of(v);
    std::wstring all_named, all_hashes;
    for (const Row& r : rows) {
        all_named += r.name + L": " + r.hash + L"\r\n";
        all_hashes += (all_hashes.empty() ? L"" : L"\r\n") + r.hash;
    }

    // Ctrl+A and Ctrl+C in the list do what the host's select-all and copy commands do.
    SetFocus(list);
    select_rows(list, {});
    g_keys_seen.clear();
    press('A', {VK_CONTROL});
    check(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == static_cast<LRESULT>(rows.size()),
          "Ctrl+A pressed in the list selects every row");
    set_clipboard_marker(L"marker");
    press('C', {VK_CONTROL});
    check(clipboard_text() == all_hashes, "Ctrl+C pressed with every row selected copies every hash", clipboard_text());
    select_rows(list, {1, 3});
    press('C', {VK_CONTROL});
    check(clipboard_text() == rows[1].hash + L"\r\n" + rows[3].hash, "Ctrl+C pressed copies the selected rows' hashes",
          clipboard_text());
    select_rows(list, {});
    set_clipboard_marker(L"marker");
    press(VK_INSERT, {VK_CONTROL});
    check(clipboard_text() == all_named, "Ctrl+Insert pressed with no row selected copies all results",
          clipboard_text());
    check(!host_saw(WM_KEYDOWN, 'A') && !host_saw(WM_KEYDOWN, 'C'), "Ctrl+A and Ctrl+C stay in the viewer");

    // Tab and Shift+Tab go round the controls that take the focus, in the order they are seen.
    SetFocus(edit);
    std::wstring order;
    for (int i = 0; i < 6; ++i) {
        press(VK_TAB);
        order += std::to_wstring(GetDlgCtrlID(focused())) + L" ";
    }
    check(order == id_list({kIdList, kIdCopyAll, kIdExport, kIdSettings, kIdRecalc, kIdCompareEdit}),
          "Tab goes from the compare box to the list, the four buttons and back", order);
    order.clear();
    for (int i = 0; i < 2; ++i) {
        press(VK_TAB, {VK_SHIFT});
        order += std::to_wstring(GetDlgCtrlID(focused())) + L" ";
    }
    check(order == id_list({kIdRecalc, kIdSettings}), "Shift+Tab goes the other way round", order);
    check(text_of(edit).empty(), "Tab types nothing into the compare box", text_of(edit));

    // Enter presses the button that has the focus.
    SetFocus(item(v, kIdCopyAll));
    set_clipboard_marker(L"marker");
    press(VK_RETURN);
    check(clipboard_text() == all_named, "Enter on the focused Copy all button copies all results", clipboard_text());

    // The context-menu keys open the list's menu, and do not reach the host.
    SetFocus(list);
    select_rows(list, {2});
    g_keys_seen.clear();
    check(press_for_menu(VK_F10, {VK_SHIFT}), "Shift+F10 in the list opens its context menu");
    check(press_for_menu(VK_APPS, {}), "the Menu key in the list opens its context menu");
    check(!host_saw(WM_KEYDOWN, VK_APPS) && !host_saw(WM_KEYUP, VK_APPS) && !host_saw(WM_SYSKEYDOWN, VK_F10),
          "the context-menu keys stay in the viewer");

    // The host's keys reach it from every control; typing into the compare box stays there.
    struct HostKey {
        WORD key;
        UINT message;
    };
    const HostKey host_keys[] = {{'N', WM_KEYDOWN}, {'P', WM_KEYDOWN}, {'2', WM_KEYDOWN}, {VK_F2, WM_KEYDOWN}};
    std::wstring missing;
    for (HWND control : {list, item(v, kIdCopyAll), item(v, kIdExport), item(v, kIdSettings), item(v, kIdRecalc)}) {
        SetFocus(control);
        for (const HostKey& k : host_keys) {
            g_keys_seen.clear();
            press(k.key);
            if (!host_saw(k.message, k.key))
                missing +=
                    L"key " + std::to_wstring(k.key) + L" from id " + std::to_wstring(GetDlgCtrlID(control)) + L"; ";
        }
    }
    check(missing.empty(), "N, P, a digit and F2 reach the host from the list and every button", missing);
    SetFocus(edit);
    g_keys_seen.clear();
    press('N');
    press('2');
    press(VK_F2);
    check(text_of(edit) == L"n2" && !host_saw(WM_KEYDOWN, 'N') && host_saw(WM_KEYDOWN, VK_F2),
          "in the compare box letters and digits are typed, F2 still reaches the host", text_of(edit));
    SetWindowTextW(edit, L"");
    g_close_requests = 0;
    SetFocus(item(v, kIdSettings));
    press(VK_ESCAPE);
    check(g_close_requests == 1, "Escape on a button closes the Lister window");
    close(v);
}

}  // namespace host
