// A checksum list in the viewer: the check of the files it names, its verdicts, summary, copies,
// export and cancel, the way to the hashing view of the list file and back, the setting that turns
// it off, the dark scheme and 144 dpi, and many list checks with resource counts around them.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "host.h"
#include "resources.h"
#include "scenarios.h"
#include "screens.h"

namespace host {

namespace {

const wchar_t kSmile[] = L"sub/\U0001F600.bin";  // a name beyond the BMP

struct CheckRow {
    std::wstring file, algorithm, verdict, expected, actual;
};

// The row shown at `place`, every column as the list view gives it.
CheckRow check_row(HWND v, int place) {
    HWND list = item(v, kIdCheckList);
    CheckRow row;
    std::wstring* cells[] = {&row.file, &row.algorithm, &row.verdict, &row.expected, &row.actual};
    for (int sub = 0; sub < 5; ++sub) {
        wchar_t buffer[1024] = {};
        LVITEMW it{};
        it.iSubItem = sub;
        it.pszText = buffer;
        it.cchTextMax = 1024;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(place), reinterpret_cast<LPARAM>(&it));
        *cells[sub] = buffer;
    }
    return row;
}

int check_row_count(HWND v) { return static_cast<int>(SendMessageW(item(v, kIdCheckList), LVM_GETITEMCOUNT, 0, 0)); }

// The list check's rows in the order shown.
std::vector<CheckRow> check_rows(HWND v) {
    std::vector<CheckRow> rows;
    for (int i = 0, count = check_row_count(v); i < count; ++i) rows.push_back(check_row(v, i));
    return rows;
}

std::wstring names_of(const std::vector<CheckRow>& rows) {
    std::wstring text;
    for (const CheckRow& r : rows) text += r.file + L"|";
    return text;
}

// Pumps until the list check has ended (its status no longer says it reads or checks).
bool wait_checked(HWND v, DWORD timeout_ms = 60000) {
    return pump_until(
        [&] {
            const std::wstring s = status_of(v);
            return !s.empty() && !starts_with(s, L"Reading the list") && !starts_with(s, L"Checking...");
        },
        timeout_ms);
}

bool shows_check(HWND v) {
    return IsWindowVisible(item(v, kIdCheckList)) && !IsWindowVisible(item(v, kIdList)) &&
           !IsWindowVisible(item(v, kIdCompareEdit));
}

void export_with(HWND v, int filter, const std::wstring& path) {
    SetEnvironmentVariableW(L"QUILLON_TEST_SAVE_AS", (std::to_wstring(filter) + L"|" + path).c_str());
    SendMessageW(item(v, kIdExport), BM_CLICK, 0, 0);
    pump_for(50);
    SetEnvironmentVariableW(L"QUILLON_TEST_SAVE_AS", nullptr);
}

void select_only(HWND list, int place) {
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    if (place < 0) return;
    LVITEMW one{};
    one.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    one.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(place), reinterpret_cast<LPARAM>(&one));
}

// The check of sums\SHA256SUMS as it ends, with locked.bin held open by the host.
void check_sums_verdicts(HWND v, const std::string& label) {
    check(wait_checked(v), label + ": the check ends", status_of(v));
    const std::vector<CheckRow> rows = check_rows(v);
    struct Want {
        std::wstring file;
        std::wstring verdict;  // the cell starts with it
    };
    const Want want[] = {
        {L"ok.bin", L"OK"},      {L"bad.bin", L"MISMATCH"}, {L"gone.bin", L"MISSING"}, {L"locked.bin", L"ERROR: "},
        {L"folder", L"ERROR: "}, {L"sub/inner.bin", L"OK"}, {kSmile, L"OK"},
    };
    bool all = rows.size() == std::size(want);
    std::wstring detail;
    for (size_t i = 0; i < rows.size() && i < std::size(want); ++i) {
        const bool exact = want[i].verdict.back() != L' ';
        const bool ok =
            rows[i].file == want[i].file && rows[i].algorithm == L"SHA2 256" &&
            (exact ? rows[i].verdict == want[i].verdict
                   : starts_with(rows[i].verdict, want[i].verdict) && rows[i].verdict.size() > want[i].verdict.size());
        if (!ok) {
            all = false;
            detail += rows[i].file + L" " + rows[i].algorithm + L" " + rows[i].verdict + L"; ";
        }
    }
    check(all, label + ": each row's name, algorithm and verdict (an error with its reason)",
          detail + std::to_wstring(rows.size()) + L" rows");
    if (rows.size() == std::size(want)) {
        check(rows[1].expected.size() == 64 && rows[1].actual.size() == 64 && rows[1].expected != rows[1].actual &&
                  rows[0].actual.empty() && rows[0].expected.size() == 64,
              label + ": a mismatch shows the expected and the actual hash",
              rows[1].expected + L" / " + rows[1].actual);
    }
    check(starts_with(status_of(v), L"7 files: 3 OK, 1 mismatched, 1 missing, 2 unreadable, in "),
          label + ": the summary line", status_of(v));
    check(text_of(item(v, kIdCompareResult)) == L"4 of 7 files failed: 1 mismatched, 1 missing, 2 unreadable",
          label + ": the verdict line counts the failures, mismatches first", text_of(item(v, kIdCompareResult)));
    check(SendMessageW(item(v, kIdProgress), PBM_GETPOS, 0, 0) == 1000, label + ": the progress bar is full");
}

// sums\SHA256SUMS just opened: the check view, its button to the hashing view, the verdicts.
void check_list_opens(HWND v) {
    check(shows_check(v), "list check: a checksum list opens as the check of its files");
    check(IsWindowVisible(item(v, kIdModeButton)) && text_of(item(v, kIdModeButton)) == L"Hash this file",
          "list check: a \"Hash this file\" button", text_of(item(v, kIdModeButton)));
    check_sums_verdicts(v, "list check");
    check(control_shows_colour(item(v, kIdCompareResult), kLight.verdict_bad),
          "list check: the verdict line in the failure colour");
    save_screenshot(g_lister, L"list-check");
}

// Ctrl+C: every row, then the selected ones, as "VERDICT: name" lines.
void check_list_copies(HWND v) {
    HWND list = item(v, kIdCheckList);
    SetFocus(list);
    select_only(list, -1);
    empty_clipboard();
    press('C', {VK_CONTROL});
    const std::wstring all =
        std::wstring(L"OK: ok.bin\r\nMISMATCH: bad.bin\r\nMISSING: gone.bin\r\nERROR: locked.bin\r\n") +
        L"ERROR: folder\r\nOK: sub/inner.bin\r\nOK: " + kSmile + L"\r\n";
    check(clipboard_text() == all, "list check: Ctrl+C without a selection copies every row", clipboard_text());
    select_only(list, 1);
    press('C', {VK_CONTROL});
    check(clipboard_text() == L"MISMATCH: bad.bin\r\n", "list check: Ctrl+C copies the selected row", clipboard_text());
}

// Failures first: mismatches, missing, unreadable, then the rest, each in list order.
void check_failures_first(HWND v) {
    HWND list = item(v, kIdCheckList);
    SendMessageW(item(v, kIdFailuresFirst), BM_CLICK, 0, 0);
    pump_for(50);
    check(names_of(check_rows(v)) ==
              std::wstring(L"bad.bin|gone.bin|locked.bin|folder|ok.bin|sub/inner.bin|") + kSmile + L"|",
          "list check: \"Failures first\" brings the failed rows to the top", names_of(check_rows(v)));
    select_only(list, 0);
    press('C', {VK_CONTROL});
    check(clipboard_text() == L"MISMATCH: bad.bin\r\n", "list check: a copy follows the order shown", clipboard_text());
    save_screenshot(g_lister, L"list-check-failures-first");
    SendMessageW(item(v, kIdFailuresFirst), BM_CLICK, 0, 0);
    pump_for(50);
    check(check_rows(v).size() == 7 && check_rows(v)[0].file == L"ok.bin", "list check: list order again");
}

// The export: text, CSV and JSON, checked against the list's own files by check_exports.py.
void check_list_exports(HWND v) {
    const std::wstring out = g_data + L"exports\\";
    CreateDirectoryW(out.c_str(), nullptr);
    for (int form = 1; form <= 3; ++form) export_with(v, form, out + L"SHA256SUMS");
    const std::string text = read_file(out + L"SHA256SUMS.txt");
    check(text.find("\r\nMISMATCH: bad.bin (expected ") != std::string::npos &&
              text.find("\r\nMISSING: gone.bin\r\n") != std::string::npos &&
              text.find("\r\nERROR: folder: ") != std::string::npos,
          "list check: the text export holds the verdicts", widen(text.substr(0, 300)));
    check(file_exists(out + L"SHA256SUMS.csv") && file_exists(out + L"SHA256SUMS.json"),
          "list check: CSV and JSON exports written");
    check(status_starts(v, L"Exported to "), "list check: the status names the export", status_of(v));
}

// The list file itself, one click away, and back.
void check_hashing_view_and_back(HWND v) {
    SendMessageW(item(v, kIdModeButton), BM_CLICK, 0, 0);
    const bool hashed = wait_done(v);
    check(hashed && IsWindowVisible(item(v, kIdList)) && !IsWindowVisible(item(v, kIdCheckList)) &&
              IsWindowVisible(item(v, kIdCompareEdit)) && text_of(item(v, kIdModeButton)) == L"Check the list",
          "list check: \"Hash this file\" shows the hashing view of the list", status_of(v));
    check(rows_of(v).size() >= 6 && hash_in_rows(rows_of(v), L"SHA2 256").size() == 64,
          "list check: the list file's own hashes");
    SendMessageW(item(v, kIdModeButton), BM_CLICK, 0, 0);
    check(shows_check(v), "list check: \"Check the list\" goes back");
    check_sums_verdicts(v, "list check again");
}

// The dark scheme, from the next file on.
void check_list_dark(HWND v) {
    std::wstring path = path_of(L"sums\\SHA256SUMS");
    g_plugin->load_next_w(g_lister, v, path.data(), 128);  // the host's dark-mode flag
    check_sums_verdicts(v, "list check, dark");
    check(control_shows_colour(item(v, kIdCompareResult), kDark.verdict_bad),
          "list check, dark: the verdict line in the dark failure colour");
    save_screenshot(g_lister, L"list-check-dark");
}

// Cancel: a list whose file is held part way, stopped while it is being read; then the viewer
// closed in the middle of a check (which ends it: `v` is no window afterwards).
void check_cancel_and_close(HWND v) {
    HoldReads hold(kHeldAfter, {L"big.bin"});
    std::wstring path = path_of(L"slow\\big.sha256");
    g_plugin->load_next_w(g_lister, v, path.data(), 0);
    check(pump_until([&] { return status_starts(v, L"Checking... "); }),
          "list check: the status counts files and bytes while checking", status_of(v));
    check(text_of(item(v, kIdRecalc)) == L"Cancel", "list check: Cancel while checking");
    const std::wstring progress = status_of(v);
    check(
        progress.find(L" of 40 files, ") != std::wstring::npos && progress.find(L" of 7.50 GB, ") != std::wstring::npos,
        "list check: files and bytes of the whole list", progress);
    SendMessageW(item(v, kIdRecalc), BM_CLICK, 0, 0);
    check(pump_until([&] { return status_starts(v, L"Cancelled after "); }), "list check: Cancel stops the check",
          status_of(v));
    pump_for(200);
    const std::vector<CheckRow> slow = check_rows(v);
    // No row can have been finished while its file was held: the ones begun read "not checked" too.
    bool unchecked = slow.size() == 40;
    for (const CheckRow& row : slow) unchecked = unchecked && row.verdict == L"not checked";
    check(unchecked && SendMessageW(item(v, kIdProgress), PBM_GETPOS, 0, 0) == 0 &&
              text_of(item(v, kIdRecalc)) == L"Recalculate" &&
              !control_shows_colour(item(v, kIdCompareResult), kLight.verdict_ok),
          "list check: after a cancel the rows not reached read \"not checked\", the bar is empty, nothing is green",
          status_of(v) + L" / " + text_of(item(v, kIdCompareResult)));
    check(slow.empty() || starts_with(slow[0].file, L"../big.bin  (points to "),
          "list check: a name leading outside says where it points", slow.empty() ? L"" : slow[0].file);

    // Closed in the middle of a check.
    SendMessageW(item(v, kIdRecalc), BM_CLICK, 0, 0);
    pump_until([&] { return status_starts(v, L"Checking... "); });
    const bool checking = text_of(item(v, kIdRecalc)) == L"Cancel";
    close(v);
    check(checking && !IsWindow(v), "list check: closing during a check destroys the viewer");
}

// The settings dialog's check box turns the check off for the list on show. False when no viewer
// could be made.
bool check_setting_turns_check_off() {
    reset_ini();
    HWND v = load(L"sums\\SHA256SUMS");
    if (!check_ok(v)) return false;
    wait_checked(v);
    {
        std::lock_guard<std::mutex> guard(g_dialogs.lock);
        g_dialogs.settings_action = [](HWND d) {
            SendMessageW(GetDlgItem(d, 312), BM_CLICK, 0, 0);
            PostMessageW(d, WM_COMMAND, IDOK, 0);
        };
    }
    SendMessageW(item(v, kIdSettings), BM_CLICK, 0, 0);
    check(GetPrivateProfileIntW(L"Display", L"VerifyLists", -1, g_ini.c_str()) == 0 && wait_done(v) &&
              IsWindowVisible(item(v, kIdList)) && !IsWindowVisible(item(v, kIdCheckList)),
          "list check: unticking the settings' check box shows the list in the hashing view", status_of(v));
    close(v);
    return true;
}

// With the setting off, a list opens in the hashing view.
void check_setting_off_opens_hashing_view() {
    reset_ini({{L"Display/VerifyLists", L"0"}});
    HWND v = load(L"sums\\SHA256SUMS");
    if (!check_ok(v)) return;
    check(wait_done(v) && IsWindowVisible(item(v, kIdList)) && !IsWindowVisible(item(v, kIdCheckList)) &&
              !IsWindowVisible(item(v, kIdModeButton)),
          "list check: VerifyLists=0 opens a list in the hashing view", status_of(v));
    close(v);
}

}  // namespace

void test_list_check() {
    // The export needs the test build's save dialog answers.
    UseTestBuild seams;
    if (!seams.ok()) {
        check(false, "list check: the test build of the plug-in is loaded");
        return;
    }
    reset_ini();
    const std::wstring locked = path_of(L"sums\\locked.bin");
    HANDLE lock = CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    check(lock != INVALID_HANDLE_VALUE, "list check: the host holds locked.bin");

    HWND v = load(L"sums\\SHA256SUMS");
    if (!check_ok(v)) {
        CloseHandle(lock);
        return;
    }
    check_list_opens(v);
    check_list_copies(v);
    check_failures_first(v);
    check_list_exports(v);
    check_hashing_view_and_back(v);
    check_list_dark(v);
    check_cancel_and_close(v);
    CloseHandle(lock);

    if (check_setting_turns_check_off()) check_setting_off_opens_hashing_view();
}

// Lists no check should choke on: each shows what it is, the rows found are written for
// check_exports.py to hold against what qln --check finds usable in the same lists.
void test_list_bad_input() {
    UseTestBuild seams;  // the export needs the test build's save dialog answers
    if (!seams.ok()) {
        check(false, "bad lists: the test build of the plug-in is loaded");
        return;
    }
    reset_ini();
    const std::wstring out = g_data + L"exports\\";
    CreateDirectoryW(out.c_str(), nullptr);
    std::string found;  // "<list> <rows>" lines

    // A million lines: every row, the summary, and what they cost in memory.
    const MemoryUse before = memory_use();
    HWND v = load(L"badlists\\million.sha256");
    if (check_ok(v)) {
        const bool ended = wait_checked(v, 900000);
        const MemoryUse after = memory_use();
        const int rows = check_row_count(v);
        check(ended && shows_check(v) && rows == 1000000 &&
                  starts_with(status_of(v), L"1,000,000 files: 1 OK, 999,999 missing, in "),
              "a list of a million lines: every row checked, and the summary", status_of(v));
        const CheckRow first = check_row(v, 0), last = check_row(v, rows - 1);
        check(first.file == L"ok.bin" && first.verdict == L"OK" && last.file == L"n0999999.bin" &&
                  last.verdict == L"MISSING",
              "a list of a million lines: its first and last rows read back", first.file + L" " + last.file);
        const double mib = 1024.0 * 1024.0;
        std::printf(
            "INFO a million-line list checked: private bytes %.1f MiB -> %.1f MiB, working set %.1f MiB -> %.1f MiB\n",
            before.private_bytes / mib, after.private_bytes / mib, before.working_set / mib, after.working_set / mib);
        // A row keeps where its line is and its verdict; the lines themselves stay in the file. Wine
        // counts no private bytes: there the working set tells.
        const bool private_counted = before.private_bytes != 0;
        const uint64_t was = private_counted ? before.private_bytes : before.working_set,
                       is = private_counted ? after.private_bytes : after.working_set;
        const uint64_t grew = is > was ? is - was : 0;
        check(grew < 128 * 1024 * 1024, "a list of a million lines costs a few bytes a row",
              std::to_wstring(grew >> 20) + L" MiB more");
        found += "million.sha256 " + std::to_string(rows) + "\n";
        close(v);
    }

    // A binary file named as a list is no list: the hashing view of the file.
    v = load(L"badlists\\x.md5");
    if (check_ok(v)) {
        check(wait_done(v) && IsWindowVisible(item(v, kIdList)) && !IsWindowVisible(item(v, kIdCheckList)) &&
                  !IsWindowVisible(item(v, kIdModeButton)) && hash_in_rows(rows_of(v), L"MD5").size() == 32,
              "a binary x.md5 opens in the hashing view", status_of(v));
        found += "x.md5 0\n";
        close(v);
    }

    // A UTF-16 list cut in the middle of its last character, and lines of one and two megabytes:
    // the rows that can be read, and the lines that cannot counted.
    struct Case {
        const wchar_t* list;
        std::vector<std::wstring> verdicts;  // each row's verdict cell starts with it
    };
    const Case cases[] = {
        {L"odd.sha256", {L"OK", L"MISSING"}},
        {L"long.sha256", {L"OK", L"", L"MISSING"}},
    };
    for (const Case& c : cases) {
        const std::wstring label = std::wstring(L"bad list ") + c.list;
        v = load(std::wstring(L"badlists\\") + c.list);
        if (!check_ok(v)) continue;
        const bool ended = wait_checked(v);
        const std::vector<CheckRow> rows = check_rows(v);
        bool ok = ended && shows_check(v) && rows.size() == c.verdicts.size();
        std::wstring detail = status_of(v);
        for (size_t i = 0; ok && i < rows.size(); ++i) {
            ok = starts_with(rows[i].verdict, c.verdicts[i]) && !rows[i].verdict.empty();
            detail += L" | " + rows[i].file.substr(0, 40) + L": " + rows[i].verdict;
        }
        check(ok, narrow(label) + ": the rows that can be read", detail);
        const std::wstring status = status_of(v), tail = L"; 1 line not usable";
        check(status.size() > tail.size() && status.substr(status.size() - tail.size()) == tail,
              narrow(label) + ": the summary counts the line that cannot be read", status_of(v));
        const std::wstring name = c.list, stem = name.substr(0, name.find(L'.'));
        export_with(v, 3, out + stem);  // <stem>.json
        found += narrow(c.list) + " " + std::to_string(rows.size()) + "\n";
        close(v);
    }
    write_file(out + L"badlists.txt", found);
}

void measure_list_memory(const std::wstring& name) {
    reset_ini();
    const MemoryUse before = memory_use();
    HWND v = load(name);
    if (!check_ok(v)) return;
    wait_checked(v, 1800000);
    const MemoryUse after = memory_use();
    const double mib = 1024.0 * 1024.0;
    std::printf("INFO %ls: %d rows; private bytes %.1f MiB -> %.1f MiB, working set %.1f MiB -> %.1f MiB; %ls\n",
                name.c_str(), check_row_count(v), before.private_bytes / mib, after.private_bytes / mib,
                before.working_set / mib, after.working_set / mib, status_of(v).c_str());
    close(v);
}

void test_list_check_144dpi() {
    reset_ini();
    HWND v = load(L"sums\\SHA256SUMS");
    if (!check_ok(v)) return;
    check(wait_checked(v) && starts_with(status_of(v), L"7 files: "), "144 dpi list check: the check ends",
          status_of(v));
    const RECT line = rect_in_viewer(v, kIdCompareResult), box = rect_in_viewer(v, kIdFailuresFirst),
               rows = rect_in_viewer(v, kIdCheckList);
    check(line.right <= box.left && box.bottom <= rows.top && line.bottom <= rows.top,
          "144 dpi list check: the verdict line and \"Failures first\" above the rows, side by side",
          rect_text(line) + L" " + rect_text(box) + L" " + rect_text(rows));
    check(font_of(item(v, kIdCheckList)).lfHeight == -20, "144 dpi list check: the rows in the hash font at 144 dpi");
    save_screenshot(g_lister, L"list-check-144dpi");
    close(v);
}

// Many list checks, each loaded, moved to the next list, cancelled and closed while it checks.
void test_list_endurance() {
    // The test build holds big.bin's reads part way: every check of slow\big.sha256 is still
    // running when it is moved on from, cancelled or closed, however fast the machine.
    UseTestBuild seams;
    if (!seams.ok()) {
        check(false, "list endurance: the test build of the plug-in is loaded");
        return;
    }
    HoldReads hold(kHeldAfter, {L"big.bin"});
    reset_ini();
    const char* wanted = std::getenv("QLN_LIST_ENDURANCE_CYCLES");
    const int cycles = wanted && std::atoi(wanted) > 20 ? std::atoi(wanted) : 300, warm_up = 10;
    const DWORD budget_ms = 600 * 1000;
    const int least_cycles = std::min(cycles, 100);
    std::wstring slow = path_of(L"slow\\big.sha256"), sums = path_of(L"sums\\SHA256SUMS");
    Resources before{}, after{};
    int created = 0, cancelled = 0, checked = 0, wrong = 0, open_after_close = 0, done = 0;
    std::wstring detail, detail_not_cancelled;
    const DWORD start = GetTickCount();
    for (int i = 0; i < cycles; ++i, done = i) {
        if (i >= least_cycles && GetTickCount() - start > budget_ms) break;
        if (i == warm_up) {
            pump_for(300);
            before = resources();
        }
        HWND v = g_plugin->load_w(g_lister, slow.data(), 0);
        if (!v) continue;
        ++created;
        pump_for(i % 3);
        g_plugin->load_next_w(g_lister, v, sums.data(), 0);
        if (i % 10 == 0) {
            // A finished check of the next list shows that list's verdicts and nothing of the last.
            ++checked;
            if (!wait_checked(v) ||
                !starts_with(status_of(v), L"7 files: 4 OK, 1 mismatched, 1 missing, 1 unreadable, in ") ||
                check_rows(v).size() != 7) {
                ++wrong;
                detail = status_of(v);
            }
        } else {
            pump_for(i % 4);
        }
        g_plugin->load_next_w(g_lister, v, slow.data(), 0);
        pump_until([&] { return status_starts(v, L"Checking... "); });
        if (text_of(item(v, kIdRecalc)) == L"Cancel") {
            SendMessageW(item(v, kIdRecalc), BM_CLICK, 0, 0);
            if (pump_until([&] { return status_starts(v, L"Cancelled after "); }))
                ++cancelled;
            else
                detail_not_cancelled = L"cycle " + std::to_wstring(i) + L" ended: " + status_of(v);
        } else {
            detail_not_cancelled = L"cycle " + std::to_wstring(i) + L": " + status_of(v);
        }
        SendMessageW(item(v, kIdRecalc), BM_CLICK, 0, 0);  // and checking again as it closes
        pump_for(i % 2);
        g_plugin->close_window(v);
        if (IsWindow(v)) ++open_after_close;
    }
    pump_for(500);
    after = resources();
    const std::wstring text = L"after " + std::to_wstring(warm_up) + L" cycles " + resources_text(before) +
                              L"; after " + std::to_wstring(done) + L" " + resources_text(after);
    std::printf("INFO list endurance: %d cycles in %lu ms, %d cancelled, %d checks finished\n", created,
                static_cast<unsigned long>(GetTickCount() - start), cancelled, checked);
    std::printf("INFO resources around %d list cycles: %ls\n", done, text.c_str());
    check(done >= least_cycles, "list endurance: enough cycles within the time budget", std::to_wstring(done));
    check(created == done, "list endurance: every ListLoadW gives a viewer", std::to_wstring(created));
    check(cancelled == created, "list endurance: every check moved to was still running and cancelled by the button",
          std::to_wstring(cancelled) + L" of " + std::to_wstring(created) + L"; " + detail_not_cancelled);
    check(wrong == 0, "list endurance: each finished check shows its own list's verdicts", detail);
    check(open_after_close == 0, "list endurance: ListCloseWindow while checking destroys the viewer");
    check(after.threads == before.threads, "list endurance: no thread left behind", text);
    check(after.handles <= before.handles && after.system_handles <= before.system_handles + kWineOwnHandles,
          "list endurance: handle counts stable", text);
    check(after.gdi <= before.gdi && after.user <= before.user && after.gdi_table <= before.gdi_table,
          "list endurance: GDI and USER object counts stable", text);
}

}  // namespace host
