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
    qln::HashOutcome outcome =
        qln::compute_file_hashes(task.request, progress, task.cancel_flag, seams::file_opener(task.cancel_flag));
    result->ok = outcome.ok;
    result->cancelled = !outcome.ok && outcome.error_text.empty();
    result->error_text = std::move(outcome.error_text);
    result->entries = std::move(outcome.entries);
    result->elapsed_ms = tick_ms() - started;
    if (!PostMessageW(window, WM_HASH_DONE, generation, reinterpret_cast<LPARAM>(result))) delete result;
}

// News is posted at most this often, so that the window takes verdicts in batches.
constexpr uint64_t kNewsEveryMs = 100;

struct ListTask {
    std::u16string list_path;
    HWND viewer_window = nullptr;
    int32_t generation = 0;
    qln::CancelFlag cancel_flag;
    std::shared_ptr<ListShared> shared;
};

// Posts news unless a message is on its way; `now` posts whatever the time since the last one.
// Called with the record's lock held.
void post_news(const ListTask& task, bool now) {
    ListShared& shared = *task.shared;
    if (shared.posted) return;
    const uint64_t tick = tick_ms();
    if (!now && tick - shared.last_post < kNewsEveryMs) return;
    shared.posted = PostMessageW(task.viewer_window, WM_LIST_NEWS,
                                 static_cast<WPARAM>(static_cast<intptr_t>(task.generation)), 0) != FALSE;
    shared.last_post = tick;
}

void list_worker_main(ListTask task) {
    const uint64_t started = tick_ms();
    ListShared& shared = *task.shared;
    // The list is read twice: once for where its rows are, which the window keeps, and once more
    // as its files are checked, so that no more than a window of whole rows is held at once.
    qln::ListIndex index = qln::index_checksum_list(task.list_path, nullptr, task.cancel_flag);
    const size_t rows = index.rows.size();
    const uint64_t bytes = index.listed_bytes;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.read = true;
        shared.index = std::move(index);
        shared.progress.files_total = rows;
        shared.progress.bytes_total = bytes;
        post_news(task, true);
    }
    qln::IndexedCheck options;
    options.opener = seams::file_opener(task.cancel_flag);
    options.cancel = task.cancel_flag;
    options.progress = [&](const qln::ListCheckProgress& p) {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.progress = p;
        post_news(task, false);
    };
    options.judged = [&](size_t index, qln::ListedVerdict verdict) {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.verdicts.emplace_back(index, std::move(verdict));
        post_news(task, false);
    };
    if (!task.cancel_flag->load()) qln::check_indexed_list(task.list_path, rows, bytes, options);
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.finished = true;
    shared.elapsed_ms = tick_ms() - started;
    shared.posted = false;  // the end always gets its message
    post_news(task, true);
}

// Starts `body` on the viewer's worker thread; false (and no cancel flag) when no thread starts.
template <typename Body>
bool start_thread(Viewer& v, Body body) {
    try {
        if (seams::fail_worker_start())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        v.worker = std::thread(std::move(body));
    } catch (const std::system_error&) {
        v.cancel_flag.reset();
        return false;
    }
    return true;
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
    return start_thread(v, [task = std::move(task)]() mutable { worker_main(std::move(task)); });
}

bool start_list_worker(Viewer& v) {
    v.cancel_flag = std::make_shared<std::atomic<bool>>(false);
    v.check.shared = std::make_shared<ListShared>();
    ListTask task{v.file_path, v.hwnd, v.generation, v.cancel_flag, v.check.shared};
    return start_thread(v, [task = std::move(task)]() mutable { list_worker_main(std::move(task)); });
}

void stop_compute(Viewer& v) {
    if (v.cancel_flag) v.cancel_flag->exchange(true);
    if (v.worker.joinable()) v.worker.join();
    v.running = false;
}

void discard_pending_results(HWND window) {
    MSG msg;
    while (PeekMessageW(&msg, window, WM_HASH_PROGRESS, WM_LIST_NEWS, PM_REMOVE)) {
        if (msg.message == WM_HASH_DONE) delete reinterpret_cast<WorkerResult*>(msg.lParam);
    }
}

}  // namespace qln_ui
