#include "plugin/viewer.h"

namespace qln_ui {

bool viewer_alive(HWND window, const Viewer* v) {
    return IsWindow(window) && reinterpret_cast<const Viewer*>(GetWindowLongPtrW(window, GWLP_USERDATA)) == v;
}

bool is_failure(qln::Verdict verdict) {
    return verdict == qln::Verdict::mismatch || verdict == qln::Verdict::missing || verdict == qln::Verdict::error;
}

void set_status(const Viewer& v, const std::wstring& text) { SetWindowTextW(v.status_label, text.c_str()); }

}  // namespace qln_ui
