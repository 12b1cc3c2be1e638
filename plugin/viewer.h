// The record behind one viewer window, and what it says about itself. Every plug-in file that works
// on a viewer reads and writes this record; none of them calls another through it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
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

// One per viewer window, attached as its user data; owns its GDI objects and its share of the cancel flag.
struct Viewer {
    HWND hwnd = nullptr;
    HWND parent = nullptr;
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
    std::vector<qln::ResultName> rows;
    std::vector<qln::HashEntry> results;
    bool has_results = false;
    bool ended_without_results = false;  // the last computation was cancelled or failed
    std::vector<qln::ChecksumEntry> checksum_entries;
    std::set<std::string> verify_only_ids;
    std::thread worker;
    qln::CancelFlag cancel_flag;
    int32_t generation = 0;
    bool running = false;
    uint64_t start_tick = 0;
    qln::Verdict compare_state = qln::Verdict::none;
    qln::Verdict checkfile_state = qln::Verdict::none;
    std::vector<VerdictLine> checkfile_lines;            // shown one per line under the compare verdict
    std::map<std::string, qln::Verdict> compare_marks;   // row ids the compare value decided
    std::map<std::string, qln::Verdict> checksum_marks;  // row ids a checksum file decided
    std::wstring clipboard_value;  // the value the compare box was filled with from the clipboard,
                                   // while the box still holds it

    // The check of a checksum list, shown in place of the hashing view when the file is one.
    HWND check_list = nullptr;                // a virtual list view: one row per usable line of the list
    HWND failures_check = nullptr;            // "Failures first"
    HWND mode_button = nullptr;               // "Hash this file" in the check, "Check the list" in the hashing view
    bool is_list = false;                     // the file is a checksum list, and the settings check lists
    bool list_mode = false;                   // the check is on show (else the hashing view)
    std::shared_ptr<ListShared> list_shared;  // shared with the running check's worker
    // One per row, once the list is read: where its line is and its verdict, a few bytes each.
    // What a row shows is read again from the list as it is shown, copied or exported.
    std::vector<qln::ListedLine> listed;
    std::unordered_map<uint32_t, qln::ListedExtra> listed_extras;  // the rows with more to their verdict
    qln::ListedLineReader list_reader;
    mutable std::unordered_map<size_t, qln::ListedRow> row_cache;  // rows read again lately
    std::vector<uint32_t> shown_rows;                              // row numbers in the order shown
    qln::ListTally list_tally;                                     // of the verdicts so far
    qln::ListCheckProgress list_progress;
    size_t list_bad_lines = 0;   // lines not usable, and lines of algorithms qln does not compute
    std::u16string list_error;   // why the list could not be read
    bool list_read = false;      // the rows are known
    bool list_finished = false;  // the last check came to its end (cancelled or not)
    bool list_cancelled = false;
    uint64_t list_elapsed_ms = 0;
    std::wstring cell_text;  // the text last handed to the list view for a cell
};

// Row `row` of the list on show, read again from the list file (the rows on screen are kept
// meanwhile); null when the file no longer holds it.
const qln::ListedRow* listed_row(const Viewer& v, size_t row);
// The verdict kept for row `row`, read again as `r`.
qln::ListedVerdict listed_verdict(const Viewer& v, size_t row, const qln::ListedRow& r);
// Reads the rows `rows` (any order, each once) of the list on show again and gives each to `visit`
// with its row number, in list order.
void visit_listed_rows(const Viewer& v, std::vector<size_t> rows,
                       const std::function<void(size_t, const qln::ListedRow&)>& visit);
// Forgets the list on show: its rows, verdicts and the rows read again.
void forget_listed(Viewer& v);

// Whether `window` still carries `v`: after a nested message loop (a dialog, a menu) the host may
// have closed the viewer meanwhile.
bool viewer_alive(HWND window, const Viewer* v);
// A result's digest in the text form the settings choose (hexadecimal or Base64, upper or lower case).
std::string shown_hash(const Viewer& v, const qln::HashEntry& entry);
// A row's hash in the text form the settings choose; empty without results or when no result
// carries the row's id. This is what the copies take.
std::wstring row_hash_text(const Viewer& v, const qln::ResultName& row);
// The text of a row's "Hash" column: its hash text, or while there is none, "calculating..." during
// a computation and "no result" after one that was cancelled or failed.
std::wstring row_cell_text(const Viewer& v, const qln::ResultName& row);
// Whether a row's verdict is a failure: mismatch, missing or error.
bool is_failure(qln::Verdict verdict);
// The text of a cell of the list check: File (with where a name leading outside points),
// Algorithm, Verdict (with an error's reason), Expected, Actual (for a mismatch).
std::wstring list_cell_text(const Viewer& v, size_t row, int column);
// The row number shown at a place of the list check, or SIZE_MAX.
size_t shown_row(const Viewer& v, int place);
// Sets the status line.
void set_status(const Viewer& v, const std::wstring& text);

}  // namespace qln_ui
