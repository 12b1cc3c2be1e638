// The one way both front ends hash a file: one pass, 2 MiB chunks, reading overlapped with hashing,
// algorithms spread over threads for large files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "platform/platform.h"
#include "services/run_threads.h"

namespace qln {

struct HashRequest {
    std::u16string path;                           // as the caller has it
    std::vector<const AlgorithmInfo*> algorithms;  // result order; repeats allowed
    std::string hmac_key;                          // UTF-8 bytes of the key text
    bool hmac_enabled = false;                     // also compute HMAC results
};

struct HashEntry {
    std::string id;            // catalogue id, or "hmac:" + id
    std::string display_name;  // display name, or "HMAC-" + display name
    std::vector<uint8_t> digest;
};

// The id and display name of a result.
struct ResultName {
    std::string id;
    std::string display_name;
};

// The results a request gives, in result order: one per algorithm, then, when HMAC is enabled, one
// for each algorithm that has an HMAC, named by hmac_result_name.
std::vector<ResultName> result_names(const HashRequest& request);
// The HMAC result over a catalogue algorithm: "hmac:" + id, "HMAC-" + display name.
ResultName hmac_result_name(const AlgorithmInfo& info);
// The catalogue id a result id stands for: "md5" for both "md5" and "hmac:md5".
std::string_view result_algorithm(std::string_view result_id);
// Whether a result id names an HMAC result.
bool is_hmac_result(std::string_view result_id);

struct HashOutcome {
    bool ok = false;                 // whole file read and every digest computed
    std::u16string error_text;       // why the file could not be opened or read; empty if cancelled
    std::vector<HashEntry> entries;  // one per job, in job order, only when ok
};

inline constexpr size_t kChunkSize = 2097152;             // bytes per read, two buffers per run
inline constexpr uint64_t kThreadingThreshold = 1048576;  // files this large use helper threads

// The error text of a file whose size or time of last modification changed while it was read
// (InputFile::changed, asked after the last read): its bytes may be of no one version of it.
inline constexpr std::u16string_view kChangedWhileRead = u"changed while it was read";

// Hashes one file; never throws for file problems and blocks until the run is over. One tree hash
// alone (BLAKE3) over a large file that can be read at an offset is hashed region by region on
// every processor (services/parallel_reads.h); several algorithms share out the processors, each
// seeing every chunk in turn.
HashOutcome compute_file_hashes(const HashRequest& request, const ProgressCallback& progress = nullptr,
                                const CancelFlag& cancel = nullptr, const FileOpener& opener = nullptr,
                                const ThreadStarter& threads = {});

// Hashes one file on the calling thread alone, reading it through `buffer` (`capacity` bytes, any
// size): no helper threads and no buffers of its own, so that each thread of a pool can run many
// small files one after another with one buffer. When `alone_from` is not 0 and the opened file is
// at least that large, nothing is hashed and `too_large` is set: such a file goes to
// compute_file_hashes, which spreads its algorithms over the processors.
HashOutcome hash_file_on_this_thread(const HashRequest& request, uint8_t* buffer, size_t capacity,
                                     const ProgressCallback& progress, const CancelFlag& cancel,
                                     const FileOpener& opener, uint64_t alone_from, bool& too_large);

}  // namespace qln
