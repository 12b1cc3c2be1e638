// A thousand viewers with resource counts around them: its own host run, as it takes many minutes.
#include <windows.h>

#include <cstdio>
#include <string>

#include "host.h"
#include "resources.h"
#include "scenarios.h"

namespace host {

// A thousand viewers, each loaded, moved to the next file, cancelled, moved on again and closed while
// it computes. Every tenth cycle also lets a small file finish, which is where a message of an earlier
// computation would show up: the list must then hold that file's hashes and nothing else.
void test_endurance() {
    reset_ini();
    // Counts are taken after a few cycles, once whatever the system creates on first use exists.
    const int cycles = 1000, warm_up = 10;
    Resources before{}, middle{};
    std::wstring big = path_of(L"big.bin"), data = path_of(L"data.bin"), small = path_of(L"small.txt");
    int created = 0, cancelled = 0, stale = 0, checked = 0, wrong_after_cancel = 0, open_after_close = 0;
    std::wstring detail_stale, detail_cancel;
    DWORD start = GetTickCount();
    for (int i = 0; i < cycles; ++i) {
        if (i == warm_up || i == cycles / 2) {
            pump_for(300);
            (i == warm_up ? before : middle) = resources();
        }
        HWND v = g_plugin->load_w(g_lister, big.data(), 0);
        if (!v) continue;
        ++created;
        pump_for(i % 3);
        g_plugin->load_next_w(g_lister, v, data.data(), 0);
        pump_for(i % 4);
        if (text_of(item(v, 111)) == L"Cancel") {
            SendMessageW(item(v, 111), BM_CLICK, 0, 0);
            if (pump_until([&] { return status_of(v) == L"Cancelled."; }, 5000)) {
                ++cancelled;
                // Nothing queued by the stopped run may bring it back to life.
                pump_for(3);
                if (status_of(v) != L"Cancelled." || SendMessageW(item(v, 106), PBM_GETPOS, 0, 0) != 0) {
                    ++wrong_after_cancel;
                    detail_cancel = status_of(v);
                }
            }
        }
        if (i % 10 == 0) {
            g_plugin->load_next_w(g_lister, v, small.data(), 0);
            std::wstring detail;
            ++checked;
            if (!wait_done(v, 20000) || !rows_match_file(v, L"small.txt", detail) ||
                !starts_with(text_of(item(v, 100)), L"small.txt")) {
                ++stale;
                detail_stale = status_of(v) + L" " + detail;
            }
        }
        g_plugin->load_next_w(g_lister, v, big.data(), 0);
        pump_for(i % 2);
        g_plugin->close_window(v);
        if (IsWindow(v)) ++open_after_close;
    }
    DWORD elapsed = GetTickCount() - start;
    pump_for(500);
    Resources after = resources();
    std::wstring text = L"after " + std::to_wstring(warm_up) + L" cycles " + resources_text(before) + L"; after " +
                        std::to_wstring(cycles / 2) + L" " + resources_text(middle) + L"; after " +
                        std::to_wstring(cycles) + L" " + resources_text(after);
    std::printf("INFO endurance: %d cycles in %lu ms, %d cancelled by the button, %d small files checked\n", created,
                static_cast<unsigned long>(elapsed), cancelled, checked);
    std::printf("INFO resources around %d cycles: %ls\n", cycles, text.c_str());
    check(created == cycles, "endurance: every ListLoadW gives a viewer", std::to_wstring(created));
    check(cancelled > 0, "endurance: some computations were cancelled by the button", std::to_wstring(cancelled));
    check(wrong_after_cancel == 0, "endurance: a cancelled computation stays cancelled",
          std::to_wstring(wrong_after_cancel) + L": " + detail_cancel);
    check(stale == 0, "endurance: each finished file shows its own hashes and name",
          std::to_wstring(stale) + L" of " + std::to_wstring(checked) + L": " + detail_stale);
    check(open_after_close == 0, "endurance: ListCloseWindow while computing destroys the viewer");
    check(after.threads == before.threads, "endurance: no thread left behind", text);
    check(after.handles <= before.handles && after.system_handles <= before.system_handles,
          "endurance: handle counts stable", text);
    check(after.gdi <= before.gdi && after.user <= before.user && after.gdi_table <= before.gdi_table,
          "endurance: GDI and USER object counts stable", text);
}

}  // namespace host
