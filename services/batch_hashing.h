// Hashing many files in one run: each file is one job; outcomes come back in the callers' order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "services/file_hashing.h"

namespace qln {

inline constexpr uint64_t kAloneFrom = 8 * kChunkSize;

struct BatchOptions {
    FileOpener opener;  // stands in for the file system in tests; null: the real one
    // Progress of item `index`; may be called from any thread, never after its outcome was delivered.
    std::function<void(size_t index, uint64_t done, uint64_t size)> progress;
    CancelFlag cancel;     // when set, items not yet started are delivered as cancelled
    unsigned threads = 0;  // worker threads; 0: as many as the processors
    // Files at least this large are hashed one at a time on the calling thread, their algorithms
    // spread over the processors (compute_file_hashes); smaller ones are one job for one worker.
    uint64_t alone_from = kAloneFrom;
    ThreadStarter starter;  // how workers start; when none can, the calling thread hashes every file
    // Called on the calling thread just before it hashes a large file itself, which may take a while:
    // the moment for a caller holding output back to let it out.
    std::function<void()> before_long_file;
    // Called on the calling thread before it may wait long for another reason: before it hashes the
    // next item in order itself, when no worker has taken it (a pipe or a device may never end), and
    // once it has waited a moment for a worker's item. The outcomes delivered so far are never held
    // up by a later item: the calling thread takes on no item but the one it awaits.
    std::function<void()> before_wait;
};

// Hashes items 0..count-1. `request(i)` is asked on the calling thread, in order, at most once per
// item and possibly ahead of delivery; nullopt means the item needs no hashing. `deliver(i, outcome)`
// is called on the calling thread in order 0..count-1, exactly once per item; `outcome` is null for
// an item that needed no hashing. Memory stays bounded whatever `count` is.
void hash_batch(size_t count, const std::function<std::optional<HashRequest>(size_t index)>& request,
                const std::function<void(size_t index, HashOutcome* outcome)>& deliver,
                const BatchOptions& options = {});

}  // namespace qln
