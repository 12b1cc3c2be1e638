// The background computation: what to compute for a file, the one worker thread that runs the file
// hashing run, and the two messages it posts back. The worker never touches a window or the Viewer;
// showing progress and results is the viewer window's business.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plugin/viewer.h"
#include "services/checksum_files.h"
#include "services/file_hashing.h"
#include "services/list_check.h"
#include "services/settings.h"

namespace qln_ui {

// Posted by the worker. Both carry the computation's generation (sign-extended) as first parameter.
// Progress: thousandths of the file as second parameter.
inline constexpr UINT WM_HASH_PROGRESS = WM_APP + 1;
// Completion: a heap-allocated WorkerResult as second parameter; the receiver frees it.
inline constexpr UINT WM_HASH_DONE = WM_APP + 2;

// Posted by a list check's worker when its shared record has news: the list read, verdicts,
// progress, the end. Generation as first parameter, no payload: the news wait in the record.
inline constexpr UINT WM_LIST_NEWS = WM_APP + 3;

// What a list check's worker hands the viewer window; the mutex guards every field.
struct ListShared {
    std::mutex mutex;
    bool read = false;     // the list has been read: `index` holds where its rows are
    qln::ListIndex index;  // the rows (until the window takes them), what was not usable, why the
                           // list could not be read
    std::vector<std::pair<size_t, qln::ListedVerdict>> verdicts;  // judged since the window took them
    qln::ListCheckProgress progress;
    bool finished = false;  // the worker has ended its work
    uint64_t elapsed_ms = 0;
    bool posted = false;     // a message is on its way; the next news rides with it
    uint64_t last_post = 0;  // tick of the last message
};

// What the worker hands back with WM_HASH_DONE.
struct WorkerResult {
    bool ok = false;
    bool cancelled = false;  // not ok, and no error text
    std::u16string error_text;
    std::vector<qln::HashEntry> entries;
    uint64_t elapsed_ms = 0;
};

// What a start decides on the user-interface thread, before any hashing.
struct ComputationPlan {
    qln::HashRequest request;
    std::vector<qln::ResultName> rows;                 // one per result, in the run's result order
    std::vector<qln::ChecksumEntry> checksum_entries;  // found beside the file (when the settings ask)
    std::set<std::string> verify_only_ids;             // computed only because a checksum entry needs them
};

// The enabled algorithms, plus those the checksum entries beside `path` need, plus the HMAC rows.
// Reads the checksum files beside the file (a bounded search); never hashes.
ComputationPlan plan_computation(const qln::Settings& settings, const std::u16string& path);

// Starts the worker thread for `request`, posting to v.hwnd with v.generation, and gives it a new
// cancel flag shared with v.cancel_flag. False when no thread could be started: then nothing runs,
// no message will come and v.cancel_flag is empty.
bool start_worker(Viewer& v, qln::HashRequest request);

// Starts the worker that reads the list `v.file_path` and checks the files it names, sharing
// `v.check.shared` (made anew) with it. False when no thread could be started.
bool start_list_worker(Viewer& v);

// Sets the cancel flag, waits until the worker has ended and clears `running`.
void stop_compute(Viewer& v);

// Frees the payloads of completions still queued for a window whose Viewer is gone.
void discard_pending_results(HWND window);

// The system's millisecond tick count, as the progress and done lines measure time.
uint64_t tick_ms();

}  // namespace qln_ui
