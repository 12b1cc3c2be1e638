// Plays the file manager's part for Quillon.wlx64: a top-level "TLister" window, the plug-in loaded
// with LoadLibraryW and its exports resolved by name, a message loop, and the viewer driven the way
// a user and the host drive it. Prints one line per check and "N passed, N failed" at the end.
//
// Usage: quillon_test_host <plugin dll> <data folder> <screenshot folder> [normal|dpi144|endurance|listendurance]
// (or listmemory, which measures one list view and tests nothing)
// The data folder holds the files the driver script made and "expected.txt" with lines
// "<file name>|<display name>|<lower-case hex>" computed by an independent implementation.
// The scenarios that need a stand-in for a system dialog, or a computation still running when they
// look, load the test build "Quillon-test.wlx64" from beside the plug-in; all others drive the
// plug-in as shipped.
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

#include "host.h"
#include "scenarios.h"

using namespace host;

namespace {

int finish() {
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::printf(
            "usage: quillon_test_host <plugin> <data folder> <screenshot folder> "
            "[normal|dpi144|endurance|listendurance]\n");
        return 2;
    }
    std::wstring dll = argv[1];
    g_data = std::wstring(argv[2]) + L"\\";
    g_shots = std::wstring(argv[3]) + L"\\";
    std::wstring mode = argc > 4 ? argv[4] : L"normal";
    g_ini = dll.substr(0, dll.find_last_of(L"\\/")) + L"\\Quillon.ini";
    if (!load_expected(g_data + L"expected.txt")) {
        std::printf("cannot read expected.txt\n");
        return 2;
    }

    if (!load_plugin(dll, g_shipped)) return finish();
    g_plugin = &g_shipped;

    std::thread answerer(dialog_answerer);
    if (mode == L"dpi144") {
        g_lister = make_lister(900, 600);
        test_viewer_144dpi();
        test_settings_dialog(144);
        test_list_check_144dpi();
    } else if (mode == L"endurance") {
        g_lister = make_lister(600, 400);
        test_endurance();
    } else if (mode == L"listmemory") {
        // Not a test: QLN_LIST_MEMORY names a list in the data folder to view and measure.
        g_lister = make_lister(600, 400);
        const wchar_t* list = _wgetenv(L"QLN_LIST_MEMORY");
        measure_list_memory(list ? list : L"badlists\\million.sha256");
    } else if (mode == L"listendurance") {
        g_lister = make_lister(600, 400);
        test_list_endurance();
    } else {
        g_lister = make_lister(600, 400);
        test_no_test_switch_in_shipped_build();
        test_detect_string();
        test_main_file();
        test_compare_box();
        test_copies();
        test_keys_to_host();
        test_recalculate_reloads_settings();
        test_dpi_change();
        test_tiny_window();
        test_close_twice();
        test_export();
        test_export_dialog();
        test_context_menu();
        test_checksum_files();
        test_dark();
        test_long_name();
        test_clipboard_value();
        test_keys();
        test_next_and_close_during_work();
        test_bad_input();
        test_auto_compute_off();
        test_settings_dialog(96);
        test_large_font();
        test_many_next_files();
        test_destroy_without_close();
        test_list_check();
        test_list_bad_input();
    }
    g_dialogs.stop = true;
    answerer.join();
    if (g_lister && IsWindow(g_lister)) DestroyWindow(g_lister);
    return finish();
}
