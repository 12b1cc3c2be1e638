#include "plugin/viewer.h"

#include "plugin/ui_util.h"
#include "services/settings.h"

namespace qln_ui {

bool viewer_alive(HWND window, const Viewer* v) {
    return IsWindow(window) && reinterpret_cast<const Viewer*>(GetWindowLongPtrW(window, GWLP_USERDATA)) == v;
}

std::string shown_hash(const Viewer& v, const qln::HashEntry& entry) {
    return qln::hash_text(entry.digest, v.settings);
}

std::wstring row_hash_text(const Viewer& v, const qln::ResultName& row) {
    if (!v.has_results) return L"";
    for (const qln::HashEntry& entry : v.results) {
        if (entry.id == row.id) return utf8_to_wide(shown_hash(v, entry));
    }
    return L"";
}

std::wstring row_cell_text(const Viewer& v, const qln::ResultName& row) {
    if (v.has_results) return row_hash_text(v, row);
    if (v.running) return L"calculating...";
    return v.ended_without_results ? L"no result" : L"";
}

void set_status(const Viewer& v, const std::wstring& text) { SetWindowTextW(v.status_label, text.c_str()); }

}  // namespace qln_ui
