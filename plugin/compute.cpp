#include "plugin/compute.h"

#include <memory>
#include <system_error>

#include "plugin/test_seams.h"
#include "services/verdicts.h"

namespace qln_ui {

namespace {

struct WorkerTask {
    qln::HashRequest request;
    HWND viewer_window = nullptr;
    int32_t generation = 0;
    qln::CancelFlag cancel_flag;
};

void worker_main(WorkerTask task) {
    auto* result = new WorkerResult();
    const uint64_t started = tick_ms();
    const HWND window = task.viewer_window;
    const WPARAM generation = static_cast<WPARAM>(static_cast<intptr_t>(task.generation));
    auto progress = [window, generation](uint64_t done, uint64_t size) {
        uint64_t thousandths = size == 0 ? 1000 : done * 1000 / size;
        PostMessageW(window, WM_HASH_PROGRESS, generation, static_cast<LPARAM>(thousandths));
    };
    qln::HashOutcome outcome = qln::compute_file_hashes(task.request, progress, task.cancel_flag);
    result->ok = outcome.ok;
    result->cancelled = !outcome.ok && outcome.error_text.empty();
    result->error_text = std::move(outcome.error_text);
    result->entries = std::move(outcome.entries);
    result->elapsed_ms = tick_ms() - started;
    if (!PostMessageW(window, WM_HASH_DONE, generation, reinterpret_cast<LPARAM>(result))) delete result;
}

}  // namespace

uint64_t tick_ms() { return GetTickCount64(); }

ComputationPlan plan_computation(const qln::Settings& settings, const std::u16string& path) {
    ComputationPlan plan;
    qln::HashRequest& request = plan.request;
    request.path = path;
    request.algorithms = qln::enabled_algorithms(settings);
    request.hmac_enabled = settings.hmac_enabled && !settings.hmac_key.empty();
    request.hmac_key = qln::utf16_to_utf8(settings.hmac_key);

    if (settings.auto_check_file) plan.checksum_entries = qln::find_checksum_entries(path);
    for (const qln::AlgorithmInfo* added : qln::add_entry_algorithms(request.algorithms, plan.checksum_entries))
        plan.verify_only_ids.insert(added->id);

    plan.rows = qln::result_names(request);
    return plan;
}

bool start_worker(Viewer& v, qln::HashRequest request) {
    v.cancel_flag = std::make_shared<std::atomic<bool>>(false);
    WorkerTask task{std::move(request), v.hwnd, v.generation, v.cancel_flag};
    try {
        if (seams::fail_worker_start())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        v.worker = std::thread(worker_main, std::move(task));
    } catch (const std::system_error&) {
        v.cancel_flag.reset();
        return false;
    }
    return true;
}

void stop_compute(Viewer& v) {
    if (v.cancel_flag) v.cancel_flag->exchange(true);
    if (v.worker.joinable()) v.worker.join();
    v.running = false;
}

void discard_pending_results(HWND window) {
    MSG msg;
    while (PeekMessageW(&msg, window, WM_HASH_PROGRESS, WM_HASH_DONE, PM_REMOVE)) {
        if (msg.message == WM_HASH_DONE) delete reinterpret_cast<WorkerResult*>(msg.lParam);
    }
}

}  // namespace qln_ui
