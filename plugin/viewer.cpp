#include "plugin/viewer.h"

#include <algorithm>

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

bool is_failure(qln::Verdict verdict) {
    return verdict == qln::Verdict::mismatch || verdict == qln::Verdict::missing || verdict == qln::Verdict::error;
}

namespace {

// A path with its "." and ".." resolved, as the system would open it; the path itself when the
// system cannot say.
std::wstring full_path(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (got == 0 || got >= needed) return path;
    full.resize(got);
    return full;
}

}  // namespace

size_t shown_row(const Viewer& v, int place) {
    if (place < 0 || static_cast<size_t>(place) >= v.shown_rows.size()) return SIZE_MAX;
    return v.shown_rows[static_cast<size_t>(place)];
}

namespace {
// Rows read again that are kept: more than a screen of them.
constexpr size_t kRowsKept = 512;
// Rows read again one by one; more are read in one pass over the list.
constexpr size_t kRowsReadAlone = 256;
}  // namespace

const qln::ListedRow* listed_row(const Viewer& v, size_t row) {
    if (row >= v.listed.size()) return nullptr;
    auto kept = v.row_cache.find(row);
    if (kept != v.row_cache.end()) return &kept->second;
    qln::ListedRow r;
    if (!v.list_reader.read(v.listed[row], r)) return nullptr;
    if (v.row_cache.size() >= kRowsKept) v.row_cache.clear();
    return &v.row_cache.emplace(row, std::move(r)).first->second;
}

qln::ListedVerdict listed_verdict(const Viewer& v, size_t row, const qln::ListedRow& r) {
    if (row >= v.listed.size()) return {};
    auto extra = v.listed_extras.find(static_cast<uint32_t>(row));
    return qln::kept_verdict(r, v.listed[row], extra == v.listed_extras.end() ? nullptr : &extra->second);
}

void visit_listed_rows(const Viewer& v, std::vector<size_t> rows,
                       const std::function<void(size_t, const qln::ListedRow&)>& visit) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    while (!rows.empty() && rows.back() >= v.listed.size()) rows.pop_back();
    if (rows.size() <= kRowsReadAlone) {
        for (size_t row : rows) {
            qln::ListedRow r;
            if (v.list_reader.read(v.listed[row], r)) visit(row, r);
        }
        return;
    }
    size_t next = 0;
    qln::each_listed_row(v.file_path, [&](size_t index, qln::ListedRow& r) {
        if (index == rows[next]) {
            visit(index, r);
            ++next;
        }
        return next < rows.size();
    });
}

void forget_listed(Viewer& v) {
    v.listed = {};
    v.listed_extras = {};
    v.row_cache = {};
    v.list_reader = {};
}

std::wstring list_cell_text(const Viewer& v, size_t row, int column) {
    const qln::ListedRow* read = listed_row(v, row);
    if (read == nullptr) return L"";
    const qln::ListedRow& r = *read;
    const qln::ListedVerdict verdict = listed_verdict(v, row, r);
    switch (column) {
    case 0: {
        std::wstring name = to_wide(r.line.name);
        if (r.outside) name += L"  (points to " + full_path(to_wide(r.path)) + L")";
        return name;
    }
    case 1: {
        const qln::AlgorithmInfo* info =
            verdict.algorithm.empty() ? nullptr
                                      : qln::find_algorithm(std::string(qln::result_algorithm(verdict.algorithm)));
        if (info == nullptr && !r.line.candidates().empty()) info = r.line.candidates().front();
        if (info == nullptr) return L"";
        std::wstring text = utf8_to_wide(info->display_name);
        // Only the length said which algorithm; until a file shows which one holds, say so.
        if (r.line.guessed() && verdict.verdict == qln::Verdict::none) text += L" (guessed)";
        return text;
    }
    case 2:
        if (verdict.verdict == qln::Verdict::none) {
            if (v.running) return L"checking...";
            return v.list_finished ? L"not checked" : L"";
        }
        if (verdict.verdict == qln::Verdict::error)
            return L"ERROR: " + (verdict.reason.empty() ? std::wstring(L"not read") : to_wide(verdict.reason));
        return utf8_to_wide(qln::verdict_word(verdict.verdict));
    case 3:
        return utf8_to_wide(
            qln::hash_text(std::vector<uint8_t>(r.line.digest.begin(), r.line.digest.end()), v.settings));
    case 4:
        if (verdict.verdict != qln::Verdict::mismatch || verdict.actual.empty()) return L"";
        return utf8_to_wide(qln::hash_text(verdict.actual, v.settings));
    default: return L"";
    }
}

void set_status(const Viewer& v, const std::wstring& text) { SetWindowTextW(v.status_label, text.c_str()); }

}  // namespace qln_ui
