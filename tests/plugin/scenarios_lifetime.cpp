// Files in turn and computations stopped: the next file while computing, Cancel, closing while
// computing, files that cannot be read, automatic calculation off, the ANSI entry points, 200 next
// files with resource counts, and a host that destroys the window without closing the viewer.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host.h"
#include "resources.h"
#include "scenarios.h"
#include "screens.h"

namespace host {

namespace {

// Whether the progress line has come, which carries the speed and the time left.
bool shows_progress(HWND v) { return status_of(v).find(L" left") != std::wstring::npos; }

}  // namespace

void test_next_and_close_during_work() {
    // The test build holds big.bin's reads part way: the computation runs at every step below until
    // it is stopped, however fast the machine.
    UseTestBuild seams;
    if (!seams.ok()) {
        check(false, "next and close during work: the test build of the plug-in is loaded");
        return;
    }
    HoldReads hold(kHeldAfter, {L"big.bin"});
    reset_ini();
    HWND v = load(L"big.bin");
    if (!check_ok(v)) return;
    // Far enough into the run that the speed and the time left are known.
    pump_until([&] { return shows_progress(v); });
    const std::wstring progress = status_of(v);
    check(status_starts(v, L"Calculating... ") && progress.find(L"% ") != std::wstring::npos &&
              progress.find(L" of ") != std::wstring::npos && progress.find(L"/s, ") != std::wstring::npos &&
              progress.find(L" left") != std::wstring::npos,
          "progress line while computing: share, bytes, speed and time left", progress);
    {
        // The status line has a row of its own: at least half the viewer wide, and the whole line fits.
        RECT viewer{}, line = rect_in_viewer(v, kIdStatus);
        GetClientRect(v, &viewer);
        HWND label = item(v, kIdStatus);
        HDC dc = GetDC(label);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
        SIZE extent{};
        GetTextExtentPoint32W(dc, progress.c_str(), static_cast<int>(progress.size()), &extent);
        SelectObject(dc, old);
        ReleaseDC(label, dc);
        const int width = line.right - line.left;
        check(width * 2 >= viewer.right && extent.cx <= width,
              "the status line is at least half the viewer wide and holds the progress line",
              L"line " + std::to_wstring(width) + L" of " + std::to_wstring(viewer.right) + L", text " +
                  std::to_wstring(extent.cx));
    }
    check(text_of(item(v, kIdRecalc)) == L"Cancel" && !IsWindowEnabled(item(v, kIdCopyAll)),
          "Recalculate reads Cancel while computing");
    check(hash_in_rows(rows_of(v), L"MD5") == L"calculating...",
          "hash cells read calculating... before the first result");
    SetWindowTextW(item(v, kIdCompareEdit), L"0123456789abcdef0123456789abcdef");
    pump_for(50);
    check(text_of(item(v, kIdCompareResult)) == L"Waiting for the calculation to finish...",
          "a value typed while computing waits", text_of(item(v, kIdCompareResult)));
    set_clipboard_marker(L"marker");
    g_plugin->send_command(v, 1, 0);
    check(clipboard_text() == L"marker", "the copy command copies nothing before results exist", clipboard_text());
    save_screenshot(g_lister, L"viewer-running");
    // Cancel through the button.
    SendMessageW(item(v, kIdRecalc), BM_CLICK, 0, 0);
    pump_until([&] { return status_of(v) == L"Cancelled."; });
    check(status_of(v) == L"Cancelled." && SendMessageW(item(v, kIdProgress), PBM_GETPOS, 0, 0) == 0 &&
              text_of(item(v, kIdRecalc)) == L"Recalculate" && !IsWindowEnabled(item(v, kIdExport)),
          "Cancel stops the computation", status_of(v));
    // Nothing of the stopped run pretends to go on.
    std::vector<Row> rows = rows_of(v);
    bool no_result = !rows.empty();
    for (const Row& r : rows) no_result = no_result && r.hash == L"no result";
    check(no_result, "after Cancel every hash cell reads no result, none calculating...", hash_in_rows(rows, L"MD5"));
    check(text_of(item(v, kIdCompareResult)) == L"Paste a known hash above to verify the file.",
          "after Cancel the compare line is back to its idle text", text_of(item(v, kIdCompareResult)));
    save_screenshot(g_lister, L"viewer-cancelled");
    SetWindowTextW(item(v, kIdCompareEdit), L"");
    // The next file during a computation: the old one is stopped and its results never shown.
    SendMessageW(item(v, kIdRecalc), BM_CLICK, 0, 0);
    pump_until([&] { return shows_progress(v); });
    const bool running = text_of(item(v, kIdRecalc)) == L"Cancel" && shows_progress(v);
    std::wstring next = path_of(L"small.txt");
    check(g_plugin->load_next_w(g_lister, v, next.data(), 0) == 0 && running, "ListLoadNextW during a computation",
          status_of(v));
    bool done = wait_done(v);
    std::wstring detail;
    check(done && rows_match_file(v, L"small.txt", detail), "next file computed after stopping the old one", detail);
    check(starts_with(text_of(item(v, kIdTitle)), L"small.txt"), "file line names the next file");
    // Closing during a computation returns only after the worker has ended.
    int threads_before = thread_count();
    std::wstring big = path_of(L"big.bin");
    g_plugin->load_next_w(g_lister, v, big.data(), 0);
    pump_until([&] { return status_starts(v, L"Calculating... "); });
    const bool computing = text_of(item(v, kIdRecalc)) == L"Cancel";
    close(v);
    check(computing && !IsWindow(v), "ListCloseWindow during a computation destroys the viewer");
    check(thread_count() <= threads_before, "no worker thread left after ListCloseWindow",
          std::to_wstring(thread_count()) + L" vs " + std::to_wstring(threads_before));
    pump_for(200);

    // A computation let go after a hold goes on to the file's own hashes: the hold changes when the
    // bytes are read, never which (here it cuts a read short in the middle of a chunk).
    hold.release();
    HoldReads mid_chunk(1000001, {L"data.bin"});
    v = load(L"data.bin");
    pump_for(100);
    const bool held = text_of(item(v, kIdRecalc)) == L"Cancel";
    mid_chunk.release();
    detail.clear();
    check(held && wait_done(v) && rows_match_file(v, L"data.bin", detail),
          "a computation held part way and let go ends with the file's own hashes", detail + L" " + status_of(v));
    close(v);
}

void test_bad_input() {
    reset_ini();
    HWND v = load(L"vanished.bin");
    wait_done(v);
    std::wstring s = status_of(v);
    check(starts_with(s, L"Error: ") && s.size() > 8, "a file that vanished: Error: with the platform's text", s);
    check(hash_in_rows(rows_of(v), L"MD5") == L"no result", "after an error the hash cells read no result",
          hash_in_rows(rows_of(v), L"MD5"));
    close(v);
    v = load(L"folder");
    wait_done(v);
    s = status_of(v);
    check(starts_with(s, L"Error: ") && s.size() > 8, "a folder: Error: with the platform's text", s);
    close(v);
    std::wstring locked = path_of(L"locked.bin");
    HANDLE lock = CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    v = load(L"locked.bin");
    wait_done(v);
    s = status_of(v);
    check(lock != INVALID_HANDLE_VALUE && starts_with(s, L"Error: ") && s.size() > 8,
          "a locked file: Error: with the platform's text", s);
    CloseHandle(lock);
    close(v);
    v = g_plugin->load_w(g_lister, nullptr, 0);
    g_viewer = v;
    check(v != nullptr, "a null file name still gives a viewer");
    wait_done(v);
    check(status_starts(v, L"Error: "), "a null file name shows the open error", status_of(v));
    close(v);

    // Calls for windows that carry no viewer change nothing, not even the viewer that is open.
    v = load(L"small.txt");
    wait_done(v);
    set_clipboard_marker(L"marker");
    check(g_plugin->load_next_w(g_lister, g_lister, path_of(L"data.bin").data(), 0) == 1,
          "ListLoadNextW on a foreign window returns 1");
    check(g_plugin->send_command(g_lister, 1, 0) == 0 && clipboard_text() == L"marker",
          "ListSendCommand on a foreign window returns 0 and copies nothing", clipboard_text());
    g_plugin->close_window(nullptr);
    pump_for(50);
    check(IsWindow(v) && IsWindow(g_lister) && starts_with(text_of(item(v, kIdTitle)), L"small.txt") &&
              status_starts(v, L"Done in "),
          "ListCloseWindow of a null window and ListLoadNextW on a foreign one leave the open viewer alone",
          text_of(item(v, kIdTitle)) + L" / " + status_of(v));
    close(v);

    // Empty file: done at once.
    v = load(L"empty.bin");
    check(wait_done(v), "an empty file is done", status_of(v));
    std::wstring detail;
    check(rows_match_file(v, L"empty.bin", detail), "an empty file shows the digests of the empty message", detail);
    close(v);

    // No algorithm at all.
    std::vector<std::pair<std::wstring, std::wstring>> none;
    for (const wchar_t* id : {L"crc32b", L"md5", L"sha1", L"sha2-256", L"sha2-512", L"sha3-256"})
        none.push_back({std::wstring(L"Algorithms/") + id, L"0"});
    none.push_back({L"Display/AutoCheckFile", L"0"});
    reset_ini(none);
    v = load(L"small.txt");
    pump_for(100);
    check(status_of(v) == L"No algorithm is enabled - open Settings and tick at least one." && rows_of(v).empty(),
          "no enabled algorithm asks to open the settings", status_of(v));
    close(v);

    // The worker cannot be started: reported, and the viewer is idle again. The failure comes from
    // the test build's stand-in.
    UseTestBuild seams;
    if (!seams.ok()) {
        check(false, "bad input: the test build of the plug-in is loaded");
        return;
    }
    reset_ini();
    SetEnvironmentVariableW(L"QUILLON_TEST_FAIL_WORKER", L"1");
    v = load(L"small.txt");
    pump_for(100);
    SetEnvironmentVariableW(L"QUILLON_TEST_FAIL_WORKER", nullptr);
    check(status_starts(v, L"Error: ") && text_of(item(v, kIdRecalc)) == L"Recalculate" &&
              !IsWindowEnabled(item(v, kIdExport)),
          "a worker that cannot start is reported and the viewer is idle", status_of(v));
    SendMessageW(item(v, kIdRecalc), BM_CLICK, 0, 0);
    check(wait_done(v), "Recalculate works again afterwards", status_of(v));
    close(v);

    // Another program writes to the file while it is hashed: its status says so, and no row has a
    // hash. The writer is the test build's stand-in, right after the first read.
    write_file(path_of(L"changing.bin"), std::string(3 << 20, 'x'));
    SetEnvironmentVariableW(L"QUILLON_TEST_CHANGE_AFTER_READ", L"1");
    v = load(L"changing.bin");
    wait_done(v, 20000);
    SetEnvironmentVariableW(L"QUILLON_TEST_CHANGE_AFTER_READ", nullptr);
    check(status_of(v) == L"Error: changed while it was read", "a file changed while it was read: its error",
          status_of(v));
    check(hash_in_rows(rows_of(v), L"MD5") == L"no result", "a file changed while it was read: no result",
          hash_in_rows(rows_of(v), L"MD5"));
    close(v);
}

void test_auto_compute_off() {
    reset_ini({{L"Display/AutoCompute", L"0"}});
    HWND v = load(L"small.txt");
    if (!check_ok(v)) return;
    pump_for(100);
    std::vector<Row> rows = rows_of(v);
    bool empty_hashes = !rows.empty();
    for (const Row& r : rows) empty_hashes = empty_hashes && r.hash.empty();
    check(status_of(v) == L"Press Recalculate to compute the hashes." && rows.size() == 6 && empty_hashes,
          "automatic calculation off: enabled rows, empty hashes, the invitation", status_of(v));
    check(!IsWindowEnabled(item(v, kIdCopyAll)) && !IsWindowEnabled(item(v, kIdExport)),
          "copy and export disabled before results");
    std::wstring next = path_of(L"data.bin");
    g_plugin->load_next_w(g_lister, v, next.data(), 0);
    std::wstring detail;
    check(wait_done(v) && rows_match_file(v, L"data.bin", detail), "the next file is computed at once", detail);
    close(v);

    // The ANSI entry points open the same file as the wide ones.
    reset_ini();
    std::wstring wide = path_of(L"d\u00e4t\u00e4.bin");
    int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(n), '\0');
    BOOL lossy = FALSE;
    // The UTF-8 code page takes no default-character flag.
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), n, nullptr, GetACP() == CP_UTF8 ? nullptr : &lossy);
    std::printf("INFO ANSI code page %u\n", GetACP());
    detail.clear();
    v = g_plugin->load(g_lister, ansi.data(), 0);
    g_viewer = v;
    check(!lossy && wait_done(v) && rows_match_file(v, L"d\u00e4t\u00e4.bin", detail),
          "ListLoad with an ANSI non-ASCII name", detail + L" " + status_of(v));
    check(g_plugin->load_next(g_lister, v, ansi.data(), 0) == 0 && wait_done(v), "ListLoadNext with an ANSI name");
    close(v);
}

void test_many_next_files() {
    // big.bin is held part way, so that each of its computations is still running when the next
    // file comes, however fast the machine.
    UseTestBuild seams;
    if (!seams.ok()) {
        check(false, "200 next files: the test build of the plug-in is loaded");
        return;
    }
    HoldReads hold(kHeldAfter, {L"big.bin"});
    reset_ini();
    HWND v = load(L"small.txt");
    if (!check_ok(v)) return;
    wait_done(v);
    pump_for(300);
    Resources before{};
    {
        // The table count must see a brush come and go, or it measures nothing.
        int base = gdi_table_count();
        HBRUSH probe = CreateSolidBrush(RGB(1, 2, 3));
        int with = gdi_table_count();
        DeleteObject(probe);
        check(with == base + 1 && gdi_table_count() == base, "GDI handle table count sees one brush",
              std::to_wstring(base) + L" " + std::to_wstring(with));
    }
    std::wstring big = path_of(L"big.bin");
    std::wstring data = path_of(L"data.bin");
    std::wstring small = path_of(L"small.txt");
    int stale = 0, finished = 0, awaited = 0, awaited_done = 0;
    std::wstring stale_detail;
    for (int i = 0; i < 200; ++i) {
        // Counted after a few loads, once whatever the system creates on first use exists.
        if (i == 10) {
            pump_for(300);
            before = resources();
        }
        g_plugin->load_next_w(g_lister, v, (i % 2 ? data : big).data(), 0);
        pump_for(i % 10 == 0 ? 60 : 5);
        if (i % 10 == 1) {
            // Every tenth data.bin is let finish, right after a big.bin was stopped: some completions
            // are seen whatever the machine's speed.
            ++awaited;
            if (wait_done(v)) ++awaited_done;
        }
        if (status_starts(v, L"Done in ") && i % 2) {
            // Whatever is shown once a computation reports completion belongs to the file loaded last.
            ++finished;
            std::wstring detail;
            if (!starts_with(text_of(item(v, kIdTitle)), L"data.bin") || !rows_match_file(v, L"data.bin", detail)) {
                ++stale;
                stale_detail = detail;
            }
        }
    }
    std::printf("INFO %d of the 200 next files completed while the loop ran\n", finished);
    check(awaited_done == awaited && awaited == 20, "during 200 next files each data.bin awaited completes",
          std::to_wstring(awaited_done) + L" of " + std::to_wstring(awaited));
    check(stale == 0, "during 200 next files no completed list shows an earlier file's hashes",
          std::to_wstring(stale) + L" of " + std::to_wstring(finished) + L": " + stale_detail);
    g_plugin->load_next_w(g_lister, v, small.data(), 0);
    bool done = wait_done(v);
    pump_for(500);
    std::wstring detail;
    check(done && rows_match_file(v, L"small.txt", detail), "after 200 next files the last file's hashes are shown",
          detail);
    check(starts_with(text_of(item(v, kIdTitle)), L"small.txt"),
          "after 200 next files the file line names the last file");
    Resources after = resources();
    std::wstring text = L"before " + resources_text(before) + L"; after " + resources_text(after);
    std::printf("INFO resources around 200 next files: %ls\n", text.c_str());
    check(after.threads == before.threads, "200 next files leak no thread", text);
    check(after.handles <= before.handles, "200 next files leak no handle", text);
    check(after.gdi <= before.gdi && after.user <= before.user, "200 next files leak no GDI or USER object", text);
    check(after.gdi_table <= before.gdi_table && after.system_handles <= before.system_handles + kWineOwnHandles,
          "200 next files: GDI handle table and system handle list do not grow", text);
    close(v);
    pump_for(200);
    Resources closed = resources();
    std::printf("INFO resources after closing: %ls\n", resources_text(closed).c_str());
}

void test_destroy_without_close() {
    // big.bin is held part way: its computation is running when the window goes.
    UseTestBuild seams;
    if (!seams.ok()) {
        check(false, "destroy without close: the test build of the plug-in is loaded");
        return;
    }
    HoldReads hold(kHeldAfter, {L"big.bin"});
    reset_ini();
    int threads_before = thread_count();
    HWND lister = make_lister(400, 300);
    std::wstring big = path_of(L"big.bin");
    HWND v = g_plugin->load_w(lister, big.data(), 0);
    pump_until([&] { return status_starts(v, L"Calculating... "); });
    const bool running = text_of(item(v, kIdRecalc)) == L"Cancel";
    DestroyWindow(lister);  // the host forgets ListCloseWindow
    pump_for(200);
    check(!IsWindow(v), "viewer destroyed with its parent");
    check(running && thread_count() <= threads_before, "destroying the window without ListCloseWindow stops the worker",
          std::to_wstring(thread_count()) + L" vs " + std::to_wstring(threads_before));
}

}  // namespace host
