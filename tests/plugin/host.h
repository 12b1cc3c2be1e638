// The harness of the plug-in test host: the plug-in builds it loads, the check lines it prints, the
// "TLister" window it plays, its message pumping, what it reads off the viewer, the files and INI
// settings the scenarios start from, and a second thread that answers system dialogs as a person would.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "plugin/viewer_ids.h"

namespace host {

// The viewer's control ids (kIdList, ...) and colours, as the plug-in names them.
using namespace qln_ui;

// ---- the plug-in's exports, declared from the Lister interface ----
using ListLoadWFn = HWND(__stdcall*)(HWND, wchar_t*, int);
using ListLoadFn = HWND(__stdcall*)(HWND, char*, int);
using ListLoadNextWFn = int(__stdcall*)(HWND, HWND, wchar_t*, int);
using ListLoadNextFn = int(__stdcall*)(HWND, HWND, char*, int);
using ListCloseWindowFn = void(__stdcall*)(HWND);
using ListSendCommandFn = int(__stdcall*)(HWND, int, int);
using ListGetDetectStringFn = void(__stdcall*)(char*, int);

// One build of the plug-in, loaded with LoadLibraryW and its exports resolved by their plain names.
struct Plugin {
    std::wstring path;
    HMODULE module = nullptr;
    ListLoadWFn load_w = nullptr;
    ListLoadFn load = nullptr;
    ListLoadNextWFn load_next_w = nullptr;
    ListLoadNextFn load_next = nullptr;
    ListCloseWindowFn close_window = nullptr;
    ListSendCommandFn send_command = nullptr;
    ListGetDetectStringFn get_detect_string = nullptr;
};

// Loads the plug-in at `path` and resolves the seven exports, with a check line for each step.
// False when the module or an export is missing.
bool load_plugin(const std::wstring& path, Plugin& plugin);

// The build the scenarios drive: the shipped plug-in, except inside a UseTestBuild scope.
extern const Plugin* g_plugin;
// The shipped plug-in, and its test build with the stand-ins for system dialogs (loaded on first use).
extern Plugin g_shipped;
const Plugin* test_build();

// Drives the test build of the plug-in until the end of the scope (for scenarios that need a stand-in).
class UseTestBuild {
public:
    UseTestBuild();
    ~UseTestBuild();
    bool ok() const { return g_plugin != previous_; }
    UseTestBuild(const UseTestBuild&) = delete;
    UseTestBuild& operator=(const UseTestBuild&) = delete;

private:
    const Plugin* previous_;
};

// Holds the test build's reads of the files named (the last part of their paths, in any case) once
// `after` bytes of each have been read, until release() or the end of the scope; a computation that
// is cancelled reads on. A viewer of such a file computes for as long as the scenario wants, however
// fast the machine: whatever must find a computation still running holds its file. Only the test
// build holds reads: a scenario that holds them drives it (UseTestBuild). One hold at a time: a new
// one takes the place of the one before.
class HoldReads {
public:
    HoldReads(uint64_t after, std::initializer_list<const wchar_t*> names);
    ~HoldReads() { release(); }
    void release();
    HoldReads(const HoldReads&) = delete;
    HoldReads& operator=(const HoldReads&) = delete;
};
// Far enough into a file for the progress line to have a speed and a time left.
inline constexpr uint64_t kHeldAfter = 8u << 20;

// ---- results ----
extern int g_passed;
extern int g_failed;
// Prints "PASS name" or "FAIL name: detail" and counts it.
void check(bool ok, const std::string& name, const std::wstring& detail = L"");

// ---- text ----
std::wstring widen(const std::string& s);
std::string narrow(const std::wstring& s);
std::wstring text_of(HWND window);
bool starts_with(const std::wstring& text, const std::wstring& head);
std::wstring upper(std::wstring text);

// ---- the run's folders and the independent hashes ----
extern std::wstring g_data;   // data folder, with trailing backslash
extern std::wstring g_shots;  // screenshot folder, with trailing backslash
extern std::wstring g_ini;    // Quillon.ini beside the plug-in
// file name -> display name -> lower-case hex, from "expected.txt" ("<file>|<display name>|<hex>" lines).
extern std::map<std::wstring, std::map<std::wstring, std::wstring>> g_expected;
bool load_expected(const std::wstring& file);
std::wstring path_of(const std::wstring& name);

// ---- the host's Lister window ----
extern HWND g_lister;
extern HWND g_viewer;                                     // resized with the Lister window
extern std::vector<std::pair<UINT, WPARAM>> g_keys_seen;  // key messages that reached the Lister window
extern int g_close_requests;                              // close messages it received (and ignored)
// Posted to a Lister window: it destroys the window named by the first parameter (itself when 0),
// as a host might on its own thread.
inline constexpr UINT kDestroyWindowMessage = WM_APP + 50;
// A top-level "TLister" window with the given client size, shown.
HWND make_lister(int client_width, int client_height);

// ---- pumping messages like the host's loop ----
void pump_once();
// Pumps until `done` holds; false when `timeout_ms` passed first.
bool pump_until(const std::function<bool()>& done, DWORD timeout_ms = 60000);
void pump_for(DWORD ms);

// ---- driving and reading the viewer ----
HWND load(const std::wstring& name, int flags = 0);  // ListLoadW of a data file into g_lister
void close(HWND viewer);                             // ListCloseWindow
bool check_ok(HWND viewer);                          // a FAIL line when the viewer could not be created
HWND item(HWND viewer, int id);
std::wstring status_of(HWND viewer);
bool status_starts(HWND viewer, const std::wstring& head);
// Pumps until the status reads "Done in", "Error: " or "Cancelled."; true only for "Done in".
bool wait_done(HWND viewer, DWORD timeout_ms = 60000);

struct Row {
    std::wstring name;
    std::wstring hash;
};
std::vector<Row> rows_of(HWND viewer);
std::wstring hash_in_rows(const std::vector<Row>& rows, const std::wstring& name);
int row_index(HWND viewer, const std::wstring& name);
// Every expected hash of `file` appears, lower-case, in its row.
bool rows_match_file(HWND viewer, const std::wstring& file, std::wstring& detail);

RECT rect_in_viewer(HWND viewer, int id);
std::wstring rect_text(const RECT& r);
// A check line for a control's rectangle in the viewer's client coordinates.
bool check_rect(HWND viewer, int id, int x, int y, int w, int h, const std::string& name);
// The logical font a control draws with.
LOGFONTW font_of(HWND control);

std::wstring clipboard_text();
void set_clipboard_marker(const std::wstring& text);
void empty_clipboard();

// Real key presses, through the system's input queue to the focused window: `key` pressed and
// released while `modifiers` are held. Pumps messages afterwards.
void press(WORD key, std::initializer_list<WORD> modifiers = {});
// The window that has the keyboard focus on this (the host's) thread.
HWND focused();

// The first window below `parent` (at any depth) of class `cls` for which `accept` holds.
HWND find_descendant(HWND parent, const wchar_t* cls, const std::function<bool(HWND)>& accept = nullptr);

// ---- settings and files ----
// Deletes the INI file and writes the given "Section/Key" values, and empties the clipboard (which
// the viewer may take a value from): every scenario starts from it.
void reset_ini(const std::vector<std::pair<std::wstring, std::wstring>>& values = {});
std::string read_file(const std::wstring& path, bool* exists = nullptr);
void write_file(const std::wstring& path, const std::string& data);
bool file_exists(const std::wstring& path);
int count_files(const std::wstring& pattern);

// ---- answering system dialogs from a second thread, as a person would ----
struct DialogLog {
    std::mutex lock;
    std::vector<std::wstring> texts;            // the message texts of the boxes seen
    int answer = IDOK;                          // button for yes/no questions
    std::function<void(HWND)> settings_action;  // run when the settings dialog appears
    std::function<void(HWND)> save_action;      // run when the export's save dialog appears
    std::atomic<bool> stop{false};
};
extern DialogLog g_dialogs;
// The thread body: answers message boxes titled "Quillon", runs `settings_action` on the settings
// dialog and `save_action` on the save dialog (or cancels them), until `g_dialogs.stop` is set.
void dialog_answerer();
std::vector<std::wstring> take_dialog_texts();

}  // namespace host
