// A thousand viewers with resource counts around them: its own host run, as it takes many minutes.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host.h"
#include "resources.h"
#include "scenarios.h"

namespace host {

namespace {

// What the cycles found, and where their time went.
struct EnduranceRun {
    int cycles = 0, warm_up = 10, least_cycles = 0, done = 0;
    int created = 0, cancelled = 0, stale = 0, checked = 0, wrong_after_cancel = 0, open_after_close = 0;
    std::wstring detail_stale, detail_cancel, detail_not_cancelled;
    // Loading, moving to the next file, cancelling, the small file, closing.
    DWORD spent[5] = {};
    DWORD elapsed = 0;
    Resources before{}, middle{}, after{};
    // The file each viewer opens, the one it moves to, and the one let finish.
    std::wstring big = path_of(L"big.bin"), data = path_of(L"data.bin"), small = path_of(L"small.txt");
};

// Runs `step`, adding the milliseconds it took to `spent`.
template <class Step>
void timed(DWORD& spent, Step&& step) {
    const DWORD t0 = GetTickCount();
    step();
    spent += GetTickCount() - t0;
}

// Presses Cancel on the computation of cycle `i`, which must still be running, and waits for its end.
void cancel_by_button(HWND v, int i, EnduranceRun& run) {
    if (text_of(item(v, kIdRecalc)) != L"Cancel") {
        run.detail_not_cancelled = L"cycle " + std::to_wstring(i) + L": " + status_of(v);
        return;
    }
    SendMessageW(item(v, kIdRecalc), BM_CLICK, 0, 0);
    // Any end is waited for: one that is not "Cancelled." fails below.
    pump_until([&] {
        const std::wstring status = status_of(v);
        return status == L"Cancelled." || starts_with(status, L"Done in ") || starts_with(status, L"Error: ");
    });
    if (status_of(v) == L"Cancelled.") {
        ++run.cancelled;
        // Nothing queued by the stopped run may bring it back to life.
        pump_for(3);
        if (status_of(v) != L"Cancelled." || SendMessageW(item(v, kIdProgress), PBM_GETPOS, 0, 0) != 0) {
            ++run.wrong_after_cancel;
            run.detail_cancel = status_of(v);
        }
    } else {
        run.detail_not_cancelled = L"cycle " + std::to_wstring(i) + L" ended: " + status_of(v);
    }
}

// Lets small.txt finish in the viewer: it must show that file's hashes and name, nothing older.
void check_small_file(HWND v, EnduranceRun& run) {
    g_plugin->load_next_w(g_lister, v, run.small.data(), 0);
    std::wstring detail;
    ++run.checked;
    if (!wait_done(v) || !rows_match_file(v, L"small.txt", detail) ||
        !starts_with(text_of(item(v, kIdTitle)), L"small.txt")) {
        ++run.stale;
        run.detail_stale = status_of(v) + L" " + detail;
    }
}

// Cycle `i`: a viewer loaded, moved to the next file, cancelled, moved on again and closed.
void run_cycle(int i, EnduranceRun& run) {
    HWND v = nullptr;
    timed(run.spent[0], [&] { v = g_plugin->load_w(g_lister, run.big.data(), 0); });
    if (!v) return;
    ++run.created;
    pump_for(i % 3);
    timed(run.spent[1], [&] { g_plugin->load_next_w(g_lister, v, run.data.data(), 0); });
    pump_for(i % 4);
    timed(run.spent[2], [&] { cancel_by_button(v, i, run); });
    timed(run.spent[3], [&] {
        if (i % 10 == 0) check_small_file(v, run);
    });
    timed(run.spent[1], [&] { g_plugin->load_next_w(g_lister, v, run.big.data(), 0); });
    pump_for(i % 2);
    timed(run.spent[4], [&] { g_plugin->close_window(v); });
    if (IsWindow(v)) ++run.open_after_close;
}

void report(const EnduranceRun& run) {
    const std::wstring text = L"after " + std::to_wstring(run.warm_up) + L" cycles " + resources_text(run.before) +
                              L"; after " + std::to_wstring(run.cycles / 2) + L" " + resources_text(run.middle) +
                              L"; after " + std::to_wstring(run.done) + L" " + resources_text(run.after);
    std::printf("INFO endurance: %d cycles in %lu ms, %d cancelled by the button, %d small files checked\n",
                run.created, static_cast<unsigned long>(run.elapsed), run.cancelled, run.checked);
    std::printf("INFO endurance ms: loading %lu, next file %lu, cancelling %lu, small files %lu, closing %lu\n",
                static_cast<unsigned long>(run.spent[0]), static_cast<unsigned long>(run.spent[1]),
                static_cast<unsigned long>(run.spent[2]), static_cast<unsigned long>(run.spent[3]),
                static_cast<unsigned long>(run.spent[4]));
    std::printf("INFO resources around %d cycles: %ls\n", run.done, text.c_str());
    check(run.done >= run.least_cycles, "endurance: enough cycles within the time budget", std::to_wstring(run.done));
    check(run.created == run.done, "endurance: every ListLoadW gives a viewer", std::to_wstring(run.created));
    check(run.cancelled == run.created,
          "endurance: every computation moved to was still running and cancelled by the button",
          std::to_wstring(run.cancelled) + L" of " + std::to_wstring(run.created) + L"; " + run.detail_not_cancelled);
    check(run.wrong_after_cancel == 0, "endurance: a cancelled computation stays cancelled",
          std::to_wstring(run.wrong_after_cancel) + L": " + run.detail_cancel);
    check(run.stale == 0, "endurance: each finished file shows its own hashes and name",
          std::to_wstring(run.stale) + L" of " + std::to_wstring(run.checked) + L": " + run.detail_stale);
    check(run.open_after_close == 0, "endurance: ListCloseWindow while computing destroys the viewer");
    const Resources &before = run.before, &after = run.after;
    check(after.threads == before.threads, "endurance: no thread left behind", text);
    check(after.handles <= before.handles && after.system_handles <= before.system_handles + kWineOwnHandles,
          "endurance: handle counts stable", text);
    check(after.gdi <= before.gdi && after.user <= before.user && after.gdi_table <= before.gdi_table,
          "endurance: GDI and USER object counts stable", text);
}

}  // namespace

// A thousand viewers, each loaded, moved to the next file, cancelled, moved on again and closed while
// it computes. Every tenth cycle also lets a small file finish, which is where a message of an earlier
// computation would show up: the list must then hold that file's hashes and nothing else.
void test_endurance() {
    // The test build holds big.bin's and data.bin's reads after their first chunk: every computation
    // is still running when it is moved on from, cancelled or closed, however fast the machine.
    UseTestBuild seams;
    if (!seams.ok()) {
        check(false, "endurance: the test build of the plug-in is loaded");
        return;
    }
    HoldReads hold(2u << 20, {L"big.bin", L"data.bin"});
    reset_ini();
    EnduranceRun run;
    // Counts are taken after a few cycles, once whatever the system creates on first use exists.
    // QLN_ENDURANCE_CYCLES shortens the run while looking into it; a full run has a thousand.
    const char* wanted = std::getenv("QLN_ENDURANCE_CYCLES");
    run.cycles = wanted && std::atoi(wanted) > 20 ? std::atoi(wanted) : 1000;
    // A slow machine ends the cycles at a time budget rather than at the script's time limit, which
    // would lose every count; a run too short to show a trend still fails below.
    const DWORD budget_ms = 1300 * 1000;
    run.least_cycles = std::min(run.cycles, 300);
    const DWORD start = GetTickCount();
    for (int i = 0; i < run.cycles; ++i, run.done = i) {
        if (i > 0 && i % 100 == 0) {
            std::printf("INFO endurance: %d cycles after %lu ms\n", i,
                        static_cast<unsigned long>(GetTickCount() - start));
            std::fflush(stdout);
        }
        if (i >= run.least_cycles && GetTickCount() - start > budget_ms) break;
        if (i == run.warm_up || i == run.cycles / 2) {
            pump_for(300);
            (i == run.warm_up ? run.before : run.middle) = resources();
        }
        run_cycle(i, run);
    }
    run.elapsed = GetTickCount() - start;
    pump_for(500);
    run.after = resources();
    report(run);
}

}  // namespace host
