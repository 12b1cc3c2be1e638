// The hashing view: the file's hashes, one row per algorithm, with the compare box and the checksum
// files beside the file above them. Its state is the Viewer's `hashing` record; here it is shown,
// computed and filled with the results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin/viewer.h"

namespace qln_ui {

struct WorkerResult;

// Checksum files shown one per line; more are summed up on the last line.
inline constexpr size_t kMaxChecksumLines = 3;

// A result's digest in the text form the settings choose (hexadecimal or Base64, upper or lower case).
std::string shown_hash(const Viewer& v, const qln::HashEntry& entry);
// A row's hash in the text form the settings choose; empty without results or when no result
// carries the row's id. This is what the copies take.
std::wstring row_hash_text(const Viewer& v, const qln::ResultName& row);
// The text of a row's "Hash" column: its hash text, or while there is none, "calculating..." during
// a computation and "no result" after one that was cancelled or failed.
std::wstring row_cell_text(const Viewer& v, const qln::ResultName& row);

// Rebuilds the list from the rows and the results.
void fill_list(Viewer& v);
// Sizes the list's two columns to their content and the list's width.
void fit_columns(Viewer& v);
// Shows the checksum files' verdict lines in their control, laying the viewer out again when the
// number of lines changed.
void show_checksum_lines(Viewer& v);

// Before the first computation, when the settings do not compute at once: the enabled algorithms'
// rows without hashes, and how to compute them.
void show_hashing_idle(Viewer& v);
// Stops a running computation, plans the next one from the reloaded settings, shows its rows and
// hands it to a new worker.
void start_hashing(Viewer& v);
// The worker's progress, in thousandths of the file, of computation `generation`.
void on_hash_progress(Viewer& v, int32_t generation, uint64_t thousandths);
// Takes ownership of `result`; a completion of a stopped computation, or for a window whose Viewer
// is gone, is only freed.
void on_hash_done(Viewer* v, int32_t generation, WorkerResult* result);

}  // namespace qln_ui
