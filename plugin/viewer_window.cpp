#include "plugin/viewer_window.h"

#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <algorithm>
#include <memory>
#include <mutex>

#include "plugin/actions.h"
#include "plugin/compute.h"
#include "plugin/settings_dialog.h"
#include "plugin/ui_util.h"
#include "plugin/verdicts.h"
#include "plugin/viewer_controls.h"
#include "plugin/viewer_ids.h"

namespace qln_ui {

namespace {

constexpr wchar_t kViewerClass[] = L"QuillonViewer";

bool g_class_registered = false;

LRESULT CALLBACK viewer_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void register_viewer_class() {
    if (g_class_registered) return;
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSW wc{};
    wc.style = 0;
    wc.lpfnWndProc = viewer_proc;
    wc.hInstance = g_module;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kViewerClass;
    RegisterClassW(&wc);
    g_class_registered = true;
}

// Releases what a viewer holds once its worker has ended and its window is detached.
void free_viewer(Viewer* v) {
    release_controls(*v);
    delete v;
}

// Where the list check stands, for its words.
ListCheckState list_state(const Viewer& v) {
    ListCheckState state;
    state.running = v.running;
    state.read = v.list_read;
    state.finished = v.list_finished;
    state.cancelled = v.list_cancelled;
    state.files = v.listed.size();
    state.tally = v.list_tally;
    state.error = v.list_error;
    state.bad_lines = v.list_bad_lines;
    state.elapsed_ms = v.list_elapsed_ms;
    return state;
}

// The list check's verdict line, where the compare box stands, in its verdict's colour.
void show_list_verdict(Viewer& v) {
    const VerdictLine line = list_verdict_line(list_state(v));
    v.compare_state = line.verdict;
    SetWindowTextW(v.compare_result, line.text.c_str());
    InvalidateRect(v.compare_result, nullptr, TRUE);
}

// Stops what runs, forgets the last check's rows and starts a worker that reads the list and checks
// the files it names.
void start_list_check(Viewer& v) {
    stop_compute(v);
    qln::load_settings(v.settings);
    ++v.generation;
    v.list_shared.reset();
    forget_listed(v);
    v.shown_rows.clear();
    v.list_tally = {};
    v.list_progress = {};
    v.list_bad_lines = 0;
    v.list_error.clear();
    v.list_read = v.list_finished = v.list_cancelled = false;
    v.list_elapsed_ms = 0;
    v.running = true;
    v.start_tick = tick_ms();
    fill_check_list(v);
    SendMessageW(v.progress, PBM_SETPOS, 0, 0);
    set_status(v, L"Reading the list...");
    show_list_verdict(v);
    update_buttons(v);
    if (!start_list_worker(v)) {
        v.running = false;
        v.list_finished = true;
        set_status(v, L"Error: the check could not be started (no thread available).");
        show_list_verdict(v);
        update_buttons(v);
    }
}

// "Checking... 1,204 of 5,000 files, 2.10 GB of 6.00 GB, 812.00 MB/s, 0:05 left".
std::wstring checking_status(const Viewer& v) {
    const qln::ListCheckProgress& p = v.list_progress;
    const uint64_t ms = tick_ms() - v.start_tick;
    std::string bytes =
        format_size(p.bytes_done) + " of " + format_size(p.bytes_total) + ", " + format_speed(p.bytes_done, ms);
    if (p.bytes_done > 0 && p.bytes_done < p.bytes_total) {
        const double left_ms = static_cast<double>(p.bytes_total - p.bytes_done) * static_cast<double>(ms) /
                               static_cast<double>(p.bytes_done);
        bytes += ", " + format_duration(static_cast<uint64_t>(left_ms / 1000 + 0.999)) + " left";
    }
    return L"Checking... " + group_digits(p.files_done) + L" of " + group_digits(p.files_total) + L" files, " +
           utf8_to_wide(bytes);
}

// Takes what the list check's worker has put in the shared record since the last news.
void on_list_news(Viewer& v, int32_t generation) {
    if (generation != v.generation || !v.list_shared) return;
    std::vector<std::pair<size_t, qln::ListedVerdict>> verdicts;
    bool read_now = false, finished = false;
    {
        ListShared& shared = *v.list_shared;
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.posted = false;
        if (shared.read && !v.list_read) {
            read_now = v.list_read = true;
            v.listed = std::move(shared.reading.lines);
            v.list_reader = qln::ListedLineReader(v.file_path, shared.reading.form.encoding);
            v.list_error = shared.reading.error;
            v.list_bad_lines = shared.reading.bad_lines;
            for (const auto& unknown : shared.reading.unknown) v.list_bad_lines += unknown.second;
        }
        verdicts.swap(shared.verdicts);
        v.list_progress = shared.progress;
        finished = shared.finished;
        v.list_elapsed_ms = shared.elapsed_ms;
    }
    for (auto& [row, verdict] : verdicts) {
        if (row >= v.listed.size()) continue;
        if (verdict.verdict != qln::Verdict::none) v.list_tally.count(verdict.verdict);
        qln::ListedExtra extra;
        if (qln::keep_verdict(std::move(verdict), v.listed[row], extra))
            v.listed_extras[static_cast<uint32_t>(row)] = std::move(extra);
        else
            v.listed_extras.erase(static_cast<uint32_t>(row));
    }
    if (finished) {
        if (v.worker.joinable()) v.worker.join();
        v.running = false;
        v.list_finished = true;
        v.list_cancelled = v.cancel_flag && v.cancel_flag->load();
    }
    const qln::ListCheckProgress& p = v.list_progress;
    const uint64_t thousandths = p.bytes_total != 0   ? p.bytes_done * 1000 / p.bytes_total
                                 : p.files_total != 0 ? p.files_done * 1000 / p.files_total
                                                      : 0;
    if (finished) {
        SendMessageW(v.progress, PBM_SETPOS, v.list_cancelled || !v.list_error.empty() ? 0 : 1000, 0);
        set_status(v, list_done_status(list_state(v)));
        update_buttons(v);
    } else if (v.list_read) {
        SendMessageW(v.progress, PBM_SETPOS, static_cast<WPARAM>(thousandths), 0);
        set_status(v, checking_status(v));
    }
    if (read_now || !verdicts.empty() || finished) fill_check_list(v);
    show_list_verdict(v);
}

// Whether the file on show is a checksum list that the settings check, and the view that follows.
void detect_list(Viewer& v) {
    qln::load_settings(v.settings);
    v.is_list = v.settings.verify_lists && qln::is_checksum_list_file(v.file_path);
    v.list_mode = v.is_list;
    if (!v.list_mode) {
        // Another file's check keeps no memory.
        forget_listed(v);
        v.shown_rows = {};
        fill_check_list(v);
    }
}

// Stops a running computation, plans the next one from the reloaded settings, shows its rows and
// hands it to a new worker. In the list check, checks the list again.
void start_compute(Viewer& v) {
    if (v.list_mode) {
        start_list_check(v);
        return;
    }
    stop_compute(v);
    qln::load_settings(v.settings);
    ++v.generation;
    v.has_results = false;
    v.ended_without_results = false;
    v.results.clear();

    ComputationPlan plan = plan_computation(v.settings, v.file_path);
    v.checksum_entries = std::move(plan.checksum_entries);
    v.verify_only_ids = std::move(plan.verify_only_ids);
    v.rows = std::move(plan.rows);

    if (plan.request.algorithms.empty()) {
        v.running = false;
        fill_list(v);
        update_verification(v);
        update_buttons(v);
        set_status(v, L"No algorithm is enabled - open Settings and tick at least one.");
        return;
    }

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
        v.ended_without_results = true;
        SendMessageW(v.progress, PBM_SETPOS, 0, 0);
        set_status(v, L"Error: the calculation could not be started (no thread available).");
        fill_list(v);
        update_verification(v);
        update_buttons(v);
    }
}

void on_hash_progress(Viewer& v, int32_t generation, uint64_t thousandths) {
    if (generation != v.generation || !v.running) return;
    SendMessageW(v.progress, PBM_SETPOS, static_cast<WPARAM>(thousandths), 0);
    const uint64_t done = thousandths * v.file_size / 1000;
    const uint64_t ms = tick_ms() - v.start_tick;
    std::string line = "Calculating... " + std::to_string(thousandths / 10) + "% " + format_size(done) + " of " +
                       format_size(v.file_size) + ", " + format_speed(done, ms);
    if (done > 0 && done < v.file_size) {
        // The rest at the speed so far, rounded up to whole seconds.
        const double left_ms =
            static_cast<double>(v.file_size - done) * static_cast<double>(ms) / static_cast<double>(done);
        line += ", " + format_duration(static_cast<uint64_t>(left_ms / 1000 + 0.999)) + " left";
    }
    set_status(v, utf8_to_wide(line));
}

// Takes ownership of `result`; a completion of a stopped computation, or for a window whose Viewer
// is gone, is only freed.
void on_hash_done(Viewer* v, int32_t generation, WorkerResult* result) {
    std::unique_ptr<WorkerResult> owned(result);
    if (v == nullptr || generation != v->generation) return;
    if (v->worker.joinable()) v->worker.join();
    v->running = false;
    if (owned->ok) {
        v->results = std::move(owned->entries);
        v->has_results = true;
        SendMessageW(v->progress, PBM_SETPOS, 1000, 0);
        std::string line = "Done in " + std::to_string(owned->elapsed_ms) + " ms (" +
                           format_speed(v->file_size, owned->elapsed_ms) + ")";
        set_status(*v, utf8_to_wide(line));
    } else {
        // Nothing of the stopped run stays on show: no half-full bar, no rows still calculating.
        v->ended_without_results = true;
        SendMessageW(v->progress, PBM_SETPOS, 0, 0);
        set_status(*v, owned->cancelled ? std::wstring(L"Cancelled.") : L"Error: " + to_wide(owned->error_text));
    }
    fill_list(*v);
    update_verification(*v);
    update_buttons(*v);
}

// Whether results computed with `before` still answer to `after`: only the text form or the font
// changed. Another choice of algorithms, HMAC or checksum files needs another computation.
bool same_computation(const qln::Settings& before, const qln::Settings& after) {
    const bool hmac_before = before.hmac_enabled && !before.hmac_key.empty();
    const bool hmac_after = after.hmac_enabled && !after.hmac_key.empty();
    return qln::enabled_algorithms(before) == qln::enabled_algorithms(after) && hmac_before == hmac_after &&
           (!hmac_after || before.hmac_key == after.hmac_key) && before.auto_check_file == after.auto_check_file;
}

// "Hash this file" and "Check the list": the other view of the list, computed anew.
void switch_view(Viewer& v) {
    if (!v.is_list) return;
    stop_compute(v);
    v.list_mode = !v.list_mode;
    v.checkfile_lines.clear();  // the hashing view shows them again once its results are in
    apply_mode(v);
    start_compute(v);
}

void open_settings(Viewer& v) {
    const HWND window = v.hwnd;
    const bool confirmed = run_settings_dialog(window);
    // The host may have destroyed the viewer while the dialog ran.
    if (!confirmed || !viewer_alive(window, &v)) return;
    const qln::Settings before = v.settings;
    qln::load_settings(v.settings);
    apply_hash_font(v);
    layout_controls(v);
    const bool was_list_mode = v.list_mode;
    if (before.verify_lists != v.settings.verify_lists) {
        detect_list(v);
        apply_mode(v);
    }
    if (v.list_mode == was_list_mode && same_computation(before, v.settings)) {
        // A change of display only: the results on show are rendered again, nothing is hashed.
        if (v.list_mode) {
            fill_check_list(v);
        } else {
            fill_list(v);
            update_verification(v);
        }
    } else {
        start_compute(v);
    }
}

void run_menu_choice(Viewer& v, const MenuChoice& choice) {
    switch (choice.command) {
    case MenuCommand::kCopyHash: copy_selected(v, true); break;
    case MenuCommand::kCopyNamed: copy_selected(v, false); break;
    case MenuCommand::kCopyAll: copy_all(v); break;
    case MenuCommand::kUppercase:
    case MenuCommand::kBase64: toggle_hash_form(v, choice.command); break;
    case MenuCommand::kDisable:
        if (disable_algorithm(v, choice.row)) start_compute(v);
        break;
    default: break;
    }
}

void run_list_menu_choice(Viewer& v, MenuCommand command) {
    switch (command) {
    case MenuCommand::kCopyName: copy_list_cells(v, kColumnFile); break;
    case MenuCommand::kCopyExpected: copy_list_cells(v, kColumnExpected); break;
    case MenuCommand::kCopyActual: copy_list_cells(v, kColumnActual); break;
    case MenuCommand::kCopyVerdicts: copy_verdicts(v, false); break;
    case MenuCommand::kHashThisFile: switch_view(v); break;
    default: break;
    }
}

// The menu of the view on show at a screen point, and what was chosen in it.
void menu_at(Viewer& v, POINT screen) {
    const HWND window = v.hwnd;
    if (v.list_mode) {
        const MenuCommand command = show_list_menu(v, screen);
        if (viewer_alive(window, &v)) run_list_menu_choice(v, command);
        return;
    }
    const MenuChoice choice = show_context_menu(v, screen);
    if (viewer_alive(window, &v)) run_menu_choice(v, choice);
}

// The rows of the view on show.
HWND shown_list(const Viewer& v) { return v.list_mode ? v.check_list : v.list; }

// A right click on the list: the row under the pointer joins the selection, then the menu.
void context_menu(Viewer& v) {
    const HWND list = shown_list(v);
    POINT screen{};
    GetCursorPos(&screen);
    POINT client = screen;
    ScreenToClient(list, &client);
    LVHITTESTINFO hit{};
    hit.pt = client;
    int index = static_cast<int>(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (index >= 0) {
        LVITEMW item{};
        item.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
        item.state = LVIS_FOCUSED | LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    menu_at(v, screen);
}

// The menu asked for from the keyboard (the Menu key, Shift+F10): below the focused row, or the
// first selected one, or at the list's corner.
void keyboard_context_menu(Viewer& v) {
    const HWND list = shown_list(v);
    int row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    if (row < 0) row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    POINT point{scale(4, v.dpi), scale(4, v.dpi)};
    if (row >= 0) {
        SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        RECT r{};
        r.left = LVIR_LABEL;
        if (SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)))
            point = {r.left + scale(4, v.dpi), r.bottom};
    }
    ClientToScreen(list, &point);
    menu_at(v, point);
}

// Ctrl+C (or Ctrl+Insert) and Ctrl+A in the list: the host's copy and select-all commands.
void list_key(Viewer& v, WORD key) {
    if ((GetKeyState(VK_CONTROL) & 0x8000) == 0 || (GetKeyState(VK_MENU) & 0x8000) != 0) return;
    if (key == 'C' || key == VK_INSERT) {
        if (v.list_mode)
            copy_verdicts(v, false);
        else
            copy_selected(v, true);
    } else if (key == 'A') {
        select_all_rows(v);
    }
}

LRESULT list_notify(Viewer& v, NMHDR* header) {
    switch (header->code) {
    case NM_CUSTOMDRAW: return draw_list_item(v, *reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    case NM_DBLCLK: copy_selected(v, true); return 0;
    case NM_RCLICK: context_menu(v); return 1;  // handled: the list sends no context-menu message of its own after it
    case LVN_KEYDOWN: list_key(v, reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey); return 0;
    default: return 0;
    }
}

LRESULT check_list_notify(Viewer& v, NMHDR* header) {
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
        if ((info->item.mask & LVIF_TEXT) == 0 || info->item.cchTextMax <= 0) return 0;
        v.cell_text = list_cell_text(v, shown_row(v, info->item.iItem), info->item.iSubItem);
        const size_t n = std::min(v.cell_text.size(), static_cast<size_t>(info->item.cchTextMax - 1));
        std::copy(v.cell_text.begin(), v.cell_text.begin() + static_cast<ptrdiff_t>(n), info->item.pszText);
        info->item.pszText[n] = L'\0';
        return 0;
    }
    case NM_CUSTOMDRAW: return draw_check_item(v, *reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    case NM_RCLICK: context_menu(v); return 1;
    case LVN_KEYDOWN: list_key(v, reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey); return 0;
    case LVN_COLUMNCLICK:
        // A click on the Verdict column's header brings the failures to the top, or back to list order.
        if (reinterpret_cast<NMLISTVIEW*>(header)->iSubItem == kColumnVerdict) {
            const bool on = SendMessageW(v.failures_check, BM_GETCHECK, 0, 0) == BST_CHECKED;
            SendMessageW(v.failures_check, BM_SETCHECK, on ? BST_UNCHECKED : BST_CHECKED, 0);
            fill_check_list(v);
        }
        return 0;
    default: return 0;
    }
}

LRESULT CALLBACK viewer_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Viewer* v = reinterpret_cast<Viewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_SIZE:
        if (v && v->list) layout_controls(*v);
        return 0;
    case WM_SETFOCUS:
        if (v && v->list) SetFocus(shown_list(*v));
        return 0;
    case WM_ERASEBKGND:
        if (!v) break;
        {
            RECT client{};
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wparam), &client, v->back_brush);
        }
        return 1;
    case WM_NOTIFY:
        if (!v) break;
        {
            auto* header = reinterpret_cast<NMHDR*>(lparam);
            if (header->hwndFrom == v->list) return list_notify(*v, header);
            if (header->hwndFrom == v->check_list) return check_list_notify(*v, header);
        }
        return 0;
    case WM_COMMAND:
        if (!v) break;
        switch (LOWORD(wparam)) {
        case kIdCompareEdit:
            if (HIWORD(wparam) == EN_CHANGE) {
                compare_text_changed(*v);
                update_verification(*v);
            }
            return 0;
        case kIdCopyAll:
            if (v->list_mode)
                copy_verdicts(*v, true);
            else
                copy_all(*v);
            return 0;
        case kIdExport:
            if (v->list_mode ? v->list_finished && v->list_read : v->has_results) export_hashes(*v);
            return 0;
        case kIdFailuresFirst:
            if (HIWORD(wparam) == BN_CLICKED) fill_check_list(*v);
            return 0;
        case kIdModeButton: switch_view(*v); return 0;
        case kIdSettings: open_settings(*v); return 0;
        case kIdRecalc:
            if (v->running) {
                if (v->cancel_flag) v->cancel_flag->exchange(true);
            } else {
                start_compute(*v);
            }
            return 0;
        default: break;
        }
        break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        if (!v) break;
        return colour_request(*v, message, reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_CONTEXTMENU:
        if (v && (reinterpret_cast<HWND>(wparam) == v->list || reinterpret_cast<HWND>(wparam) == v->check_list)) {
            if (lparam == -1)
                keyboard_context_menu(*v);
            else
                context_menu(*v);
            return 0;
        }
        break;
    case WM_DRAWITEM:
        if (v && wparam == kIdCheckfileResult) {
            draw_checksum_lines(*v, *reinterpret_cast<DRAWITEMSTRUCT*>(lparam));
            return TRUE;
        }
        break;
    case WM_DPICHANGED:
    case WM_DPICHANGED_AFTERPARENT:
        // A top-level viewer is told its new DPI; a child (the usual case in a Lister window) is
        // told only that its parent's changed, and asks.
        if (v) {
            v->dpi = message == WM_DPICHANGED ? HIWORD(wparam) : query_window_dpi(window);
            apply_ui_fonts(*v);
            apply_hash_font(*v);
            layout_controls(*v);
        }
        return 0;
    case WM_HASH_PROGRESS:
        if (v) on_hash_progress(*v, static_cast<int32_t>(wparam), static_cast<uint64_t>(lparam));
        return 0;
    case WM_HASH_DONE: on_hash_done(v, static_cast<int32_t>(wparam), reinterpret_cast<WorkerResult*>(lparam)); return 0;
    case WM_LIST_NEWS:
        if (v) on_list_news(*v, static_cast<int32_t>(wparam));
        return 0;
    case WM_NCDESTROY:
        // The host destroyed the window without closing the viewer first: stop the worker and
        // release the record here rather than leave a thread posting to a dead window.
        if (v) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            stop_compute(*v);
            discard_pending_results(window);
            free_viewer(v);
        }
        break;
    default: break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

Viewer* viewer_of(HWND window) {
    if (window == nullptr || !IsWindow(window)) return nullptr;
    wchar_t cls[32] = {};
    // Another window's user data is not ours to interpret.
    if (GetClassNameW(window, cls, 32) == 0 || std::wcscmp(cls, kViewerClass) != 0) return nullptr;
    return reinterpret_cast<Viewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HWND create_viewer(HWND parent, const std::u16string& path, int show_flags) {
    register_viewer_class();
    auto viewer = std::make_unique<Viewer>();
    viewer->parent = parent;
    viewer->file_path = path;
    viewer->dark = (show_flags & kShowDarkMode) != 0;
    qln::load_settings(viewer->settings);

    RECT client{};
    GetClientRect(parent, &client);
    HWND window =
        CreateWindowExW(0, kViewerClass, L"Quillon", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                        client.right - client.left, client.bottom - client.top, parent, nullptr, g_module, nullptr);
    if (window == nullptr) return nullptr;
    Viewer& v = *viewer.release();
    v.hwnd = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&v));

    // Placed before they get any text: a static control draws its text at once, and a text drawn at
    // the creation size would be carried along by the first move.
    create_controls(v);
    detect_list(v);
    apply_mode(v);
    update_file_line(v);
    update_verification(v);
    update_buttons(v);
    offer_clipboard_value(v);
    if (v.settings.auto_compute) {
        start_compute(v);
    } else if (v.list_mode) {
        set_status(v, L"Press Recalculate to check the files the list names.");
    } else {
        v.rows.clear();
        for (const qln::AlgorithmInfo* info : qln::enabled_algorithms(v.settings))
            v.rows.push_back({info->id, info->display_name});
        fill_list(v);
        set_status(v, L"Press Recalculate to compute the hashes.");
    }
    return window;
}

bool load_next_file(HWND list_window, const std::u16string& path, int show_flags) {
    Viewer* v = viewer_of(list_window);
    if (v == nullptr) return false;
    v->file_path = path;
    // The host may switch between its light and dark scheme from one file to the next.
    const bool dark = (show_flags & kShowDarkMode) != 0;
    if (dark != v->dark) {
        v->dark = dark;
        apply_scheme(*v);
    }
    // Emptying the box refreshes the verdict lines through its change notification.
    SetWindowTextW(v->compare_edit, L"");
    stop_compute(*v);
    detect_list(*v);
    apply_mode(*v);
    update_file_line(*v);
    start_compute(*v);
    return true;
}

void close_viewer(HWND list_window) {
    Viewer* v = viewer_of(list_window);
    if (v == nullptr) {
        if (list_window != nullptr && IsWindow(list_window)) DestroyWindow(list_window);
        return;
    }
    stop_compute(*v);
    SetWindowLongPtrW(list_window, GWLP_USERDATA, 0);
    // The joined worker may have queued its completion; nobody else will free it.
    discard_pending_results(list_window);
    DestroyWindow(list_window);
    free_viewer(v);
}

}  // namespace qln_ui
