/*
 * Shows one file's hashes in a two-column list and takes a run from its start to its end.
 * start_hashing stops the old worker, raises the generation, plans the rows and starts a new
 * worker; the two message handlers compare generations, so that news of an earlier run changes
 * nothing on show. A cell's text follows from `has_results`, `running` and
 * `ended_without_results`, so these must be set before fill_list rebuilds the list.
 */
#include "plugin/hashing_view.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

#include "plugin/actions.h"
#include "plugin/compute.h"
#include "plugin/ui_util.h"
#include "plugin/viewer_controls.h"
#include "plugin/viewer_layout.h"

namespace qln_ui {

std::string shown_hash(const Viewer& v, const qln::HashEntry& entry) {
    return qln::hash_text(entry.digest, v.settings);
}

std::wstring row_hash_text(const Viewer& v, const qln::ResultName& row) {
    if (!v.hashing.has_results) return L"";
    // Matched by id, so nothing depends on the results coming in the order of the rows.
    for (const qln::HashEntry& entry : v.hashing.results) {
        if (entry.id == row.id) return utf8_to_wide(shown_hash(v, entry));
    }
    return L"";
}

std::wstring row_cell_text(const Viewer& v, const qln::ResultName& row) {
    if (v.hashing.has_results) return row_hash_text(v, row);
    if (v.running) return L"calculating...";
    return v.hashing.ended_without_results ? L"no result" : L"";
}

void fit_columns(Viewer& v) {
    SendMessageW(v.list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
    int first = static_cast<int>(SendMessageW(v.list, LVM_GETCOLUMNWIDTH, 0, 0)) + scale(12, v.dpi);
    SendMessageW(v.list, LVM_SETCOLUMNWIDTH, 0, first);
    SendMessageW(v.list, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE);
    int minimum = static_cast<int>(SendMessageW(v.list, LVM_GETCOLUMNWIDTH, 1, 0)) + scale(8, v.dpi);
    RECT client{};
    GetClientRect(v.list, &client);
    // The second column takes what the first leaves, but never less than its content. With 132
    // pixels for the first and a client width of 500, content needing 308 gets 368, while content
    // needing 600 gets 600 and the list scrolls sideways.
    int width = std::max(static_cast<int>(client.right - client.left) - first, minimum);
    width = std::max(width, scale(100, v.dpi));
    SendMessageW(v.list, LVM_SETCOLUMNWIDTH, 1, width);
}

void fill_list(Viewer& v) {
    const HashingView& h = v.hashing;
    // Painting is held back while the rows are rebuilt, which avoids flicker. The matching TRUE
    // below must be reached, or the list stops repainting.
    SendMessageW(v.list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(v.list, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < h.rows.size(); ++i) {
        const qln::ResultName& row = h.rows[i];
        std::wstring name = utf8_to_wide(row.display_name);
        // The star marks a row computed only because a checksum entry needs it.
        if (h.verify_only_ids.count(row.id)) name += L" *";
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = name.data();
        item.lParam = static_cast<LPARAM>(i);
        int index = static_cast<int>(SendMessageW(v.list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        std::wstring hash = row_cell_text(v, row);
        LVITEMW sub{};
        sub.iSubItem = 1;
        sub.pszText = hash.data();
        SendMessageW(v.list, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sub));
    }
    fit_columns(v);
    SendMessageW(v.list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(v.list, nullptr, TRUE);
}

void show_checksum_lines(Viewer& v) {
    const std::vector<VerdictLine>& lines = v.hashing.checkfile_lines;
    std::wstring text;
    for (const VerdictLine& line : lines) {
        if (!text.empty()) text += L"\r\n";
        text += line.text;
    }
    const std::wstring before = window_text(v.checkfile_result);
    // Counted from the control's present text: one line more than its line feeds, so "a\r\nb" is
    // two lines, and none for empty text.
    const size_t lines_before =
        before.empty() ? 0 : 1 + static_cast<size_t>(std::count(before.begin(), before.end(), L'\n'));
    // New words on the same number of lines need only a repaint. The visibility test also catches
    // a control that is hidden while it has lines, or shown while it has none.
    const bool relayout =
        lines_before != lines.size() || (IsWindowVisible(v.checkfile_result) != FALSE) != !lines.empty();
    SetWindowTextW(v.checkfile_result, text.c_str());
    if (relayout) layout_controls(v);
    InvalidateRect(v.checkfile_result, nullptr, TRUE);
}

void show_hashing_idle(Viewer& v) {
    // No checksum file is read here, so HMAC rows and rows that only a checksum entry needs first
    // appear with the plan in start_hashing.
    v.hashing.rows.clear();
    for (const qln::AlgorithmInfo* info : qln::enabled_algorithms(v.settings))
        v.hashing.rows.push_back({info->id, info->display_name});
    fill_list(v);
    set_status(v, L"Press Recalculate to compute the hashes.");
}

void start_hashing(Viewer& v) {
    // The old worker must be gone before the state it was started for is changed. Its completion
    // may still be queued, and the raised generation makes on_hash_done drop it.
    stop_compute(v);
    qln::load_settings(v.settings);
    ++v.generation;
    HashingView& h = v.hashing;
    h.has_results = false;
    h.ended_without_results = false;
    h.results.clear();

    ComputationPlan plan = plan_computation(v.settings, v.file_path);
    h.checksum_entries = std::move(plan.checksum_entries);
    h.verify_only_ids = std::move(plan.verify_only_ids);
    h.rows = std::move(plan.rows);

    // The plan already holds the algorithms the checksum entries need, so this is reached only
    // when neither the settings nor an entry asks for one.
    if (plan.request.algorithms.empty()) {
        v.running = false;
        fill_list(v);
        update_verification(v);
        update_buttons(v);
        set_status(v, L"No algorithm is enabled - open Settings and tick at least one.");
        return;
    }

    // Set before fill_list, whose cells say "calculating..." only while this is true.
    v.running = true;
    v.start_tick = tick_ms();
    fill_list(v);
    update_verification(v);
    SendMessageW(v.progress, PBM_SETPOS, 0, 0);
    set_status(v, L"Calculating...");
    update_buttons(v);

    if (!start_worker(v, std::move(plan.request))) {
        // No thread means no completion message will ever come: go back to idle at once.
        v.running = false;
        h.ended_without_results = true;
        SendMessageW(v.progress, PBM_SETPOS, 0, 0);
        set_status(v, L"Error: the calculation could not be started (no thread available).");
        fill_list(v);
        update_verification(v);
        update_buttons(v);
    }
}

void on_hash_progress(Viewer& v, int32_t generation, uint64_t thousandths) {
    // Between a stop and the next start the generation still matches, so `running` is tested too:
    // progress left in the queue must not move the bar.
    if (generation != v.generation || !v.running) return;
    SendMessageW(v.progress, PBM_SETPOS, static_cast<WPARAM>(thousandths), 0);
    // Worked back from the thousandths, so it is only as fine as a thousandth of the file: 250 of
    // a 4,000-byte file gives 1,000 bytes.
    const uint64_t done = thousandths * v.file_size / 1000;
    const uint64_t ms = tick_ms() - v.start_tick;
    std::string line = "Calculating... " + std::to_string(thousandths / 10) + "% " + format_size(done) + " of " +
                       format_size(v.file_size) + ", " + format_speed(done, ms);
    if (done > 0 && done < v.file_size) {
        // The rest at the speed so far, rounded up to whole seconds.
        const double left_ms =
            static_cast<double>(v.file_size - done) * static_cast<double>(ms) / static_cast<double>(done);
        // With 1,000 of 4,000 bytes done in 500 ms, left_ms is 1,500; 1.5 + 0.999 cut to a whole
        // number gives 2 seconds.
        line += ", " + format_duration(static_cast<uint64_t>(left_ms / 1000 + 0.999)) + " left";
    }
    set_status(v, utf8_to_wide(line));
}

void on_hash_done(Viewer* v, int32_t generation, WorkerResult* result) {
    // Taken over before the checks below, so that the early return frees it as well.
    std::unique_ptr<WorkerResult> owned(result);
    if (v == nullptr || generation != v->generation) return;
    // Posting this message is the last thing the worker does, so the wait is short. The join
    // leaves v.worker ready to take the next thread.
    if (v->worker.joinable()) v->worker.join();
    v->running = false;
    if (owned->ok) {
        v->hashing.results = std::move(owned->entries);
        v->hashing.has_results = true;
        SendMessageW(v->progress, PBM_SETPOS, 1000, 0);
        std::string line = "Done in " + std::to_string(owned->elapsed_ms) + " ms (" +
                           format_speed(v->file_size, owned->elapsed_ms) + ")";
        set_status(*v, utf8_to_wide(line));
    } else {
        // Nothing of the stopped run stays on show: no half-full bar, no rows still calculating.
        v->hashing.ended_without_results = true;
        SendMessageW(v->progress, PBM_SETPOS, 0, 0);
        set_status(*v, owned->cancelled ? std::wstring(L"Cancelled.") : L"Error: " + to_wide(owned->error_text));
    }
    fill_list(*v);
    update_verification(*v);
    update_buttons(*v);
}

}  // namespace qln_ui
