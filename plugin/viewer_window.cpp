#include "plugin/viewer_window.h"

#include <commctrl.h>

#include <cwchar>
#include <memory>

#include "plugin/actions.h"
#include "plugin/compute.h"
#include "plugin/settings_dialog.h"
#include "plugin/ui_util.h"
#include "plugin/viewer_controls.h"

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

// Stops a running computation, plans the next one from the reloaded settings, shows its rows and
// hands it to a new worker.
void start_compute(Viewer& v) {
    stop_compute(v);
    qln::load_settings(v.settings);
    ++v.generation;
    v.has_results = false;
    v.results.clear();

    ComputationPlan plan = plan_computation(v.settings, v.file_path);
    v.checksum_entries = std::move(plan.checksum_entries);
    v.verify_only_ids = std::move(plan.verify_only_ids);
    v.rows = std::move(plan.rows);

    if (plan.request.algorithms.empty()) {
        v.running = false;
        fill_list(v);
        layout_controls(v);
        update_verification(v);
        update_buttons(v);
        set_status(v, L"No algorithm is enabled - open Settings and tick at least one.");
        return;
    }

    v.running = true;
    v.start_tick = tick_ms();
    fill_list(v);
    layout_controls(v);
    update_verification(v);
    SendMessageW(v.progress, PBM_SETPOS, 0, 0);
    set_status(v, L"Calculating...");
    update_buttons(v);

    if (!start_worker(v, std::move(plan.request))) {
        // No thread means no completion message will ever come: go back to idle at once.
        v.running = false;
        SendMessageW(v.progress, PBM_SETPOS, 0, 0);
        set_status(v, L"Error: the calculation could not be started (no thread available).");
        fill_list(v);
        update_buttons(v);
    }
}

void on_hash_progress(Viewer& v, int32_t generation, uint64_t thousandths) {
    if (generation != v.generation || !v.running) return;
    SendMessageW(v.progress, PBM_SETPOS, static_cast<WPARAM>(thousandths), 0);
    uint64_t done = thousandths * v.file_size / 1000;
    uint64_t ms = tick_ms() - v.start_tick;
    std::string line = "Calculating... " + std::to_string(thousandths / 10) + "%   " + format_size(done) + " of " +
                       format_size(v.file_size) + "   " + format_speed(done, ms);
    set_status(v, utf8_to_wide(line));
}

// Takes ownership of `result`; a completion of a stopped computation, or for a window whose Viewer
// is gone, is only freed.
void on_hash_done(Viewer* v, int32_t generation, WorkerResult* result) {
    std::unique_ptr<WorkerResult> owned(result);
    if (v == nullptr || generation != v->generation) return;
    if (v->worker.joinable()) v->worker.join();
    v->running = false;
    if (owned->cancelled) {
        set_status(*v, L"Cancelled.");
        SendMessageW(v->progress, PBM_SETPOS, 0, 0);
    } else if (!owned->ok) {
        set_status(*v, L"Error: " + to_wide(owned->error_text));
    } else {
        v->results = std::move(owned->entries);
        v->has_results = true;
        SendMessageW(v->progress, PBM_SETPOS, 1000, 0);
        std::string line = "Done in " + std::to_string(owned->elapsed_ms) + " ms (" +
                           format_speed(v->file_size, owned->elapsed_ms) + ")";
        set_status(*v, utf8_to_wide(line));
        fill_list(*v);
        update_verification(*v);
    }
    update_buttons(*v);
}

void open_settings(Viewer& v) {
    if (!run_settings_dialog(v.hwnd)) return;
    qln::load_settings(v.settings);
    apply_hash_font(v);
    layout_controls(v);
    start_compute(v);
}

// A right click on the list: the row under the pointer joins the selection, then the menu.
void context_menu(Viewer& v) {
    POINT screen{};
    GetCursorPos(&screen);
    POINT client = screen;
    ScreenToClient(v.list, &client);
    LVHITTESTINFO hit{};
    hit.pt = client;
    int index = static_cast<int>(SendMessageW(v.list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (index >= 0) {
        LVITEMW item{};
        item.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
        item.state = LVIS_FOCUSED | LVIS_SELECTED;
        SendMessageW(v.list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    const MenuChoice choice = show_context_menu(v, screen);
    switch (choice.command) {
    case MenuCommand::kCopyHash: copy_selected(v, true); break;
    case MenuCommand::kCopyNamed: copy_selected(v, false); break;
    case MenuCommand::kCopyAll: copy_all(v); break;
    case MenuCommand::kDisable:
        if (disable_algorithm(v, choice.row)) start_compute(v);
        break;
    default: break;
    }
}

LRESULT list_notify(Viewer& v, NMHDR* header) {
    switch (header->code) {
    case NM_CUSTOMDRAW:
        return draw_list_item(v, *reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    case NM_DBLCLK:
        copy_selected(v, true);
        return 0;
    case NM_RCLICK:
        context_menu(v);
        return 0;
    default:
        return 0;
    }
}

LRESULT CALLBACK viewer_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Viewer* v = reinterpret_cast<Viewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_SIZE:
        if (v && v->list) layout_controls(*v);
        return 0;
    case WM_SETFOCUS:
        if (v && v->list) SetFocus(v->list);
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
        }
        return 0;
    case WM_COMMAND:
        if (!v) break;
        switch (LOWORD(wparam)) {
        case kIdCompareEdit:
            if (HIWORD(wparam) == EN_CHANGE) update_verification(*v);
            return 0;
        case kIdCopyAll:
            copy_all(*v);
            return 0;
        case kIdExport:
            if (v->has_results) export_hashes(*v);
            return 0;
        case kIdSettings:
            open_settings(*v);
            return 0;
        case kIdRecalc:
            if (v->running) {
                if (v->cancel_flag) v->cancel_flag->exchange(true);
            } else {
                start_compute(*v);
            }
            return 0;
        default:
            break;
        }
        break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        if (!v) break;
        return colour_request(*v, message, reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_DPICHANGED:
        if (v) {
            v->dpi = HIWORD(wparam);
            apply_hash_font(*v);
            layout_controls(*v);
        }
        return 0;
    case WM_HASH_PROGRESS:
        if (v) on_hash_progress(*v, static_cast<int32_t>(wparam), static_cast<uint64_t>(lparam));
        return 0;
    case WM_HASH_DONE:
        on_hash_done(v, static_cast<int32_t>(wparam), reinterpret_cast<WorkerResult*>(lparam));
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
    default:
        break;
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
    HWND window = CreateWindowExW(0, kViewerClass, L"Quillon", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                  0, 0, client.right - client.left, client.bottom - client.top, parent, nullptr,
                                  g_module, nullptr);
    if (window == nullptr) return nullptr;
    Viewer& v = *viewer.release();
    v.hwnd = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&v));

    create_controls(v);
    update_file_line(v);
    layout_controls(v);
    update_verification(v);
    update_buttons(v);
    if (v.settings.auto_compute) {
        start_compute(v);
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
    v->dark = (show_flags & kShowDarkMode) != 0;
    // Emptying the box refreshes the verdict lines through its change notification.
    SetWindowTextW(v->compare_edit, L"");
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
