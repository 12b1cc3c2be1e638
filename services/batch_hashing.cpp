#include "services/batch_hashing.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/read_buffer.h"

namespace qln {
namespace {

constexpr size_t kWorkerBuffer = 131072;  // bytes each worker reads at a time
constexpr unsigned kMaxWorkers = 16;      // small files are bound by system calls, not processors
constexpr size_t kJobsPerWorker = 64;     // requests prepared ahead of delivery, per worker
constexpr size_t kMaxWindow = 256;        // and at most this many in all, whatever the workers

// The one-file-at-a-time way, on the calling thread: for a single file, and when no worker can start.
void hash_in_turn(size_t from, size_t count, const std::function<std::optional<HashRequest>(size_t index)>& request,
                  const std::function<void(size_t index, HashOutcome* outcome)>& deliver, const BatchOptions& options) {
    for (size_t i = from; i < count; ++i) {
        std::optional<HashRequest> r = request(i);
        if (!r) {
            deliver(i, nullptr);
            continue;
        }
        HashOutcome outcome;
        if (!options.cancel || !options.cancel->load()) {
            ProgressCallback progress;
            if (options.progress)
                progress = [&options, i](uint64_t done, uint64_t size) { options.progress(i, done, size); };
            outcome = compute_file_hashes(*r, progress, options.cancel, options.opener, options.starter);
        }
        deliver(i, &outcome);
    }
}

// The items between request and delivery, in a ring of `window` slots; item i lives in slot
// i % window. The mutex guards every field of every slot and the queue.
struct Batch {
    enum class State { empty, queued, running, done, no_hashing, too_large };
    struct Slot {
        State state = State::empty;
        std::optional<HashRequest> request;
        HashOutcome outcome;
    };
    explicit Batch(size_t window) : slots(window) {}
    Slot& slot(size_t index) { return slots[index % slots.size()]; }

    std::mutex mutex;
    std::condition_variable work;  // a job was queued, or the batch ends
    std::condition_variable done;  // a job finished
    std::vector<Slot> slots;
    std::deque<size_t> queue;   // requested items waiting for a worker, in order
    size_t awaited = SIZE_MAX;  // the item the calling thread sleeps on, if it does
    bool paused = false;        // a large file is being hashed: no new item starts
    bool ending = false;
};

// Runs the first queued item; called with the lock held, which it releases while hashing.
void run_next(Batch& batch, const BatchOptions& options, uint8_t* buffer, std::unique_lock<std::mutex>& lock) {
    const size_t index = batch.queue.front();
    batch.queue.pop_front();
    Batch::Slot& slot = batch.slot(index);
    slot.state = Batch::State::running;
    // Nobody else touches the request until the state says done.
    const HashRequest& request = *slot.request;
    lock.unlock();
    HashOutcome outcome;
    bool too_large = false;
    if (!options.cancel || !options.cancel->load()) {
        ProgressCallback progress;
        if (options.progress)
            progress = [&options, index](uint64_t done, uint64_t size) { options.progress(index, done, size); };
        outcome = hash_file_on_this_thread(request, buffer, kWorkerBuffer, progress, options.cancel, options.opener,
                                           options.alone_from, too_large);
    }
    lock.lock();
    slot.outcome = std::move(outcome);
    slot.state = too_large ? Batch::State::too_large : Batch::State::done;
}

void work(Batch& batch, const BatchOptions& options) {
    const ReadBuffer buffer(kWorkerBuffer);
    std::unique_lock<std::mutex> lock(batch.mutex);
    for (;;) {
        batch.work.wait(lock, [&] { return batch.ending || (!batch.paused && !batch.queue.empty()); });
        if (batch.ending) return;
        const size_t index = batch.queue.front();
        run_next(batch, options, buffer.data(), lock);
        if (index == batch.awaited) batch.done.notify_one();
    }
}

// One batch from start to end, on the calling thread: it asks for requests ahead, hands them to the
// workers, delivers outcomes in order and hashes large files itself.
class BatchRun {
public:
    using Request = std::function<std::optional<HashRequest>(size_t index)>;
    using Deliver = std::function<void(size_t index, HashOutcome* outcome)>;

    BatchRun(size_t count, const Request& request, const Deliver& deliver, const BatchOptions& options, size_t workers)
        : count_(count), request_(request), deliver_(deliver), options_(options),
          batch_(std::clamp<size_t>(workers * kJobsPerWorker, 2, kMaxWindow)), workers_(options.starter) {
        workers_.start(workers, [this] { work(batch_, options_); });
    }
    // Ends the workers on the way out, also when request or deliver throws.
    ~BatchRun() {
        {
            std::lock_guard<std::mutex> lock(batch_.mutex);
            batch_.ending = true;
            batch_.queue.clear();
        }
        batch_.work.notify_all();
        workers_.join();
    }

    bool has_workers() const { return workers_.size() != 0; }

    void run() {
        for (size_t delivered = 0; delivered < count_; ++delivered) {
            // Top the window up once it is half empty, so that the workers find the next items at
            // hand and are woken once for many.
            if (requested_ < count_ && requested_ - delivered <= batch_.slots.size() / 2) refill(delivered);
            Batch::Slot& slot = batch_.slot(delivered);
            HashOutcome outcome;
            const Batch::State state = take(delivered, outcome);
            if (state == Batch::State::no_hashing) {
                slot.request.reset();
                deliver_(delivered, nullptr);
                continue;
            }
            if (state == Batch::State::too_large && (!options_.cancel || !options_.cancel->load()))
                outcome = hash_alone(delivered, *slot.request);
            slot.request.reset();
            deliver_(delivered, &outcome);
        }
    }

private:
    void refill(size_t delivered) {
        bool queued = false;
        for (; requested_ < count_ && requested_ - delivered < batch_.slots.size(); ++requested_) {
            std::optional<HashRequest> r = request_(requested_);
            std::lock_guard<std::mutex> lock(batch_.mutex);
            Batch::Slot& slot = batch_.slot(requested_);
            slot.request = std::move(r);
            slot.state = slot.request ? Batch::State::queued : Batch::State::no_hashing;
            if (slot.request) batch_.queue.push_back(requested_);
            // The first of a refill goes out at once: the workers may be idle.
            if (slot.request && !queued) batch_.work.notify_all();
            queued = queued || slot.request.has_value();
        }
    }

    // Waits for item `index` to be done, and takes its outcome.
    Batch::State take(size_t index, HashOutcome& outcome) {
        Batch::Slot& slot = batch_.slot(index);
        std::unique_lock<std::mutex> lock(batch_.mutex);
        auto ready = [&] {
            return slot.state == Batch::State::done || slot.state == Batch::State::no_hashing ||
                   slot.state == Batch::State::too_large;
        };
        // Rather than sleep until a worker is done (and be woken, which costs more than
        // hashing a small file), the calling thread takes on queued items itself.
        while (!ready() && !batch_.queue.empty()) {
            if (!own_buffer_) own_buffer_ = ReadBuffer(kWorkerBuffer);
            run_next(batch_, options_, own_buffer_.data(), lock);
        }
        batch_.awaited = index;
        batch_.done.wait(lock, ready);
        batch_.awaited = SIZE_MAX;
        const Batch::State state = slot.state;
        outcome = std::move(slot.outcome);
        slot.outcome = {};
        slot.state = Batch::State::empty;
        return state;
    }

    // A large file: the workers finish what they have started and then wait, as the processors are
    // this file's.
    HashOutcome hash_alone(size_t index, const HashRequest& request) {
        if (options_.before_long_file) options_.before_long_file();
        {
            std::lock_guard<std::mutex> lock(batch_.mutex);
            batch_.paused = true;
        }
        ProgressCallback progress;
        if (options_.progress)
            progress = [this, index](uint64_t done, uint64_t size) { options_.progress(index, done, size); };
        HashOutcome outcome =
            compute_file_hashes(request, progress, options_.cancel, options_.opener, options_.starter);
        {
            std::lock_guard<std::mutex> lock(batch_.mutex);
            batch_.paused = false;
        }
        batch_.work.notify_all();
        return outcome;
    }

    const size_t count_;
    const Request& request_;
    const Deliver& deliver_;
    const BatchOptions& options_;
    Batch batch_;
    HelperThreads workers_;
    ReadBuffer own_buffer_;
    size_t requested_ = 0;
};

}  // namespace

void hash_batch(size_t count, const std::function<std::optional<HashRequest>(size_t index)>& request,
                const std::function<void(size_t index, HashOutcome* outcome)>& deliver, const BatchOptions& options) {
    if (count <= 1) return hash_in_turn(0, count, request, deliver, options);
    const size_t workers =
        options.threads != 0 ? options.threads : std::clamp(processor_count(options.starter), 1u, kMaxWorkers);
    BatchRun run(count, request, deliver, options, workers);
    if (!run.has_workers()) return hash_in_turn(0, count, request, deliver, options);
    run.run();
}

}  // namespace qln
