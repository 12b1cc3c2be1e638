#include "plugin/viewer.h"

#include "plugin/ui_util.h"
#include "services/settings.h"

namespace qln_ui {

std::string shown_hash(const Viewer& v, const qln::HashEntry& entry) {
    return qln::hash_text(entry.digest, v.settings);
}

std::wstring row_hash_text(const Viewer& v, const ListRow& row) {
    if (!v.has_results) return v.running ? L"calculating..." : L"";
    for (const qln::HashEntry& entry : v.results) {
        if (entry.id == row.id) return utf8_to_wide(shown_hash(v, entry));
    }
    return L"";
}

void set_status(const Viewer& v, const std::wstring& text) { SetWindowTextW(v.status_label, text.c_str()); }

}  // namespace qln_ui
