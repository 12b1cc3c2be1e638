#include "services/file_hashing.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "core/algorithms/hmac.h"
#include "core/running_state.h"
#include "core/work_share.h"
#include "platform/read_buffer.h"
#include "services/parallel_reads.h"

namespace qln {
namespace {

struct HashJob {
    HasherPtr hasher;
    std::string id;
    std::string display_name;
    const AlgorithmInfo* row;  // the plain result's row; null for an HMAC result
};

constexpr std::string_view kHmacIdPrefix = "hmac:";

// Calls `visit(info, hmac)` for each result of a request, in result order.
template <class Visit>
void for_each_result(const HashRequest& request, Visit visit) {
    for (const AlgorithmInfo* info : request.algorithms) visit(*info, false);
    if (!request.hmac_enabled) return;
    for (const AlgorithmInfo* info : request.algorithms)
        if (hmac_block_size(info->id) != 0) visit(*info, true);
}

// The jobs of a request and which of them are fed. Variants that differ only in their last step
// (Tiger and HAVAL output lengths, SHA-3, Keccak and SHAKE at one rate) need the input hashed once:
// such a job follows the first job it shares its running state with and takes over that state just
// before final().
class Jobs {
public:
    explicit Jobs(const HashRequest& request) {
        for_each_result(request, [&](const AlgorithmInfo& info, bool hmac) {
            if (!hmac) {
                jobs_.push_back({info.factory(), info.id, info.display_name, &info});
                return;
            }
            ResultName name = hmac_result_name(info);
            jobs_.push_back(
                {make_hmac(info, request.hmac_key), std::move(name.id), std::move(name.display_name), nullptr});
        });
        leader_.resize(jobs_.size());
        for (size_t i = 0; i < jobs_.size(); ++i) {
            leader_[i] = i;
            for (size_t j : fed_) {
                if (jobs_[i].row && jobs_[j].row && same_running_state(*jobs_[j].row, *jobs_[i].row)) {
                    leader_[i] = j;
                    break;
                }
            }
            if (leader_[i] == i) fed_.push_back(i);
        }
    }

    size_t size() const { return jobs_.size(); }
    const AlgorithmInfo* row(size_t job) const { return jobs_[job].row; }
    // The jobs the input goes to, in job order.
    const std::vector<size_t>& fed() const { return fed_; }
    Hasher& hasher(size_t job) { return *jobs_[job].hasher; }

    // Hands each follower its leader's running state, then finishes every job into `outcome`, in
    // job order. The jobs are spent.
    void finish(HashOutcome& outcome) {
        for (size_t i = 0; i < jobs_.size(); ++i)
            if (leader_[i] != i) copy_running_state(*jobs_[i].row, *jobs_[leader_[i]].hasher, *jobs_[i].hasher);
        for (HashJob& job : jobs_) outcome.entries.push_back({job.id, job.display_name, job.hasher->final()});
        outcome.ok = true;
    }

private:
    std::vector<HashJob> jobs_;
    std::vector<size_t> leader_;  // the job whose running state each job ends from: itself when fed
    std::vector<size_t> fed_;
};

// The request's file, or nullptr with the reason in `outcome`.
std::unique_ptr<InputFile> open_request_file(const HashRequest& request, const FileOpener& opener,
                                             HashOutcome& outcome) {
    uint32_t error = 0;
    std::unique_ptr<InputFile> file = open_with(opener, request.path, error);
    if (!file) outcome.error_text = system_error_text(error);
    return file;
}

// Fills the buffer from the file; stops at end of file or at the first failed read.
size_t read_chunk(InputFile& file, uint8_t* buffer, ReadEnd& end) {
    size_t offset = 0;
    while (offset < kChunkSize) {
        size_t got = 0;
        if (!file.read(buffer + offset, kChunkSize - offset, got, end.error)) {
            end.failed = true;
            break;
        }
        if (got == 0) break;
        offset += got;
    }
    return offset;
}

// Whether a job is a plain result whose kernel outruns reading a cached file (the catalogue says).
bool outruns_reading(const AlgorithmInfo* row) { return row != nullptr && row->run.outruns_reading; }

// Whether a job is a plain result whose kernel outruns one thread reading a cached file (the
// catalogue says): alone over a large file, it is hashed while helpers read ahead (xxh3 1 GiB:
// 0.05 s against 0.14 s on one reading thread, crc32c 0.07 s against 0.15 s, AMD EPYC with 15
// processors); any other algorithm is slower so than with the one reading thread that hands it
// chunks (sha2-256 and md4 by a sixth, adler32 by a third there).
bool outruns_one_reader(const AlgorithmInfo* row) { return row != nullptr && row->run.outruns_one_reader; }

// Bytes per read of a run that hashes on the reading thread: well inside a core's cache.
constexpr size_t kPieceInCache = 262144;

// The two chunk buffers of a run, page-aligned (see ReadBuffer). The last run's pair is kept for the
// next one: over thousands of small files (--verify *.dat), having the system map and unmap 4 MiB for
// each file costs far more than hashing it. Runs at the same time (one per viewer) take fresh buffers.
class ChunkBuffers {
public:
    ChunkBuffers() {
        std::lock_guard<std::mutex> lock(spare_mutex_);
        a_ = std::move(spare_a_);
        b_ = std::move(spare_b_);
        if (!a_) a_ = ReadBuffer(kChunkSize);
        if (!b_) b_ = ReadBuffer(kChunkSize);
    }
    ~ChunkBuffers() {
        std::lock_guard<std::mutex> lock(spare_mutex_);
        if (!spare_a_) {
            spare_a_ = std::move(a_);
            spare_b_ = std::move(b_);
        }
    }
    ChunkBuffers(const ChunkBuffers&) = delete;
    ChunkBuffers& operator=(const ChunkBuffers&) = delete;
    uint8_t* a() const { return a_.data(); }
    uint8_t* b() const { return b_.data(); }

private:
    static inline std::mutex spare_mutex_;
    static inline ReadBuffer spare_a_, spare_b_;
    ReadBuffer a_, b_;
};

// The outcome of a run that read its file as far as `end` tells: every digest when the whole file
// was read and stayed as it was when opened.
void conclude(const ReadEnd& end, InputFile& file, Jobs& jobs, uint64_t size, ProgressThrottle& progress,
              HashOutcome& outcome) {
    if (end.cancelled) return;
    if (end.failed) {
        outcome.error_text = system_error_text(end.error);
        return;
    }
    if (end.changed || file.changed()) {
        outcome.error_text = kChangedWhileRead;
        return;
    }
    progress.finish(size);
    jobs.finish(outcome);
}

// The run of several algorithms over one file: the calling thread reads the chunks, and every job
// sees every chunk whole and in order, each job on one thread at a time, the jobs shared out among
// the threads.
//
// One barrier pass per chunk: passing it means every participant has finished chunk k - 1 and
// chunk k may start. Chunk k lives in slot k % 2 (its buffer, length, claim counter, claim order and
// job times); the calling thread fills slot (k + 1) % 2 while chunk k is hashed, since that slot's
// chunk k - 1 is finished. A helper that finishes a chunk therefore goes straight on to the next one
// when the calling thread has already arrived, instead of waiting for it to be woken to hand the
// next chunk over.
class SharedChunks {
public:
    SharedChunks(Jobs& jobs, size_t threads, const CancelFlag& cancel)
        : jobs_(jobs), threads_(threads), cancel_(cancel), barrier_(threads) {
        // Threads with no job left take pieces of the jobs that can split their work.
        if (threads > 1)
            for (size_t i : jobs.fed()) jobs.hasher(i).share_work(&work_);
        for (Slot& slot : slots_) {
            slot.claim_order = jobs.fed();
            slot.took.assign(jobs.size(), 0);
        }
    }

    ReadEnd run(InputFile& file, uint64_t size, ProgressThrottle& progress, const ThreadStarter& starter) {
        HelperThreads helpers(starter);
        const size_t started = helpers.start(threads_ - 1, [this] { helper(); });
        if (started + 1 < threads_) {
            // The helpers already started wait at the first pass for `threads` participants;
            // they and the calling thread share the work instead.
            threads_ = started + 1;
            barrier_.shrink(threads_);
        }
        ReadEnd end;
        uint8_t* const buffers[2] = {chunk_buffers_.a(), chunk_buffers_.b()};
        size_t length = read_chunk(file, buffers[0], end);
        bool last = length == 0 || end.failed;  // no chunk starts at the next barrier
        slots_[0].data = buffers[0];
        slots_[0].length = length;
        uint64_t total = 0;
        size_t finished_length = 0;  // the chunk that the next barrier completes, 0 when none
        for (size_t chunk = 0;; ++chunk) {
            // The flag goes with the slot: a helper slow to wake may read it only after the calling
            // thread has moved on to fill the other slot.
            slots_[chunk % 2].stop = last;
            barrier_.arrive_and_wait();
            if (finished_length != 0) {
                total += finished_length;
                progress.report(total, size);
            }
            if (last) break;

            Slot& current = slots_[chunk % 2];
            Slot& next = slots_[(chunk + 1) % 2];
            const size_t next_length = read_chunk(file, buffers[(chunk + 1) % 2], end);
            if (next_length > 0 && !end.failed) {
                next.data = buffers[(chunk + 1) % 2];
                next.length = next_length;
                next.next_job.store(0);
                if (threads_ > 1)
                    std::stable_sort(next.claim_order.begin(), next.claim_order.end(),
                                     [&](size_t a, size_t b) { return next.took[a] > next.took[b]; });
            }
            hash_share(current);
            finished_length = current.length;
            if (cancel_ && cancel_->load()) end.cancelled = true;
            last = end.cancelled || next_length == 0 || end.failed;
        }
        return end;
    }

private:
    struct Slot {
        bool stop = false;  // no chunk starts here: the helpers end
        const uint8_t* data = nullptr;
        size_t length = 0;
        std::atomic<size_t> next_job{0};
        std::vector<size_t> claim_order;  // jobs claimed longest first (see hash_share)
        std::vector<int64_t> took;        // nanoseconds per job, written by the thread that ran it
    };

    // Jobs are claimed longest first, by the time each took on the chunk before last, so that a
    // slow algorithm late in the list does not start last and leave the other threads idle at the
    // barrier. Each job still sees every chunk whole and in order; only who takes it changes.
    // A cancel is noticed between jobs, so that closing a viewer waits for one algorithm's share of a
    // chunk rather than for the whole chunk. A job once claimed always runs: when one is left
    // unclaimed, the calling thread saw the flag too and the run ends cancelled.
    void hash_share(Slot& slot) {
        for (;;) {
            if (cancel_ && cancel_->load(std::memory_order_relaxed)) return;
            const size_t k = slot.next_job.fetch_add(1);
            if (k >= slot.claim_order.size()) {
                // Nothing left to claim: help a job that splits its chunk (BLAKE3) instead of waiting.
                work_.help();
                return;
            }
            const size_t i = slot.claim_order[k];
            const auto start = std::chrono::steady_clock::now();
            jobs_.hasher(i).update(slot.data, slot.length);
            slot.took[i] =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        }
    }

    void helper() {
        for (size_t chunk = 0;; ++chunk) {
            barrier_.arrive_and_wait();
            if (slots_[chunk % 2].stop) return;
            hash_share(slots_[chunk % 2]);
        }
    }

    Jobs& jobs_;
    size_t threads_;
    const CancelFlag& cancel_;
    // Left uninitialised: zero-filling 4 MiB costs more than hashing a small file, and only the
    // bytes a read delivers are ever hashed.
    const ChunkBuffers chunk_buffers_;
    Barrier barrier_;
    WorkShare work_;
    Slot slots_[2];
};

// Reads the whole file through `buffer` and hashes it on the calling thread.
ReadEnd hash_in_pieces(InputFile& file, Jobs& jobs, uint64_t size, uint8_t* buffer, size_t capacity,
                       ProgressThrottle& progress, const CancelFlag& cancel) {
    ReadEnd end;
    for (uint64_t total = 0;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            end.cancelled = true;
            return end;
        }
        size_t got = 0;
        if (!file.read(buffer, capacity, got, end.error)) {
            end.failed = true;
            return end;
        }
        if (got == 0) return end;
        for (size_t i : jobs.fed()) jobs.hasher(i).update(buffer, got);
        total += got;
        // A short read that reaches the size the file had when opened is its end: asking once
        // more, to be told 0, costs as much as the rest of a small file's reading.
        if (got < capacity && total == size) return end;
        // A file whose size is not known (a pipe, a device) tells how much was read all the same.
        if (total < size || size == 0) progress.report(total, size);
    }
}

// One tree hash alone over a file large enough to be worth every processor: by regions.
std::optional<ReadEnd> hash_tree_by_regions(InputFile& file, Jobs& jobs, uint64_t size, const ThreadStarter& starter,
                                            ProgressThrottle& progress, const CancelFlag& cancel) {
    if (jobs.fed().size() != 1 || size < kRegionsFrom || processor_count(starter) < 2) return std::nullopt;
    Hasher& hasher = jobs.hasher(jobs.fed().front());
    TreeHashing* tree = hasher.tree();
    if (tree == nullptr) return std::nullopt;
    return hash_by_regions(hasher, *tree, file, size, starter, progress, cancel);
}

// One algorithm over a large file, hashed here while helpers read the next pieces at their offsets:
// no one reading thread bounds it, and each piece is hashed while it is still in the cache.
std::optional<ReadEnd> hash_read_ahead(InputFile& file, Jobs& jobs, uint64_t size, const ThreadStarter& starter,
                                       ProgressThrottle& progress, const CancelFlag& cancel) {
    const unsigned processors = processor_count(starter);
    if (jobs.fed().size() != 1 || !outruns_one_reader(jobs.row(jobs.fed().front())) || size < kThreadingThreshold ||
        processors < 2)
        return std::nullopt;
    Hasher& hasher = jobs.hasher(jobs.fed().front());
    const size_t readers = std::min<size_t>(processors - 1, kMostReaders);
    return read_ahead(file, size, readers, starter, progress, cancel,
                      [&hasher](const uint8_t* data, size_t length) { hasher.update(data, length); });
}

}  // namespace

std::vector<ResultName> result_names(const HashRequest& request) {
    std::vector<ResultName> names;
    for_each_result(request, [&](const AlgorithmInfo& info, bool hmac) {
        names.push_back(hmac ? hmac_result_name(info) : ResultName{info.id, info.display_name});
    });
    return names;
}

ResultName hmac_result_name(const AlgorithmInfo& info) {
    return {std::string(kHmacIdPrefix) + info.id, std::string("HMAC-") + info.display_name};
}

bool is_hmac_result(std::string_view result_id) { return result_id.starts_with(kHmacIdPrefix); }

std::string_view result_algorithm(std::string_view result_id) {
    if (is_hmac_result(result_id)) result_id.remove_prefix(kHmacIdPrefix.size());
    return result_id;
}

HashOutcome compute_file_hashes(const HashRequest& request, const ProgressCallback& progress, const CancelFlag& cancel,
                                const FileOpener& opener, const ThreadStarter& starter) {
    HashOutcome outcome;
    Jobs jobs(request);
    std::unique_ptr<InputFile> file = open_request_file(request, opener, outcome);
    if (!file) return outcome;
    const uint64_t size = file->size();
    ProgressThrottle throttle(progress);
    std::optional<ReadEnd> end = hash_tree_by_regions(*file, jobs, size, starter, throttle, cancel);
    if (!end) end = hash_read_ahead(*file, jobs, size, starter, throttle, cancel);
    if (!end && jobs.fed().size() == 1 && outruns_reading(jobs.row(jobs.fed().front()))) {
        // One algorithm that hashes faster than a cached file is read gains nothing from a reading
        // thread that hands it whole chunks: handing each one over costs more than hashing it, and
        // a 2 MiB chunk has left the processor's cache by the time it is hashed. Where no helper can
        // read ahead, it reads and hashes here, in pieces that stay in the cache.
        const ChunkBuffers chunk_buffers;
        end = hash_in_pieces(*file, jobs, size, chunk_buffers.a(), kPieceInCache, throttle, cancel);
    }
    if (!end) {
        // One participant more than there are jobs, when the processors allow: the calling thread
        // reads the next chunk while the jobs are hashed, so with few jobs the read is not added to
        // the hashing time (with one job, reading and hashing then overlap completely).
        size_t threads = std::min<size_t>(processor_count(starter), jobs.fed().size() + 1);
        if (size < kThreadingThreshold) threads = 1;
        SharedChunks run(jobs, threads, cancel);
        end = run.run(*file, size, throttle, starter);
    }
    conclude(*end, *file, jobs, size, throttle, outcome);
    return outcome;
}

HashOutcome hash_file_on_this_thread(const HashRequest& request, uint8_t* buffer, size_t capacity,
                                     const ProgressCallback& progress, const CancelFlag& cancel,
                                     const FileOpener& opener, uint64_t alone_from, bool& too_large) {
    too_large = false;
    HashOutcome outcome;
    std::unique_ptr<InputFile> file = open_request_file(request, opener, outcome);
    if (!file) return outcome;
    const uint64_t size = file->size();
    if (alone_from != 0 && size >= alone_from) {
        too_large = true;
        return outcome;
    }
    Jobs jobs(request);
    ProgressThrottle throttle(progress);
    const ReadEnd end = hash_in_pieces(*file, jobs, size, buffer, capacity, throttle, cancel);
    conclude(end, *file, jobs, size, throttle, outcome);
    return outcome;
}

}  // namespace qln
