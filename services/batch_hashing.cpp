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

}  // namespace

void hash_batch(size_t count, const std::function<std::optional<HashRequest>(size_t index)>& request,
                const std::function<void(size_t index, HashOutcome* outcome)>& deliver, const BatchOptions& options) {
    unsigned workers = options.threads;
    if (workers == 0) {
        static const unsigned processors = std::thread::hardware_concurrency();
        const unsigned known = options.starter.processors != 0 ? options.starter.processors : processors;
        workers = std::clamp(known, 1u, kMaxWorkers);
    }
    if (count <= 1) return hash_in_turn(0, count, request, deliver, options);

    Batch batch(std::clamp<size_t>(workers * kJobsPerWorker, 2, kMaxWindow));
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (unsigned t = 0; t < workers; ++t) {
        auto body = [&batch, &options] { work(batch, options); };
        try {
            threads.push_back(options.starter.start ? options.starter.start(body) : std::thread(body));
        } catch (const std::exception&) {
            break;  // the ones started share the work
        }
    }
    if (threads.empty()) return hash_in_turn(0, count, request, deliver, options);

    // Ends the workers on the way out, also when request or deliver throws.
    struct Ending {
        Batch& batch;
        std::vector<std::thread>& threads;
        ~Ending() {
            {
                std::lock_guard<std::mutex> lock(batch.mutex);
                batch.ending = true;
                batch.queue.clear();
            }
            batch.work.notify_all();
            for (std::thread& t : threads) t.join();
        }
    } ending{batch, threads};

    ReadBuffer own_buffer;
    size_t requested = 0;
    for (size_t delivered = 0; delivered < count; ++delivered) {
        // Top the window up once it is half empty, so that the workers find the next items at
        // hand and are woken once for many.
        if (requested < count && requested - delivered <= batch.slots.size() / 2) {
            bool queued = false;
            for (; requested < count && requested - delivered < batch.slots.size(); ++requested) {
                std::optional<HashRequest> r = request(requested);
                std::lock_guard<std::mutex> lock(batch.mutex);
                Batch::Slot& slot = batch.slot(requested);
                slot.request = std::move(r);
                slot.state = slot.request ? Batch::State::queued : Batch::State::no_hashing;
                if (slot.request) batch.queue.push_back(requested);
                // The first of a refill goes out at once: the workers may be idle.
                if (slot.request && !queued) batch.work.notify_all();
                queued = queued || slot.request.has_value();
            }
        }
        Batch::Slot& slot = batch.slot(delivered);
        Batch::State state;
        HashOutcome outcome;
        {
            std::unique_lock<std::mutex> lock(batch.mutex);
            auto ready = [&] {
                return slot.state == Batch::State::done || slot.state == Batch::State::no_hashing ||
                       slot.state == Batch::State::too_large;
            };
            // Rather than sleep until a worker is done (and be woken, which costs more than
            // hashing a small file), the calling thread takes on queued items itself.
            while (!ready() && !batch.queue.empty()) {
                if (!own_buffer) own_buffer = ReadBuffer(kWorkerBuffer);
                run_next(batch, options, own_buffer.data(), lock);
            }
            batch.awaited = delivered;
            batch.done.wait(lock, ready);
            batch.awaited = SIZE_MAX;
            state = slot.state;
            outcome = std::move(slot.outcome);
            slot.outcome = {};
            slot.state = Batch::State::empty;
        }
        if (state == Batch::State::no_hashing) {
            slot.request.reset();
            deliver(delivered, nullptr);
            continue;
        }
        if (state == Batch::State::too_large && (!options.cancel || !options.cancel->load())) {
            // The workers finish what they have started and then wait: the processors are this file's.
            if (options.before_long_file) options.before_long_file();
            {
                std::lock_guard<std::mutex> lock(batch.mutex);
                batch.paused = true;
            }
            ProgressCallback progress;
            if (options.progress)
                progress = [&options, delivered](uint64_t done, uint64_t size) {
                    options.progress(delivered, done, size);
                };
            outcome = compute_file_hashes(*slot.request, progress, options.cancel, options.opener, options.starter);
            {
                std::lock_guard<std::mutex> lock(batch.mutex);
                batch.paused = false;
            }
            batch.work.notify_all();
        }
        slot.request.reset();
        deliver(delivered, &outcome);
    }
}

}  // namespace qln
