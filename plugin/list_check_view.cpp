/*
 * Shows the rows of a checksum list and the verdicts a worker reaches on the files they name. The
 * rows are held packed; their text is read again from the list when a cell or a visit needs it,
 * and a limited number stay cached for the cells. The worker gathers news in a shared record, and
 * on_list_news takes it under the lock, then counts, stores and shows it outside. `shown_rows`
 * maps a place on screen to a row of the list, so code that starts from a list item must go
 * through shown_row.
 */
#include "plugin/list_check_view.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "core/catalogue.h"
#include "plugin/compute.h"
#include "plugin/ui_util.h"
#include "plugin/verdicts.h"
#include "plugin/viewer_controls.h"
#include "plugin/viewer_ids.h"

namespace qln_ui {

namespace {

// Rows read again that are kept: more than a screen of them.
constexpr size_t kRowsKept = 512;
// Rows read again one by one; more are read in one pass over the list.
constexpr size_t kRowsReadAlone = 256;

// A path with its "." and ".." resolved, as the system would open it; the path itself when the
// system cannot say.
std::wstring full_path(const std::wstring& path) {
    // The first call gives the size with the closing null, the second the length without it, so a
    // result that fits is below `needed`. A larger one means that the full path grew between the
    // calls, and the path is then returned as it came.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (got == 0 || got >= needed) return path;
    full.resize(got);
    return full;
}

// The check box itself holds this choice, so it is asked anew at each use.
bool failures_first(const Viewer& v) { return SendMessageW(v.failures_check, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Where the list check stands, for its words.
ListCheckState list_state(const Viewer& v) {
    const ListCheckView& c = v.check;
    ListCheckState state;
    state.running = v.running;
    state.read = c.read;
    state.finished = c.finished;
    state.cancelled = c.cancelled;
    state.files = c.listed.size();
    state.tally = c.tally;
    state.error = c.error;
    state.bad_lines = c.bad_lines;
    state.elapsed_ms = c.elapsed_ms;
    return state;
}

// The list check's verdict line, where the compare box stands, in its verdict's colour.
void show_list_verdict(Viewer& v) {
    const VerdictLine line = list_verdict_line(list_state(v));
    v.check.line_verdict = line.verdict;
    SetWindowTextW(v.compare_result, line.text.c_str());
    InvalidateRect(v.compare_result, nullptr, TRUE);
}

// "Checking... 1,204 of 5,000 files, 2.10 GB of 6.00 GB, 812.00 MB/s, 0:05 left".
std::wstring checking_status(const Viewer& v) {
    const qln::ListCheckProgress& p = v.check.progress;
    const uint64_t ms = tick_ms() - v.start_tick;
    std::string bytes =
        format_size(p.bytes_done) + " of " + format_size(p.bytes_total) + ", " + format_speed(p.bytes_done, ms);
    if (p.bytes_done > 0 && p.bytes_done < p.bytes_total) {
        // With 2 GB of 6 GB done in 10 seconds this gives 20,000 ms. Floating point is used
        // because bytes times milliseconds can exceed 64 bits for a very large list.
        const double left_ms = static_cast<double>(p.bytes_total - p.bytes_done) * static_cast<double>(ms) /
                               static_cast<double>(p.bytes_done);
        bytes += ", " + format_duration(static_cast<uint64_t>(left_ms / 1000 + 0.999)) + " left";
    }
    return L"Checking... " + group_digits(p.files_done) + L" of " + group_digits(p.files_total) + L" files, " +
           utf8_to_wide(bytes);
}

// Keeps the verdicts the worker judged since the last news, and counts them.
void keep_verdicts(ListCheckView& c, std::vector<std::pair<size_t, qln::ListedVerdict>>& verdicts) {
    for (auto& [row, verdict] : verdicts) {
        // The rows must have been taken from the record before this runs: while `listed` is empty,
        // verdicts are dropped here.
        if (row >= c.listed.size()) continue;
        if (verdict.verdict != qln::Verdict::none) c.tally.count(verdict.verdict);
        qln::PackedRowExtra extra;
        // The verdict goes into the packed row itself, and only what does not fit there goes into
        // the map under the row's number. The erase removes an extra left by an earlier verdict,
        // which listed_verdict would otherwise pair with the new one.
        if (qln::pack_verdict(std::move(verdict), c.listed[row], extra))
            c.listed_extras[static_cast<uint32_t>(row)] = std::move(extra);
        else
            c.listed_extras.erase(static_cast<uint32_t>(row));
    }
}

}  // namespace

size_t shown_row(const Viewer& v, int place) {
    // SIZE_MAX is no row's number, so listed_row answers it with null and the cell stays empty.
    if (place < 0 || static_cast<size_t>(place) >= v.check.shown_rows.size()) return SIZE_MAX;
    return v.check.shown_rows[static_cast<size_t>(place)];
}

// The pointer leads into the cache, which a later call may clear: use it before asking for another
// row, and do not keep it. A row that cannot be read is not remembered, so the next call tries
// again.
const qln::ListedRow* listed_row(const Viewer& v, size_t row) {
    const ListCheckView& c = v.check;
    if (row >= c.listed.size()) return nullptr;
    auto kept = c.row_cache.find(row);
    if (kept != c.row_cache.end()) return &kept->second;
    qln::ListedRow r;
    if (!c.reader.read(c.listed[row], r)) return nullptr;
    // A full cache is emptied as a whole rather than row by row; the rows on screen come back as
    // they are painted.
    if (c.row_cache.size() >= kRowsKept) c.row_cache.clear();
    return &c.row_cache.emplace(row, std::move(r)).first->second;
}

// `r` must be the text of this same row, because the packed verdict is unpacked against it.
qln::ListedVerdict listed_verdict(const Viewer& v, size_t row, const qln::ListedRow& r) {
    const ListCheckView& c = v.check;
    if (row >= c.listed.size()) return {};
    auto extra = c.listed_extras.find(static_cast<uint32_t>(row));
    return qln::unpack_verdict(r, c.listed[row], extra == c.listed_extras.end() ? nullptr : &extra->second);
}

void visit_listed_rows(const Viewer& v, std::vector<size_t> rows,
                       const std::function<void(size_t, const qln::ListedRow&)>& visit) {
    const ListCheckView& c = v.check;
    // In list order and without duplicates, so that one pass can meet them one after the other:
    // {5, 2, 5} is visited as 2, 5. Numbers past the end gather at the back, where they are
    // dropped.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    while (!rows.empty() && rows.back() >= c.listed.size()) rows.pop_back();
    if (rows.size() <= kRowsReadAlone) {
        for (size_t row : rows) {
            qln::ListedRow r;
            // A row that cannot be read again is left out without notice, so the visitor may see
            // fewer rows than were asked for.
            if (c.reader.read(c.listed[row], r)) visit(row, r);
        }
        return;
    }
    size_t next = 0;
    // Each row's index is compared with the next one wanted, and returning false ends the pass
    // after the last of them. rows[next] exists at the start, since more than kRowsReadAlone rows
    // are left here.
    qln::each_listed_row(v.file_path, [&](size_t index, qln::ListedRow& r) {
        if (index == rows[next]) {
            visit(index, r);
            ++next;
        }
        return next < rows.size();
    });
}

std::wstring list_cell_text(const Viewer& v, size_t row, int column) {
    const qln::ListedRow* read = listed_row(v, row);
    if (read == nullptr) return L"";
    const qln::ListedRow& r = *read;
    const qln::ListedVerdict verdict = listed_verdict(v, row, r);
    switch (column) {
    case kColumnFile: {
        std::wstring name = to_wide(r.line.name);
        // The name stays as the list writes it. For a row marked as outside, the resolved path
        // follows, so that "." and ".." do not hide where it leads.
        if (r.outside) name += L"  (points to " + full_path(to_wide(r.path)) + L")";
        return name;
    }
    case kColumnAlgorithm: {
        const qln::AlgorithmInfo* info = verdict.algorithm;
        // The algorithm that came with the verdict goes first; without one, the first candidate of
        // the line is shown.
        if (info == nullptr && !r.line.candidates().empty()) info = r.line.candidates().front();
        if (info == nullptr) return L"";
        std::wstring text = utf8_to_wide(info->display_name);
        // Only the length said which algorithm; until a file shows which one holds, say so.
        if (r.line.guessed() && verdict.verdict == qln::Verdict::none) text += L" (guessed)";
        return text;
    }
    case kColumnVerdict:
        // No verdict yet means waiting during a run, and left out once the check has finished, as
        // after a cancel.
        if (verdict.verdict == qln::Verdict::none) {
            if (v.running) return L"checking...";
            return v.check.finished ? L"not checked" : L"";
        }
        if (verdict.verdict == qln::Verdict::error)
            return L"ERROR: " + (verdict.reason.empty() ? std::wstring(L"not read") : to_wide(verdict.reason));
        return utf8_to_wide(qln::verdict_word(verdict.verdict));
    case kColumnExpected: return utf8_to_wide(qln::hash_text(r.line.expected, v.settings));
    case kColumnActual:
        // The actual hash is shown for a mismatch only; for the other verdicts the column stays
        // empty.
        if (verdict.verdict != qln::Verdict::mismatch || verdict.actual.empty()) return L"";
        return utf8_to_wide(qln::hash_text(verdict.actual, v.settings));
    default: return L"";
    }
}

void give_cell_text(Viewer& v, NMLVDISPINFOW& info) {
    if ((info.item.mask & LVIF_TEXT) == 0 || info.item.cchTextMax <= 0) return;
    std::wstring& text = v.check.cell_text;
    text = list_cell_text(v, shown_row(v, info.item.iItem), info.item.iSubItem);
    // cchTextMax counts the closing null too: a buffer of 260 takes at most 259 characters, and
    // longer text is cut.
    const size_t n = std::min(text.size(), static_cast<size_t>(info.item.cchTextMax - 1));
    std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(n), info.item.pszText);
    info.item.pszText[n] = L'\0';
}

void fill_check_list(Viewer& v) {
    ListCheckView& c = v.check;
    const size_t count = c.listed.size();
    // The order is kept only when it covers all rows in plain list order and the box is off. With
    // the box on it is built anew each time, because new verdicts move rows; the sorted test
    // catches a ranked order left after the box was cleared.
    if (c.shown_rows.size() != count || failures_first(v) ||
        !std::is_sorted(c.shown_rows.begin(), c.shown_rows.end())) {
        c.shown_rows.resize(count);
        for (size_t i = 0; i < count; ++i) c.shown_rows[i] = static_cast<uint32_t>(i);
        if (failures_first(v)) {
            // Mismatches, then missing files, then unreadable ones, each in list order, then the rest.
            auto rank = [&c](uint32_t row) {
                switch (c.listed[row].verdict()) {
                case qln::Verdict::mismatch: return 0;
                case qln::Verdict::missing: return 1;
                case qln::Verdict::error: return 2;
                default: return 3;
                }
            };
            // Stable, so rows of equal rank stay in list order: ranks 3, 1, 0, 1 for rows 0 to 3
            // give the order 2, 1, 3, 0.
            std::stable_sort(c.shown_rows.begin(), c.shown_rows.end(),
                             [&rank](uint32_t a, uint32_t b) { return rank(a) < rank(b); });
        }
    }
    const int items = static_cast<int>(SendMessageW(v.check_list, LVM_GETITEMCOUNT, 0, 0));
    // The control holds a count and asks for its texts through give_cell_text. The count is set
    // only when it changes, and without scrolling, so news during a check does not move the view.
    if (static_cast<size_t>(items) != count)
        SendMessageW(v.check_list, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), LVSICF_NOSCROLL);
    InvalidateRect(v.check_list, nullptr, FALSE);
}

void fit_check_columns(Viewer& v) {
    RECT client{};
    GetClientRect(v.check_list, &client);
    const int width = std::max(static_cast<int>(client.right - client.left), scale(300, v.dpi));
    // File and the two hashes share what Algorithm and Verdict leave.
    const int algorithm = scale(90, v.dpi), verdict = scale(150, v.dpi);
    const int rest = std::max(width - algorithm - verdict, scale(150, v.dpi));
    // The last column takes what the whole-number division leaves over, so the widths add up
    // exactly: a rest of 400 is shared as 133, 133 and 134.
    const int widths[] = {rest * 2 / 6, algorithm, verdict, rest * 2 / 6, rest - 2 * (rest * 2 / 6)};
    for (int i = 0; i < 5; ++i) SendMessageW(v.check_list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), widths[i]);
}

void toggle_failures_first(Viewer& v) {
    // Setting the box from code sends no click notification, so the list is filled again here.
    SendMessageW(v.failures_check, BM_SETCHECK, failures_first(v) ? BST_UNCHECKED : BST_CHECKED, 0);
    fill_check_list(v);
}

void forget_list_check(Viewer& v) {
    // This also drops the shared record, without which on_list_news returns at once, so messages
    // still queued cannot bring the old rows back.
    v.check = ListCheckView{};
    fill_check_list(v);
}

void show_list_check_idle(Viewer& v) { set_status(v, L"Press Recalculate to check the files the list names."); }

void start_list_check(Viewer& v) {
    stop_compute(v);
    qln::load_settings(v.settings);
    ++v.generation;
    // Replaced only after the old worker has ended. The fill below then sets the list to no rows,
    // so it asks for none of the earlier check's.
    v.check = ListCheckView{};
    v.running = true;
    v.start_tick = tick_ms();
    fill_check_list(v);
    SendMessageW(v.progress, PBM_SETPOS, 0, 0);
    set_status(v, L"Reading the list...");
    show_list_verdict(v);
    update_buttons(v);
    if (!start_list_worker(v)) {
        v.running = false;
        v.check.finished = true;
        set_status(v, L"Error: the check could not be started (no thread available).");
        show_list_verdict(v);
        update_buttons(v);
    }
}

void on_list_news(Viewer& v, int32_t generation) {
    ListCheckView& c = v.check;
    if (generation != v.generation || !c.shared) return;
    std::vector<std::pair<size_t, qln::ListedVerdict>> verdicts;
    bool read_now = false, finished = false;
    {
        ListShared& shared = *c.shared;
        std::lock_guard<std::mutex> lock(shared.mutex);
        // Cleared under the same lock that covers the taking: whatever the worker adds afterwards
        // can get a message of its own.
        shared.posted = false;
        if (shared.read && !c.read) {
            // The rows are moved out once. `c.read` keeps a later message from replacing them with
            // the emptied index.
            read_now = c.read = true;
            c.listed = std::move(shared.index.rows);
            c.reader = qln::PackedRowReader(v.file_path, shared.index.form.encoding);
            c.error = shared.index.error;
            c.bad_lines = shared.index.counts.unusable();
        }
        // Swapping keeps the lock short and leaves the worker an empty vector to go on filling.
        verdicts.swap(shared.verdicts);
        c.progress = shared.progress;
        finished = shared.finished;
        c.elapsed_ms = shared.elapsed_ms;
    }
    // Runs after the rows have been taken above, since one message can bring both the rows and
    // their first verdicts.
    keep_verdicts(c, verdicts);
    if (finished) {
        // The end can be seen twice, when an earlier message was still queued as the worker posted
        // its last one; by the second time the thread is already joined.
        if (v.worker.joinable()) v.worker.join();
        v.running = false;
        c.finished = true;
        c.cancelled = v.cancel_flag && v.cancel_flag->load();
    }
    const qln::ListCheckProgress& p = c.progress;
    // Measured by bytes, or by files when the listed bytes add up to zero: 3 of 12 files gives
    // 250. With neither, the bar stays at 0.
    const uint64_t thousandths = p.bytes_total != 0   ? p.bytes_done * 1000 / p.bytes_total
                                 : p.files_total != 0 ? p.files_done * 1000 / p.files_total
                                                      : 0;
    if (finished) {
        // The bar ends full only after a check that ran through; a cancelled one or a list with an
        // error leaves it empty.
        SendMessageW(v.progress, PBM_SETPOS, c.cancelled || !c.error.empty() ? 0 : 1000, 0);
        set_status(v, list_done_status(list_state(v)));
        update_buttons(v);
    } else if (c.read) {
        SendMessageW(v.progress, PBM_SETPOS, static_cast<WPARAM>(thousandths), 0);
        set_status(v, checking_status(v));
    }
    // keep_verdicts moves the contents out but leaves the vector's length, so the emptiness test
    // still holds here. Progress alone changes only the bar and the words, and does not repaint
    // the list.
    if (read_now || !verdicts.empty() || finished) fill_check_list(v);
    show_list_verdict(v);
}

}  // namespace qln_ui
