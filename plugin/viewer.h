// The record behind one viewer window, and what it says about itself. Every plug-in file that works
// on a viewer reads and writes this record; none of them calls another through it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "plugin/verdicts.h"
#include "services/checksum_files.h"
#include "services/file_hashing.h"
#include "services/list_check.h"
#include "services/settings.h"
#include "services/verdicts.h"

namespace qln_ui {

// The host's dark-mode show flag; every other show flag is ignored.
inline constexpr int kShowDarkMode = 128;

struct ListShared;  // what a list check's worker hands the window (compute.h)

// The two views of a file: its hashes, or the check of the files a checksum list names.
enum class ViewKind { hashing, list_check };

// What the hashing view shows: the rows of the algorithms, the results of the last computation,
// and the verdicts of the compare box and of the checksum files beside the file.
struct HashingView {
    std::vector<qln::ResultName> rows;
    std::vector<qln::HashEntry> results;
    bool has_results = false;
    bool ended_without_results = false;  // the last computation was cancelled or failed
    std::vector<qln::ChecksumEntry> checksum_entries;
    std::set<std::string> verify_only_ids;
    qln::Verdict compare_state = qln::Verdict::none;
    qln::Verdict checkfile_state = qln::Verdict::none;
    std::vector<VerdictLine> checkfile_lines;            // shown one per line under the compare verdict
    std::map<std::string, qln::Verdict> compare_marks;   // row ids the compare value decided
    std::map<std::string, qln::Verdict> checksum_marks;  // row ids a checksum file decided
    std::wstring clipboard_value;  // the value the compare box was filled with from the clipboard,
                                   // while the box still holds it
};

// What the check of a checksum list shows, in place of the hashing view when the file is one.
struct ListCheckView {
    std::shared_ptr<ListShared> shared;  // shared with the running check's worker
    // One per row, once the list is read: where its line is and its verdict, a few bytes each.
    // What a row shows is read again from the list as it is shown, copied or exported.
    std::vector<qln::PackedRow> listed;
    std::unordered_map<uint32_t, qln::PackedRowExtra> listed_extras;  // the rows with more to their verdict
    qln::PackedRowReader reader;
    mutable std::unordered_map<size_t, qln::ListedRow> row_cache;  // rows read again lately
    std::vector<uint32_t> shown_rows;                              // row numbers in the order shown
    qln::VerdictTally tally;                                       // of the verdicts so far
    qln::ListCheckProgress progress;
    size_t bad_lines = 0;   // lines not usable, and lines of algorithms qln does not compute
    std::u16string error;   // why the list could not be read
    bool read = false;      // the rows are known
    bool finished = false;  // the last check came to its end (cancelled or not)
    bool cancelled = false;
    uint64_t elapsed_ms = 0;
    qln::Verdict line_verdict = qln::Verdict::none;  // of the verdict line, where the compare box stands
    std::wstring cell_text;                          // the text last handed to the list view for a cell
};

// One per viewer window, attached as its user data; owns its GDI objects and its share of the cancel
// flag. The controls, fonts, file and computation are the window's; each view keeps its own state.
struct Viewer {
    HWND hwnd = nullptr;
    HWND parent = nullptr;
    // The controls, in the order of their table (viewer_controls.cpp).
    HWND title_label = nullptr;
    HWND compare_label = nullptr;
    HWND compare_edit = nullptr;
    HWND compare_result = nullptr;
    HWND checkfile_result = nullptr;
    HWND list = nullptr;
    HWND progress = nullptr;
    HWND status_label = nullptr;
    HWND copy_all_button = nullptr;
    HWND export_button = nullptr;
    HWND settings_button = nullptr;
    HWND recalc_button = nullptr;
    HWND check_list = nullptr;      // a virtual list view: one row per usable line of the list
    HWND failures_check = nullptr;  // "Failures first"
    HWND mode_button = nullptr;     // "Hash this file" in the check, "Check the list" in the hashing view
    HFONT hash_font = nullptr;
    HFONT ui_font = nullptr;
    HFONT ui_bold_font = nullptr;
    HBRUSH back_brush = nullptr;
    HBRUSH edit_brush = nullptr;  // the compare box's background, of back_color
    int32_t dpi = 96;
    bool dark = false;
    COLORREF back_color = 0;
    COLORREF text_color = 0;
    qln::Settings settings;
    std::u16string file_path;
    uint64_t file_size = 0;
    std::wstring title_name;  // the file's name, shortened in its middle when the title line is narrow
    std::wstring title_tail;  // size and date, always shown in full after the name
    // The computation of the view on show: hashes, or the check of a list.
    std::thread worker;
    qln::CancelFlag cancel_flag;
    int32_t generation = 0;
    bool running = false;
    uint64_t start_tick = 0;
    // Which view is on show (views.h switches it) and what each shows.
    bool is_list = false;  // the file is a checksum list, and the settings check lists
    ViewKind view = ViewKind::hashing;
    HashingView hashing;
    ListCheckView check;
};

// Whether the list check is on show (else the hashing view).
inline bool checking_list(const Viewer& v) { return v.view == ViewKind::list_check; }

// Whether `window` still carries `v`: after a nested message loop (a dialog, a menu) the host may
// have closed the viewer meanwhile.
bool viewer_alive(HWND window, const Viewer* v);
// Whether a row's verdict is a failure: mismatch, missing or error.
bool is_failure(qln::Verdict verdict);
// Sets the status line.
void set_status(const Viewer& v, const std::wstring& text);

}  // namespace qln_ui
