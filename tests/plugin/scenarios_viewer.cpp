// The viewer as it is created, shown and used: controls, layout, the hashes of a file, the compare
// box, copies, keys, the context menu, checksum files beside the file, the dark scheme and 144 DPI.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <thread>
#include <vector>

#include "host.h"
#include "scenarios.h"
#include "screens.h"

namespace host {

namespace {

// The numbers hold for a client area of 600 x 400 with margins of 8: 584 is 600 - 2 * 8, the last
// button ends at 500 + 92 = 592, and the button row ends at 366 + 26 = 392. The buttons follow
// each other at steps of 96, which is 92 wide and 4 apart.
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
    // The list's top of 90 above depends on this line being hidden; when it is shown, the list
    // starts lower by 22 for each line (see test_checksum_files).
    check(!IsWindowVisible(item(v, kIdCheckfileResult)), "checksum line hidden without checksum entries");
}

// Each number is the one in test_layout_96 times 1.5, for a client area of 900 x 600: the margin 8
// becomes 12, a button of 92 x 26 becomes 138 x 39, and the list's height 236 becomes 354. A
// change to the layout has to be made in both functions.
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

// Walks a table of ids with the class and text each control must have; a null text means that only
// the class is compared here, because the text depends on the file or on the state of the
// calculation. Differences are gathered in one string, so a single check reports every wrong
// control.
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
        // Window class names do not depend on case in Windows, hence the comparison without case.
        if (!c || _wcsicmp(cls, e.cls) != 0 || (e.text && text_of(c) != e.text)) {
            ok = false;
            detail += L"id " + std::to_wstring(e.id) + L" is " + cls + L" '" + text_of(c) + L"'; ";
        }
    }
    std::wstring recalc = text_of(item(v, kIdRecalc));
    // The caller comes here straight after loading, when the calculation may still run or may
    // already have ended, so either caption of this button is right.
    if (recalc != L"Recalculate" && recalc != L"Cancel") {
        ok = false;
        detail += L"id " + std::to_wstring(kIdRecalc) + L" reads " + recalc;
    }
    check(ok, "twelve controls with their ids, classes and texts", detail);
    wchar_t cue[128] = {};
    // The cue is not part of the control's text, which the table above expects to be empty, so it
    // has to be asked for with its own message. The size goes in as characters, not bytes.
    SendMessageW(item(v, kIdCompareEdit), EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 128);
    check(std::wstring(cue) == L"Paste the expected hash here (hex or Base64)", "compare box cue text", cue);
    wchar_t cls[32];
    GetClassNameW(v, cls, 32);
    check(std::wstring(cls) == L"QuillonViewer" && text_of(v) == L"Quillon" && GetParent(v) == g_lister,
          "viewer window class, title and parent");
}

// data.bin in a new viewer with the settings as shipped, its hashes calculated; null, with a FAIL
// line, when no viewer could be made.
HWND open_main_file() {
    // The viewer takes its settings from the INI file, and other scenarios change that file
    // (test_recalculate_reloads_settings leaves upper case on), so it has to be put back before
    // the load, not after.
    reset_ini();
    HWND v = load(L"data.bin");
    if (!check_ok(v)) return nullptr;
    wait_done(v);
    return v;
}

}  // namespace

// Asks for the detect string with three buffer sizes. The buffer is filled with 'x' before each
// call, so a missing terminating zero or a byte written past the given size shows up.
void test_detect_string() {
    char buffer[128];
    std::memset(buffer, 'x', sizeof(buffer));
    g_plugin->get_detect_string(buffer, sizeof(buffer));
    check(std::strcmp(buffer, "EXT=\"QUILLON-MANUAL-ONLY\"") == 0, "detect string is the manual-only expression");
    std::memset(buffer, 'x', sizeof(buffer));
    // Size 5 leaves room for the four characters of EXT= and the zero at index 4; index 5 is the
    // first byte outside the given size and must still hold its 'x'.
    g_plugin->get_detect_string(buffer, 5);
    check(std::strcmp(buffer, "EXT=") == 0 && buffer[5] == 'x',
          "detect string is cut to a tiny buffer, zero-terminated");
    std::memset(buffer, 'x', sizeof(buffer));
    // With size 1 there is room for the terminating zero alone, so index 1 must be untouched.
    g_plugin->get_detect_string(buffer, 1);
    check(buffer[0] == 0 && buffer[1] == 'x', "detect string in a one-byte buffer is empty");
}

// data.bin opened: the controls, their layout, and the file line and hashes once the calculation is done.
void test_main_file() {
    reset_ini();
    HWND v = load(L"data.bin");
    check(v != nullptr, "ListLoadW creates the viewer");
    if (!v) return;
    // Controls and layout are checked before the wait on purpose: they must be in place as soon as
    // the viewer exists, not just once the hashes are there.
    test_controls(v);
    test_layout_96(v);
    // A fast machine may have finished by now, so the done line is accepted as well as the running
    // one.
    check(status_starts(v, L"Calculating") || status_starts(v, L"Done in "), "status shows the calculation",
          status_of(v));
    bool done = wait_done(v);
    check(done, "status reaches \"Done in ...\"", status_of(v));
    std::wstring status = status_of(v);
    // The search for " ms (" comes first in the condition, so back() is not reached with an empty
    // string. Time and speed differ from run to run, so just the fixed parts around them are
    // compared.
    check(status.find(L" ms (") != std::wstring::npos && status.back() == L')' &&
              status.find(L"/s)") != std::wstring::npos,
          "done line carries time and speed", status);
    std::wstring detail;
    check(rows_match_file(v, L"data.bin", detail), "list rows show the independent hashes of data.bin", detail);
    std::wstring title = text_of(item(v, kIdTitle));
    // The size counts 1024 * 1024 bytes as one MB: 3000000 / 1048576 is 2.861, shown as 2.86. The
    // expected text stops after the first digit of the date, because the rest depends on when the
    // file was written.
    check(starts_with(title, L"data.bin   -   2.86 MB (3000000 bytes)   -   2"), "file line: name, size, date", title);
    check(SendMessageW(item(v, kIdProgress), PBM_GETPOS, 0, 0) == 1000, "progress bar full after completion");
    check(text_of(item(v, kIdRecalc)) == L"Recalculate" && IsWindowEnabled(item(v, kIdCopyAll)) &&
              IsWindowEnabled(item(v, kIdExport)),
          "buttons after completion");
    check(text_of(item(v, kIdCompareResult)) == L"Paste a known hash above to verify the file.",
          "compare line invites a paste", text_of(item(v, kIdCompareResult)));
    close(v);
}

// Puts one value after another into the compare box of a single viewer and reads the verdict line:
// a match, a wrong value of a known length, a length that no row has, and then Base64 right and
// wrong. The hashes are not computed again in between, so the row index found once stays good.
void test_compare_box() {
    HWND v = open_main_file();
    if (!v) return;
    const auto& expect = g_expected[L"data.bin"];
    HWND edit = item(v, kIdCompareEdit);
    // The blanks on both sides and the upper case must not matter: the rows show lower-case digits
    // with the shipped settings, and the verdict is still a match.
    SetWindowTextW(edit, (L"   " + upper(expect.at(L"MD5")) + L"  ").c_str());
    pump_for(200);
    check(text_of(item(v, kIdCompareResult)) == L"MATCH - MD5", "upper-case MD5 with blanks matches",
          text_of(item(v, kIdCompareResult)));
    check(control_shows_colour(item(v, kIdCompareResult), kLight.verdict_ok), "match verdict is drawn green");
    int md5_row = row_index(v, L"MD5");
    check(md5_row >= 0 && row_shows_colour(v, md5_row, kLight.match_back), "matching row drawn with the match colour");
    save_screenshot(g_lister, L"viewer-light-match");

    // 32 hex digits are 16 bytes, the size of an MD5, so the verdict names the algorithm the value
    // could have been meant for, and the row of that algorithm gets the mismatch colour instead of
    // the match colour.
    SetWindowTextW(edit, std::wstring(32, L'0').c_str());
    pump_for(100);
    check(text_of(item(v, kIdCompareResult)) == L"NO MATCH - same length as MD5", "32 wrong digits: same length as MD5",
          text_of(item(v, kIdCompareResult)));
    check(control_shows_colour(item(v, kIdCompareResult), kLight.verdict_bad), "no-match verdict is drawn red");
    check(md5_row >= 0 && row_shows_colour(v, md5_row, kLight.mismatch_back),
          "same-length row drawn with the mismatch colour");
    // Ten digits are 5 bytes, a length none of the calculated hashes has, so the verdict can name
    // no algorithm and gives the length instead.
    SetWindowTextW(edit, L"0123456789");
    pump_for(100);
    check(text_of(item(v, kIdCompareResult)) == L"NO MATCH - no calculated algorithm has 10 hex characters",
          "ten digits match no length", text_of(item(v, kIdCompareResult)));
    // Keys that start with # hold the Base64 form of a hash. If the entry is missing, the value
    // stays empty and the next check reports a failure, where at() would throw and end the run.
    std::wstring sha1_b64 = expect.count(L"#SHA1 160 base64") ? expect.at(L"#SHA1 160 base64") : L"";
    SetWindowTextW(edit, sha1_b64.c_str());
    pump_for(100);
    check(text_of(item(v, kIdCompareResult)) == L"MATCH - SHA1 160", "Base64 of SHA-1 matches",
          text_of(item(v, kIdCompareResult)));
    std::wstring flipped = sha1_b64;
    // Changes the case of the first letter and stops. In Base64 an upper-case and a lower-case
    // letter stand for different values, so this text decodes to another hash; a comparison that
    // ignores case, right for hex, would wrongly accept it.
    for (wchar_t& c : flipped)
        if (iswalpha(c)) {
            c = iswupper(c) ? towlower(c) : towupper(c);
            break;
        }
    SetWindowTextW(edit, flipped.c_str());
    pump_for(100);
    // The verdict counts 0 hex characters although some of the Base64 characters may also be hex
    // digits: a text that is not hex as a whole is not counted in part.
    check(text_of(item(v, kIdCompareResult)) == L"NO MATCH - no calculated algorithm has 0 hex characters",
          "Base64 with one letter's case changed matches nothing", text_of(item(v, kIdCompareResult)));
    close(v);
}

// Copies through the host's commands, a double click and the Copy all button.
void test_copies() {
    HWND v = open_main_file();
    if (!v) return;
    // No selection copies everything.
    std::wstring all;
    // The expected clipboard texts are built from the rows as the list shows them, so this
    // scenario tests the copying and leaves the correctness of the hashes to test_main_file.
    std::vector<Row> rows = rows_of(v);
    for (const Row& r : rows) all += r.name + L": " + r.hash + L"\r\n";
    // The marker replaces whatever the clipboard held, so a copy that does nothing cannot pass on
    // a text left from before.
    set_clipboard_marker(L"marker");
    check(g_plugin->send_command(v, 1, 0) == 0, "copy command returns 0");
    check(clipboard_text() == all, "copy with no selection copies every row, CR LF after each", clipboard_text());
    HWND list = item(v, kIdList);
    // stateMask names the bits that LVM_SETITEMSTATE may change and state gives their new values;
    // the same structure serves below to select and, with state 0, to unselect.
    LVITEMW sel{};
    sel.stateMask = LVIS_SELECTED;
    sel.state = LVIS_SELECTED;
    // Rows 1 and 3 are not neighbours, so copying the whole range between them would be noticed.
    // The list needs at least four rows for this.
    SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&sel));
    SendMessageW(list, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&sel));
    g_plugin->send_command(v, 1, 0);
    check(clipboard_text() == rows[1].hash + L"\r\n" + rows[3].hash,
          "copy with two rows selected: hashes only, no final line end", clipboard_text());
    // The clipboard still holds the two hashes from the copy above. With the marker in place, a
    // command that copies by mistake would show, and the selection of two rows made above must
    // survive as well.
    set_clipboard_marker(L"marker");
    check(g_plugin->send_command(v, 2, 0) == 0 && g_plugin->send_command(v, 4, 500) == 0, "commands 2 and 4 return 0");
    check(clipboard_text() == L"marker" && SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 2,
          "commands 2 and 4 change nothing");
    check(g_plugin->send_command(v, 3, 0) == 0 &&
              SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == static_cast<LRESULT>(rows.size()),
          "select-all command selects every row");
    // Index -1 addresses every item, so with state 0 this clears the selection that select-all
    // left; after that row 0 is selected by itself.
    sel.state = 0;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&sel));
    sel.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&sel));
    // The list control reports a double click to its parent as WM_NOTIFY. Sending that message
    // directly takes the same way into the viewer without moving the mouse, and SendMessageW
    // returns once it is handled, so the clipboard can be read at once.
    NMITEMACTIVATE activate{};
    activate.hdr.hwndFrom = list;
    activate.hdr.idFrom = kIdList;
    activate.hdr.code = NM_DBLCLK;
    activate.iItem = 0;
    SendMessageW(v, WM_NOTIFY, kIdList, reinterpret_cast<LPARAM>(&activate));
    check(clipboard_text() == rows[0].hash, "double click copies the row's hash", clipboard_text());
    // Row 0 is still selected here. The button must copy every row all the same, unlike command 1,
    // which copies just the selected rows when there are any.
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
    // Both records are shared between scenarios, so they are emptied before the first key; the
    // single close request expected at the end is counted from here.
    g_keys_seen.clear();
    g_close_requests = 0;
    // The keys are posted, not sent, so they are handled while pump_for runs the message loop, as
    // real keys are. The last argument has the usual form of a key message: repeat count 1 in the
    // low word, then the scan code, and for the arrow the bit of an extended key.
    PostMessageW(list, WM_KEYDOWN, 'X', 0x002D0001);
    PostMessageW(list, WM_KEYDOWN, VK_DOWN, 0x01500001);
    PostMessageW(item(v, kIdRecalc), WM_KEYDOWN, VK_F3, 0x003D0001);
    pump_for(100);
    bool got_x = false, got_down = false, got_f3 = false;
    for (auto& [m, k] : g_keys_seen) {
        got_x |= m == WM_KEYDOWN && k == 'X';
        // No message type is tested for the arrow: a key-up passed on to the host would be as
        // wrong as a key-down.
        got_down |= k == VK_DOWN;
        got_f3 |= m == WM_KEYDOWN && k == VK_F3;
    }
    check(got_x && got_f3 && !got_down, "letters and F3 reach the host, arrows stay in the list");
    PostMessageW(edit, WM_CHAR, 'a', 0);
    pump_for(100);
    check(text_of(edit) == L"a", "a letter typed into the compare box stays there", text_of(edit));
    // The box still holds the letter typed above, so Escape has to reach the host from a box with
    // text in it too. Exactly one request is expected: neither the earlier keys nor a second
    // handling of Escape may add another.
    PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    pump_for(100);
    check(g_close_requests == 1, "Escape in the compare box closes the TLister window");
    close(v);
}

// Base64 and upper-case display come from the settings, applied at the next start.
void test_recalculate_reloads_settings() {
    HWND v = open_main_file();
    if (!v) return;
    // The INI file is changed behind the viewer's back, so the open viewer can learn of it only by
    // reading its settings again, which the click below must cause.
    WritePrivateProfileStringW(L"Display", L"Uppercase", L"1", g_ini.c_str());
    SendMessageW(item(v, kIdRecalc), BM_CLICK, 0, 0);
    wait_done(v);
    check(hash_in_rows(rows_of(v), L"MD5") == upper(g_expected[L"data.bin"].at(L"MD5")),
          "Recalculate reloads the settings: upper-case hex", hash_in_rows(rows_of(v), L"MD5"));
    close(v);
}

// A DPI change message: the same layout scaled by 1.5, and back.
void test_dpi_change() {
    HWND v = open_main_file();
    if (!v) return;
    RECT wr{};
    GetWindowRect(g_lister, &wr);
    // The two halves of the first parameter are the horizontal and the vertical DPI. The rectangle
    // is the Lister's present one and the Lister itself is not resized, so the client area stays
    // 600 x 400 while margins and controls grow.
    SendMessageW(v, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&wr));
    pump_for(100);
    check_rect(v, kIdRecalc, 600 - 12 - 138, 400 - 12 - 39, 138, 39,
               "after a DPI change to 144 the buttons are 138 x 39");
    // In the unchanged 400 pixels of height the buttons start at 400 - 12 - 39 = 349 and the list
    // ends at 135 + 154 = 289, just as far above them as in the 144 dpi layout, where 549 - 489 is
    // 60 too. The width is 600 - 2 * 12 = 576.
    check_rect(v, kIdList, 12, 135, 576, 154, "after a DPI change to 144 the list keeps m = 12");
    {
        // Labels and buttons get the system message font at the new DPI as well.
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        // This scenario runs on a 96-dpi screen, so the height the system reports is scaled here:
        // -12, for example, becomes -18. test_viewer_144dpi compares without scaling, because
        // there the system already reports the height for 144 dpi.
        const LONG want = MulDiv(metrics.lfMessageFont.lfHeight, 144, 96);
        const LOGFONTW button = font_of(item(v, kIdRecalc)), title = font_of(item(v, kIdTitle)),
                       status = font_of(item(v, kIdStatus));
        check(button.lfHeight == want && title.lfHeight == want && status.lfHeight == want && title.lfWeight == 600,
              "after a DPI change to 144 labels and buttons get the message font at 144 dpi",
              L"want " + std::to_wstring(want) + L", button " + std::to_wstring(button.lfHeight) + L", title " +
                  std::to_wstring(title.lfHeight) + L", status " + std::to_wstring(status.lfHeight));
    }
    // Going back must give the very numbers of test_layout_96: sizes worked out from the already
    // scaled ones could drift by a pixel through rounding.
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
    // At 96 dpi the list is 164 lower than the client area (400 - 236). An outer height of 150
    // would make that negative, so this size forces the viewer to fall back on its minimum of 40
    // for the list.
    SetWindowPos(g_lister, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
    pump_for(100);
    RECT small = rect_in_viewer(v, kIdList);
    RECT bar = rect_in_viewer(v, kIdProgress);
    RECT line = rect_in_viewer(v, kIdStatus);
    check(small.bottom - small.top == 40 && bar.right - bar.left == small.right - small.left &&
              line.right - line.left == small.right - small.left && line.top > bar.bottom,
          "tiny window: list 40 high, progress bar and status line as wide as the list, below it",
          rect_text(small) + L" " + rect_text(bar) + L" " + rect_text(line));
    // The Lister window is shared by the scenarios, and their layout numbers need a client area of
    // 600 x 400. AdjustWindowRectEx adds the frame and title to that, since SetWindowPos takes the
    // outer size; FALSE says that the window has no menu.
    RECT want{0, 0, 600, 400};
    AdjustWindowRectEx(&want, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(g_lister, nullptr, 0, 0, want.right - want.left, want.bottom - want.top, SWP_NOMOVE | SWP_NOZORDER);
    pump_for(100);
    close(v);
}

// Closes a viewer in the usual way, then passes the same handle to the plugin again, and looks at
// the host's window rather than the viewer's to see what the second call did.
void test_close_twice() {
    HWND v = open_main_file();
    if (!v) return;
    close(v);
    check(!IsWindow(v), "ListCloseWindow destroys the viewer");
    // A second close gets a handle that is no window any more: it must leave the host's window alone.
    g_plugin->close_window(v);
    // Lets messages that the second close may have posted take effect before the Lister is looked
    // at. GW_CHILD gives its first child window, so null means that no viewer is left in it.
    pump_for(50);
    check(IsWindow(g_lister) && IsWindowVisible(g_lister) && GetWindow(g_lister, GW_CHILD) == nullptr,
          "ListCloseWindow twice leaves the Lister window as it was, without a viewer");
}

// Opens the list's context menu with a right click, reads its items ("text(on)" or "(off)", "[x]"
// when ticked, "-" for a separator) and presses `keys` in it. Returns the items, or "no menu".
std::wstring use_context_menu(HWND v, std::vector<WORD> keys) {
    // Keep the pointer off the list so the right click selects nothing more.
    SetCursorPos(1200, 1000);
    // Both flags are shared with the chooser thread. The click blocks this thread for as long as
    // the menu is open, so reading the menu and pressing keys in it has to happen on another one.
    std::atomic<bool> menu_seen{false}, click_returned{false};
    // Not atomic and without a lock: the chooser alone writes it, and this thread reads it after
    // join(), which makes the finished text visible here.
    std::wstring states;
    // Looks for the menu until it shows, however long the machine takes to show it, or until the
    // click has come back without one (the menu's own loop holds it while the menu is open).
    std::thread chooser([&] {
        while (!click_returned) {
            // #32768 is the class name Windows gives to menu windows. The search covers the whole
            // desktop, so a menu of another program open at the same time would be found as well.
            HWND menu = FindWindowW(L"#32768", nullptr);
            if (menu && IsWindowVisible(menu)) {
                // MN_GETHMENU asks the menu window for its menu handle. The message is answered by
                // the menu's own loop on the other thread, and the items are read before the first
                // key, so ticks and greyed states are those from before the choice.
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
                // The pause gives the menu's loop time to handle one key before the next arrives.
                // The keys must end with one that closes the menu, such as VK_RETURN; otherwise
                // the click below does not come back and the caller hangs.
                for (WORD key : keys) {
                    PostMessageW(menu, WM_KEYDOWN, key, 0);
                    Sleep(100);
                }
                return;
            }
            Sleep(20);
        }
    });
    // Made up like the double click in test_copies. iItem -1 says that the click hit no row, so
    // which items are enabled depends on the selection that the caller has set up.
    NMITEMACTIVATE click{};
    click.hdr.hwndFrom = item(v, kIdList);
    click.hdr.idFrom = kIdList;
    click.hdr.code = NM_RCLICK;
    click.iItem = -1;
    SendMessageW(v, WM_NOTIFY, kIdList, reinterpret_cast<LPARAM>(&click));
    // Ends the chooser's search when the click came back without a menu. The thread uses this
    // function's variables by reference, so it must be joined before they go out of scope.
    click_returned = true;
    chooser.join();
    return menu_seen ? states : L"no menu";
}

// The list's context menu, driven with the keys a user would press in it.
void test_context_menu() {
    reset_ini();
    HWND v = load(L"small.txt");
    if (!check_ok(v)) return;
    wait_done(v);
    HWND list = item(v, kIdList);
    // The done line carries the time the calculation took, so finding it unchanged later is the
    // sign that the hashes were not computed again.
    const std::wstring done_line = status_of(v);
    const std::wstring md5 = hash_in_rows(rows_of(v), L"MD5");

    // The hash form switched from the menu: shown at once, kept in the INI file, nothing hashed again.
    std::wstring states = use_context_menu(v, {VK_UP, VK_UP, VK_RETURN});  // the item above the last
    // With no row selected the three items that act on a row are off. From a menu with nothing
    // highlighted, the first Up goes to the last item and the second skips the separator and lands
    // on Base64; adding an item near the end means changing the keys as well.
    check(states ==
              L"Copy hash(off) Copy \"name: hash\"(off) Copy all(on) - Upper-case hexadecimal(on) "
              L"Base64(on) - Don't calculate this algorithm(off) ",
          "context menu without a selected row: items and their states", states);
    pump_for(100);
    check(hash_in_rows(rows_of(v), L"MD5") == g_expected[L"small.txt"].at(L"#MD5 base64") &&
              status_of(v) == done_line && GetPrivateProfileIntW(L"Display", L"Base64", -1, g_ini.c_str()) == 1,
          "Base64 from the context menu: the rows show it at once, the INI keeps it, nothing is hashed again",
          hash_in_rows(rows_of(v), L"MD5") + L" / " + status_of(v));
    // The same keys again. The item texts are read before Return is pressed, so the tick belongs
    // to the state before the switch, while the rows and the INI file are compared after it. The
    // INI must hold a written 0: a missing entry would read as -1.
    states = use_context_menu(v, {VK_UP, VK_UP, VK_RETURN});
    check(states.find(L"Base64[x](on)") != std::wstring::npos && hash_in_rows(rows_of(v), L"MD5") == md5 &&
              GetPrivateProfileIntW(L"Display", L"Base64", -1, g_ini.c_str()) == 0,
          "Base64 is ticked in the menu while on, and switches back", states);

    int sha3 = row_index(v, L"SHA3 256");
    LVITEMW sel{};
    sel.stateMask = LVIS_SELECTED;
    // sel.state is still zero from its initialisation, so this clears any selection first; the
    // menu must then act on the SHA3 256 row alone.
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&sel));
    sel.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(sha3), reinterpret_cast<LPARAM>(&sel));
    states = use_context_menu(v, {VK_UP, VK_RETURN});
    check(states ==
              L"Copy hash(on) Copy \"name: hash\"(on) Copy all(on) - Upper-case hexadecimal(on) "
              L"Base64(on) - Don't calculate this algorithm(on) ",
          "context menu items and their states", states);
    wait_done(v);
    // The choice is kept as an explicit 0, since a missing entry would give the default of -1. The
    // MD5 row is looked up too, to tell the removal of one row from a list that is empty or not
    // yet filled.
    check(GetPrivateProfileIntW(L"Algorithms", L"sha3-256", -1, g_ini.c_str()) == 0 && row_index(v, L"SHA3 256") < 0 &&
              row_index(v, L"MD5") >= 0,
          "\"Don't calculate this algorithm\" saves the choice and recalculates without the row");
    close(v);
}

// Opens a copy of target.bin in three folders with one, two and five checksum files beside it, and
// follows what the checksum line says, how far it pushes the list down and which colours the
// verdicts take.
void test_checksum_files() {
    // sha2-256 unticked: the checksum file still gets it computed, as a marked row.
    reset_ini({{L"Algorithms/sha2-256", L"0"}});
    HWND v = load(L"verify\\target.bin");
    if (!check_ok(v)) return;
    // Before any result there is nothing to say: no blank checksum line.
    check(!IsWindowVisible(item(v, kIdCheckfileResult)) && rect_in_viewer(v, kIdList).top == 90,
          "no checksum line before results exist", rect_text(rect_in_viewer(v, kIdList)));
    wait_done(v);
    std::wstring line = text_of(item(v, kIdCheckfileResult));
    check(line == L"Checksum file: OK - target.bin.sha256 (SHA2 256) matches",
          "checksum line confirms the .sha256 file", line);
    check(row_index(v, L"SHA2 256 *") >= 0, "the algorithm added for the checksum file is a marked row");
    check(IsWindowVisible(item(v, kIdCheckfileResult)), "checksum line shown");
    RECT list = rect_in_viewer(v, kIdList);
    // 22 is the height of one line at 96 dpi; 90 is the list's top in test_layout_96, where the
    // line is hidden.
    check(list.top == 90 + 22, "the list moves down by one line for the checksum line", rect_text(list));
    check(control_shows_colour(item(v, kIdCheckfileResult), kLight.verdict_ok), "confirmed checksum line is green");
    // These hashes are used again for verify2 further down, so target.bin must have the same
    // content in both folders.
    const auto& expect = g_expected[L"target.bin"];
    SetWindowTextW(item(v, kIdCompareEdit), expect.at(L"SHA1 160").c_str());
    pump_for(200);
    save_screenshot(g_lister, L"viewer-light-verdict");
    close(v);

    // Each checksum file on a line of its own, in its verdict's colour.
    reset_ini();
    v = load(L"verify2\\target.bin");
    wait_done(v);
    line = text_of(item(v, kIdCheckfileResult));
    // In the folder's listing order, which the system chooses.
    const std::wstring md5_line =
        L"Checksum file: MISMATCH - target.bin.md5 (MD5) expects 00112233445566778899aabbccddeeff";
    const std::wstring sfv_line = L"Checksum file: OK - target.bin.sfv (CRC32b) matches";
    // Both orders are accepted, but each file must be on a line of its own with nothing before,
    // between or after them except the one line break.
    check(line == md5_line + L"\r\n" + sfv_line || line == sfv_line + L"\r\n" + md5_line,
          "two checksum files: one line each, the wrong one a mismatch", line);
    RECT lines = rect_in_viewer(v, kIdCheckfileResult);
    // Two lines of 22 make 44, and the list's top goes from 90 to 134.
    check(lines.bottom - lines.top == 44 && rect_in_viewer(v, kIdList).top == 90 + 44,
          "two checksum lines take two lines' height", rect_text(lines));
    // Both colours are looked for in the same control: one colour for the whole text, for example
    // that of the worst verdict, would fail here.
    check(control_shows_colour(item(v, kIdCheckfileResult), kLight.verdict_bad) &&
              control_shows_colour(item(v, kIdCheckfileResult), kLight.verdict_ok),
          "the mismatch line is red and the confirming one green");
    // The compare value matches MD5 while the .md5 file disagrees: the row shows both verdicts.
    SetWindowTextW(item(v, kIdCompareEdit), expect.at(L"MD5").c_str());
    pump_for(200);
    const int md5_row = row_index(v, L"MD5");
    check(text_of(item(v, kIdCompareResult)) == L"MATCH - MD5" && row_shows_colour(v, md5_row, kLight.match_back) &&
              row_shows_colour(v, md5_row, kLight.mismatch_back),
          "a row the compare value confirms and a checksum file refutes shows both colours",
          text_of(item(v, kIdCompareResult)));
    save_screenshot(g_lister, L"viewer-light-two-verdicts");
    close(v);

    // More checksum files than lines: the mismatch first, the rest counted on the last line.
    v = load(L"verify5\\target.bin");
    wait_done(v);
    line = text_of(item(v, kIdCheckfileResult));
    // The second search starts behind the two characters of the first line break. If there is no
    // line break at all, first_end + 2 wraps round to 1 and the search finds nothing either; the
    // check below tests both positions before it cuts the text.
    const size_t first_end = line.find(L"\r\n"), second_end = line.find(L"\r\n", first_end + 2);
    // One mismatch, one confirming file and three counted ones make the five. The name of the
    // confirming file is left open after "target.bin.", because which of the four is shown depends
    // on the folder's listing order.
    check(first_end != std::wstring::npos && second_end != std::wstring::npos &&
              line.substr(0, first_end) == md5_line &&
              starts_with(line.substr(first_end + 2), L"Checksum file: OK - target.bin.") &&
              line.substr(second_end + 2) == L"and 3 more checksum files: 3 OK",
          "five checksum files: the mismatch first, one confirming file, the other three counted", line);
    save_screenshot(g_lister, L"viewer-light-five-checksum-files");
    close(v);
}

namespace {

// The contrast of the title, compare and status texts against what they are drawn on, and the
// viewer's background: what a user sees of a scheme.
void check_scheme(HWND v, bool dark, const std::string& label) {
    const COLORREF back = dark ? kDarkBack : GetSysColor(COLOR_BTNFACE);
    // The point 2, 2 lies inside the margin of 8 pixels that the layout keeps free of controls, so
    // it shows the viewer's own background.
    check(pixel_at(v, 2, 2) == back, label + ": viewer background", std::to_wstring(pixel_at(v, 2, 2)));
    HWND list = item(v, kIdList);
    // In the light scheme the list and the compare box use the system's window colour and the
    // viewer the button-face colour; in the dark scheme the three share one background.
    const COLORREF list_back = dark ? kDarkBack : GetSysColor(COLOR_WINDOW);
    const COLORREF list_text = dark ? kDarkText : GetSysColor(COLOR_WINDOWTEXT);
    check(static_cast<COLORREF>(SendMessageW(list, LVM_GETBKCOLOR, 0, 0)) == list_back &&
              static_cast<COLORREF>(SendMessageW(list, LVM_GETTEXTCOLOR, 0, 0)) == list_text,
          label + ": list colours");
    // A text is needed in the box so that its contrast can be measured, and it also makes the
    // verdict line show a result instead of the invitation to paste.
    SetWindowTextW(item(v, kIdCompareEdit), L"0123");
    pump_for(200);
    check(pixel_at(item(v, kIdCompareEdit), 2, 2) == list_back, label + ": compare box background",
          std::to_wstring(pixel_at(item(v, kIdCompareEdit), 2, 2)));
    std::wstring detail;
    bool readable = true;
    for (int id : {kIdTitle, kIdCompareLabel, kIdCompareEdit, kIdCompareResult, kIdStatus}) {
        const Contrast c = text_contrast(item(v, id));
        detail += L"id " + std::to_wstring(id) + L" " + c.text() + L"; ";
        // A text must reach the ratio and also stand on the right kind of background: a light
        // label left behind in a dark viewer may be perfectly readable and still fails. The
        // contrast is measured before this line, so the detail lists the controls after a failed
        // one too.
        readable = readable && c.ratio >= 4.5 && c.background_is_dark == dark;
    }
    check(readable, label + ": title, compare and status texts readable on their background (4.5:1 or more)", detail);
    // Leaves the box as it was found, so the test value does not get into the caller's next step
    // or screenshot.
    SetWindowTextW(item(v, kIdCompareEdit), L"");
    pump_for(50);
}

}  // namespace

// Opens a viewer dark and loads a light file into it, then does the reverse with a new viewer.
// Running check_scheme after each load finds any colour that is set when the viewer is created but
// not when the next file comes.
void test_dark() {
    reset_ini();
    HWND v = load(L"verify\\target.bin", 128);
    if (!check_ok(v)) return;
    wait_done(v);
    check_scheme(v, true, "dark scheme");
    // Besides giving a match verdict to look at, this value stays in the box until the next file
    // is loaded, which is what makes the later check for an emptied box mean something.
    SetWindowTextW(item(v, kIdCompareEdit), g_expected[L"target.bin"].at(L"MD5").c_str());
    pump_for(200);
    check(control_shows_colour(item(v, kIdCompareResult), kDark.verdict_ok), "dark scheme: match verdict colour");
    save_screenshot(g_lister, L"viewer-dark");
    // The next file with another scheme: all of the viewer follows it, in both directions.
    std::wstring next = path_of(L"small.txt");
    // The same viewer window is kept and given the new file; the flags 0 here and 128 at the first
    // load choose the scheme. The path is passed through data() because the function takes a
    // pointer to writable characters.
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

// A name too long for the title line is shortened in its middle: its start, its end, the size and
// the date stay in view.
void test_long_name() {
    reset_ini();
    const std::wstring name =
        L"Quarterly-backup-of-the-whole-project-tree-with-every-branch-and-tag-"
        L"kept-for-the-auditors-2024-06-30-final-version.iso";
    // The content is 9 characters long, which is where "9 B (9 bytes)" in the expected title comes
    // from.
    write_file(path_of(name), "long name");
    HWND v = load(name);
    if (!check_ok(v)) return;
    wait_done(v);
    HWND title = item(v, kIdTitle);
    const std::wstring text = text_of(title);
    HDC dc = GetDC(title);
    // A fresh device context has the system's default font selected, so the title's own font must
    // be put in before measuring, or the width would say nothing about the drawn text. The old
    // font goes back in before the context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(title, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(title, dc);
    RECT client{};
    GetClientRect(title, &client);
    const size_t dots = text.find(L"\u2026");
    // The shortened text must keep the first eight characters of the name, the ending with its
    // extension, and the whole of size and date, and its measured width must fit the control.
    // Cutting at the end would lose the size and date.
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
    // Counting characters is enough: size and date are the same in both titles, so a longer text
    // means that more of the name is shown.
    check(wider.size() > text.size(), "in a wider window the title shows more of the name", wider);
    want = {0, 0, 600, 400};
    AdjustWindowRectEx(&want, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(g_lister, nullptr, 0, 0, want.right - want.left, want.bottom - want.top, SWP_NOMOVE | SWP_NOZORDER);
    pump_for(100);
    close(v);
    // Removed after the viewer is closed, so that the file is no longer in use and does not stay
    // behind among the test files.
    DeleteFileW(path_of(name).c_str());
}

// One hash on the clipboard, of a length an enabled algorithm gives, fills the compare box when a
// viewer opens; anything else leaves it empty.
void test_clipboard_value() {
    reset_ini();
    const auto& expect = g_expected[L"small.txt"];
    const std::wstring md5 = expect.at(L"MD5");
    // The clipboard is looked at when a viewer opens, so it has to be filled before the load. The
    // blanks and the line end must be dropped, but the upper case must reach the box as it was
    // copied.
    set_clipboard_marker(L"  " + upper(md5) + L"\r\n");
    HWND v = load(L"small.txt");
    if (!check_ok(v)) return;
    wait_done(v);
    check(text_of(item(v, kIdCompareEdit)) == upper(md5) && text_of(item(v, kIdCompareLabel)) == L"From clipboard:" &&
              text_of(item(v, kIdCompareResult)) == L"MATCH - MD5",
          "a hash on the clipboard fills the compare box, labelled as taken from the clipboard, and is judged",
          text_of(item(v, kIdCompareLabel)) + L" " + text_of(item(v, kIdCompareEdit)) + L" / " +
              text_of(item(v, kIdCompareResult)));
    save_screenshot(g_lister, L"viewer-clipboard-value");
    // The same hash in lower case: the verdict would not change, but the text is no longer the one
    // taken from the clipboard, so the label must stop saying so.
    SetWindowTextW(item(v, kIdCompareEdit), md5.c_str());
    pump_for(50);
    check(text_of(item(v, kIdCompareLabel)) == L"Compare with:",
          "once the value is changed the label is the usual one again", text_of(item(v, kIdCompareLabel)));
    close(v);

    // Byte groups as certificate tools print them are one hash as well.
    std::wstring grouped;
    // Puts a colon before every pair of digits except the first, so the 32 digits become 16 groups
    // and 47 characters.
    for (size_t i = 0; i < md5.size(); i += 2) grouped += (i ? L":" : L"") + md5.substr(i, 2);
    set_clipboard_marker(grouped);
    v = load(L"small.txt");
    wait_done(v);
    // The box keeps the colons as they were copied; they are left out only when the value is
    // compared.
    check(text_of(item(v, kIdCompareEdit)) == grouped && text_of(item(v, kIdCompareResult)) == L"MATCH - MD5",
          "an MD5 written in byte groups is taken from the clipboard", text_of(item(v, kIdCompareEdit)));
    close(v);

    // Each case breaks a single rule. 56 digits are 28 bytes, a proper hash length, but no
    // algorithm in the shipped settings gives it. Eight digits are the length of a CRC32, so the
    // length alone would not rule out a date; the missing hex letter does.
    struct Case {
        std::wstring clipboard;
        const char* why;
    } const cases[] = {
        {expect.at(L"SHA2 256").substr(0, 56), "56 digits, which no enabled algorithm gives"},
        {md5 + L" small.txt", "a hash with a name after it"},
        {md5 + L"\r\n" + expect.at(L"SHA1 160"), "two hashes"},
        {L"20240630", "a number of eight digits (a date), no hex letter"},
        {L"Hello, world", "plain text"},
    };
    std::wstring offered;
    // A new viewer is needed for each case, because the clipboard is read on opening. There is no
    // wait for the hashes, since only the box and its label matter here. The reasons of the failed
    // cases are collected, so the one check after the loop names them together.
    for (const Case& c : cases) {
        set_clipboard_marker(c.clipboard);
        v = load(L"small.txt");
        pump_for(50);
        if (!text_of(item(v, kIdCompareEdit)).empty() || text_of(item(v, kIdCompareLabel)) != L"Compare with:")
            offered += widen(c.why) + L"; ";
        close(v);
    }
    check(offered.empty(), "the clipboard is left alone unless it holds one hash of a computed length", offered);
    // A hash left on the clipboard would fill the compare box of the next viewer that opens and
    // upset scenarios that expect it empty.
    empty_clipboard();
}

// Runs on a 144-dpi screen from the start, while test_dpi_change reaches the same scale through a
// message. Fonts are checked before the layout.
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
    // 10 points at 144 dpi are 10 * 144 / 72 = 20 pixels. The height is negative because a LOGFONT
    // gives the height of the characters that way, without the spacing above them.
    check(list.lfHeight == -20 && edit.lfHeight == -20, "144 dpi: list and compare box get the hash font of 20 pixels",
          heights);
    // The test for zero is needed because metrics starts out zeroed: if the system call failed,
    // fonts that could not be read either might all compare equal to 0.
    check(message_height != 0 && button.lfHeight == message_height && title.lfHeight == message_height &&
              title.lfWeight == 600,
          "144 dpi: buttons get the system message font at 144 dpi, the title its bold form", heights);
    test_layout_144(v);
    save_screenshot(g_lister, L"viewer-144dpi");
    close(v);
}

}  // namespace host
