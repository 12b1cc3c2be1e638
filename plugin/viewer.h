// The record behind one viewer window, and what it says about itself. Every plug-in file that works
// on a viewer reads and writes this record; none of them calls another through it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "services/checksum_files.h"
#include "services/file_hashing.h"
#include "services/settings.h"
#include "services/verdicts.h"

namespace qln_ui {

// The host's dark-mode show flag; every other show flag is ignored.
inline constexpr int kShowDarkMode = 128;

// Control ids of the viewer.
enum ControlId : int {
    kIdTitle = 100,
    kIdCompareLabel = 101,
    kIdCompareEdit = 102,
    kIdCompareResult = 103,
    kIdCheckfileResult = 104,
    kIdList = 105,
    kIdProgress = 106,
    kIdStatus = 107,
    kIdCopyAll = 108,
    kIdExport = 109,
    kIdSettings = 110,
    kIdRecalc = 111,
};

struct ListRow {
    std::string id;            // catalogue id, or "hmac:" + id
    std::string display_name;  // UTF-8; "HMAC-" + name for HMAC rows
};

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
    int32_t dpi = 96;
    bool dark = false;
    COLORREF back_color = 0;
    COLORREF text_color = 0;
    qln::Settings settings;
    std::u16string file_path;
    uint64_t file_size = 0;
    std::vector<ListRow> rows;
    std::vector<qln::HashEntry> results;
    bool has_results = false;
    std::vector<qln::ChecksumEntry> checksum_entries;
    std::set<std::string> verify_only_ids;
    std::thread worker;
    qln::CancelFlag cancel_flag;
    int32_t generation = 0;
    bool running = false;
    uint64_t start_tick = 0;
    qln::Verdict compare_state = qln::Verdict::none;
    qln::Verdict checkfile_state = qln::Verdict::none;
    std::set<std::string> match_ids;
    std::set<std::string> mismatch_ids;
};

// A result's digest in the text form the settings choose (hexadecimal or Base64, upper or lower case).
std::string shown_hash(const Viewer& v, const qln::HashEntry& entry);
// The text of a row's "Hash" column: "calculating..." while the first results are awaited, empty
// without results or when no result carries the row's id.
std::wstring row_hash_text(const Viewer& v, const ListRow& row);
// Sets the status line.
void set_status(const Viewer& v, const std::wstring& text);

}  // namespace qln_ui
