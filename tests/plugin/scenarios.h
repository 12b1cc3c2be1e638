// The test host's scenarios, each a group of checks on one behaviour of the plug-in as the file
// manager and a user drive it. Every scenario starts from its own INI file and closes its viewers.
#pragma once

#include <windows.h>

#include <string>

namespace host {

// scenarios_window.cpp: the window as it is created, laid out and closed.
void test_detect_string();
void test_main_file();
void test_dpi_change();
void test_tiny_window();
void test_close_twice();
void test_long_name();
void test_viewer_144dpi();
// data.bin in a new viewer with the settings as shipped, its hashes calculated; null, with a FAIL
// line, when no viewer could be made. The start of the scenarios about one file's results.
HWND open_main_file();

// scenarios_compare.cpp: the hashes judged against a value in the compare box or on the clipboard.
void test_compare_box();
void test_clipboard_value();

// scenarios_commands.cpp: copies, keys passed to the host, Recalculate, the context menu.
void test_copies();
void test_keys_to_host();
void test_recalculate_reloads_settings();
void test_context_menu();

// scenarios_checksum_files.cpp: checksum files beside the viewed file.
void test_checksum_files();

// scenarios_schemes.cpp: the dark and the light scheme, from file to file.
void test_dark();

// scenarios_export.cpp: the export, and what the shipped plug-in must not contain.
void test_export();
void test_export_dialog();
void test_no_test_switch_in_shipped_build();

// scenarios_lifetime.cpp: files in turn, computations stopped, bad input, closing.
void test_next_and_close_during_work();
void test_bad_input();
void test_auto_compute_off();
void test_many_next_files();
void test_destroy_without_close();

// scenarios_settings.cpp: the settings dialog at a DPI, and a large hash font.
void test_settings_dialog(int dpi);
void test_large_font();

// scenarios_keys.cpp: the viewer driven with real key presses.
void test_keys();

// scenarios_endurance.cpp: a thousand viewers with resource counts around them.
void test_endurance();

// scenarios_list.cpp: a checksum list checked in the viewer.
void test_list_check();
void test_list_check_144dpi();
void test_list_bad_input();
// Not a test: what viewing the list at `name` costs in memory, printed as INFO.
void measure_list_memory(const std::wstring& name);
void test_list_endurance();

}  // namespace host
