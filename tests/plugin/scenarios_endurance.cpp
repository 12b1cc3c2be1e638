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
    // Counts are taken after a few cycles, once whatever the system creates on first use exists.
    // QLN_ENDURANCE_CYCLES shortens the run while looking into it; a full run has a thousand.
    const char* wanted = std::getenv("QLN_ENDURANCE_CYCLES");
    const int cycles = wanted && std::atoi(wanted) > 20 ? std::atoi(wanted) : 1000, warm_up = 10;
    // A slow machine ends the cycles at a time budget rather than at the script's time limit, which
    // would lose every count; a run too short to show a trend still fails below.
    const DWORD budget_ms = 1300 * 1000;
    const int least_cycles = std::min(cycles, 300);
    // Where the time goes: loading, moving to the next file, cancelling, the small file, closing.
    DWORD spent[5] = {};
    auto timed = [&](int phase, auto&& step) {
        const DWORD t0 = GetTickCount();
        step();
        spent[phase] += GetTickCount() - t0;
    };
    Resources before{}, middle{};
    std::wstring big = path_of(L"big.bin"), data = path_of(L"data.bin"), small = path_of(L"small.txt");
    int created = 0, cancelled = 0, stale = 0, checked = 0, wrong_after_cancel = 0, open_after_close = 0;
    std::wstring detail_stale, detail_cancel, detail_not_cancelled;
    DWORD start = GetTickCount();
    int done = 0;
    for (int i = 0; i < cycles; ++i, done = i) {
        if (i > 0 && i % 100 == 0) {
            std::printf("INFO endurance: %d cycles after %lu ms\n", i,
                        static_cast<unsigned long>(GetTickCount() - start));
            std::fflush(stdout);
        }
        if (i >= least_cycles && GetTickCount() - start > budget_ms) break;
        if (i == warm_up || i == cycles / 2) {
            pump_for(300);
            (i == warm_up ? before : middle) = resources();
        }
        HWND v = nullptr;
        timed(0, [&] { v = g_plugin->load_w(g_lister, big.data(), 0); });
        if (!v) continue;
        ++created;
        pump_for(i % 3);
        timed(1, [&] { g_plugin->load_next_w(g_lister, v, data.data(), 0); });
        pump_for(i % 4);
        const DWORD cancel_start = GetTickCount();
        if (text_of(item(v, kIdRecalc)) != L"Cancel") {
            detail_not_cancelled = L"cycle " + std::to_wstring(i) + L": " + status_of(v);
        } else {
            SendMessageW(item(v, kIdRecalc), BM_CLICK, 0, 0);
            // Any end is waited for: one that is not "Cancelled." fails below.
            pump_until([&] {
                const std::wstring status = status_of(v);
                return status == L"Cancelled." || starts_with(status, L"Done in ") || starts_with(status, L"Error: ");
            });
            if (status_of(v) == L"Cancelled.") {
                ++cancelled;
                // Nothing queued by the stopped run may bring it back to life.
                pump_for(3);
                if (status_of(v) != L"Cancelled." || SendMessageW(item(v, kIdProgress), PBM_GETPOS, 0, 0) != 0) {
                    ++wrong_after_cancel;
                    detail_cancel = status_of(v);
                }
            } else {
                detail_not_cancelled = L"cycle " + std::to_wstring(i) + L" ended: " + status_of(v);
            }
        }
        spent[2] += GetTickCount() - cancel_start;
        const DWORD small_start = GetTickCount();
        if (i % 10 == 0) {
            g_plugin->load_next_w(g_lister, v, small.data(), 0);
            std::wstring detail;
            ++checked;
            if (!wait_done(v) || !rows_match_file(v, L"small.txt", detail) ||
                !starts_with(text_of(item(v, kIdTitle)), L"small.txt")) {
                ++stale;
                detail_stale = status_of(v) + L" " + detail;
            }
        }
        spent[3] += GetTickCount() - small_start;
        timed(1, [&] { g_plugin->load_next_w(g_lister, v, big.data(), 0); });
        pump_for(i % 2);
        timed(4, [&] { g_plugin->close_window(v); });
        if (IsWindow(v)) ++open_after_close;
    }
    DWORD elapsed = GetTickCount() - start;
    pump_for(500);
    Resources after = resources();
    std::wstring text = L"after " + std::to_wstring(warm_up) + L" cycles " + resources_text(before) + L"; after " +
                        std::to_wstring(cycles / 2) + L" " + resources_text(middle) + L"; after " +
                        std::to_wstring(done) + L" " + resources_text(after);
    std::printf("INFO endurance: %d cycles in %lu ms, %d cancelled by the button, %d small files checked\n", created,
                static_cast<unsigned long>(elapsed), cancelled, checked);
    std::printf("INFO endurance ms: loading %lu, next file %lu, cancelling %lu, small files %lu, closing %lu\n",
                static_cast<unsigned long>(spent[0]), static_cast<unsigned long>(spent[1]),
                static_cast<unsigned long>(spent[2]), static_cast<unsigned long>(spent[3]),
                static_cast<unsigned long>(spent[4]));
    std::printf("INFO resources around %d cycles: %ls\n", done, text.c_str());
    check(done >= least_cycles, "endurance: enough cycles within the time budget", std::to_wstring(done));
    check(created == done, "endurance: every ListLoadW gives a viewer", std::to_wstring(created));
    check(cancelled == created, "endurance: every computation moved to was still running and cancelled by the button",
          std::to_wstring(cancelled) + L" of " + std::to_wstring(created) + L"; " + detail_not_cancelled);
    check(wrong_after_cancel == 0, "endurance: a cancelled computation stays cancelled",
          std::to_wstring(wrong_after_cancel) + L": " + detail_cancel);
    check(stale == 0, "endurance: each finished file shows its own hashes and name",
          std::to_wstring(stale) + L" of " + std::to_wstring(checked) + L": " + detail_stale);
    check(open_after_close == 0, "endurance: ListCloseWindow while computing destroys the viewer");
    check(after.threads == before.threads, "endurance: no thread left behind", text);
    check(after.handles <= before.handles && after.system_handles <= before.system_handles + kWineOwnHandles,
          "endurance: handle counts stable", text);
    check(after.gdi <= before.gdi && after.user <= before.user && after.gdi_table <= before.gdi_table,
          "endurance: GDI and USER object counts stable", text);
}

}  // namespace host
