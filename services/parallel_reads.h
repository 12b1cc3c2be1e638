// Reading one large file on several threads at once, so that no single reading thread bounds a
// run: each thread reads at offsets of its own (OffsetReader), in pieces that stay in the cache.
//
// By regions: one tree hash (BLAKE3) on every processor. Each thread reads regions of its own and
// hashes each as a part of the tree; the parts are joined in file order. Memory stays bounded
// whatever the file's size: one piece (kRegionPiece, 256 KiB) per thread, plus the state of at most
// kRegionsInFlight regions per thread that are hashed but not yet joined (about 2 KiB each): under
// 4.5 MiB with 16 threads.
//
// Read ahead: one algorithm whose every byte depends on the bytes before it, hashed on the calling
// thread while a few helpers read the next pieces. Memory: kAheadSlots pieces of kRegionPiece
// bytes per reader (4 MiB with the most readers).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/hasher.h"
#include "platform/platform.h"
#include "services/run_threads.h"

namespace qln {

inline constexpr uint64_t kRegionPiece = 262144;     // bytes per read, well inside a core's cache
inline constexpr uint64_t kLargestRegion = 4194304;  // bytes one thread takes at a time, at most
inline constexpr size_t kRegionsInFlight = 4;        // per thread, hashed ahead of joining
inline constexpr uint64_t kRegionsFrom = 8388608;    // files this large are hashed by regions

// How the reading of a whole file ended.
struct ReadEnd {
    bool cancelled = false;
    bool failed = false;  // a read failed with `error`
    uint32_t error = 0;
    bool changed = false;  // the file ended before the size it had at opening
};

struct Region {
    uint64_t offset;
    uint64_t length;
};

// The regions a message of `size` bytes is cut into for `threads` threads: parts of the tree of
// `unit`-byte units, in order from offset 0, covering all but the message's last unit (which
// ends the message and is hashed with it). Regions of one size, then smaller ones for the rest.
std::vector<Region> plan_regions(uint64_t size, uint64_t unit, size_t threads);

inline constexpr size_t kMostReaders = 4;  // a reading thread copies some 10 GB/s out of the cache
inline constexpr size_t kAheadSlots = 4;   // pieces per reader, read but not yet hashed at most

// Reads all of `file` (opened at `size` bytes) on `readers` helper threads, in file order pieces of
// kRegionPiece bytes given to `hash` on the calling thread. Nothing, with nothing read, when the
// file cannot be read at an offset or not every reader can be started.
std::optional<ReadEnd> read_ahead(InputFile& file, uint64_t size, size_t readers, const ThreadStarter& starter,
                                  ProgressThrottle& progress, const CancelFlag& cancel,
                                  const std::function<void(const uint8_t* data, size_t length)>& hash);

// Hashes all of `file` (opened at `size` bytes) into `hasher`, which must have had no input and
// whose tree() is `tree`, region by region on up to `processor_count(starter)` threads. Nothing,
// with nothing hashed, when the file cannot be read at an offset. When the returned end says
// anything went wrong, `hasher` is of no further use.
std::optional<ReadEnd> hash_by_regions(Hasher& hasher, TreeHashing& tree, InputFile& file, uint64_t size,
                                       const ThreadStarter& starter, ProgressThrottle& progress,
                                       const CancelFlag& cancel);

}  // namespace qln
