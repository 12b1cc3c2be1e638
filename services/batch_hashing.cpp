#include "services/batch_hashing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/read_buffer.h"

namespace qln {
namespace {

constexpr size_t kWorkerBuffer = 131072;  // bytes each worker reads at a time
constexpr unsigned kMaxWorkers = 16;      // small files are bound by system calls, not processors
constexpr size_t kJobsPerWorker = 64;     // requests prepared ahead of delivery, per worker
constexpr size_t kMaxWindow = 1024;       // and at most this many in all, whatever the workers
// Checks of a waiting thread before it sleeps: some tens of microseconds, as long as a small file
// takes. Waking a sleeping thread costs far more than that on some systems (a virtual processor that
// has to be woken), and with every processor at work the next item is usually that close.
constexpr int kSpins = 4000;
// How long the calling thread waits for a worker's item before it lets held output out: one that
// takes longer may take for ever.
constexpr std::chrono::milliseconds kMomentOfWaiting{100};

using Request = std::function<std::optional<HashRequest>(size_t index)>;
using Deliver = std::function<void(size_t index, HashOutcome* outcome)>;

// The one-file-at-a-time way, on the calling thread: for a single file, and when no worker can start.
void hash_in_turn(size_t count, const Request& request, const Deliver& deliver, const BatchOptions& options) {
    for (size_t i = 0; i < count; ++i) {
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
            if (options.before_wait) options.before_wait();  // a pipe or a device may never end
            outcome = compute_file_hashes(*r, progress, options.cancel, options.opener, options.starter);
        }
        deliver(i, &outcome);
    }
}

// The items between request and delivery, in a ring of `window` slots; item i lives in slot
// i % window. The calling thread fills slots and publishes them in order; any thread claims the next
// published item by moving `claimed` on, and owns the slot until it marks it finished. Threads with
// nothing to claim watch for a while, then sleep until the calling thread publishes more.
class Batch {
public:
    // An item needing no hashing is `unneeded` until the thread that claims it says `skipped`: only
    // then may the calling thread deliver it and fill its slot again, as the claiming thread reads
    // the slot once more after its claim.
    enum State : uint8_t { empty, queued, done, unneeded, skipped, too_large };
    struct Slot {
        std::atomic<uint8_t> state{empty};
        std::optional<HashRequest> request;
        HashOutcome outcome;
    };

    Batch(size_t window, const BatchOptions& options) : slots_(window), options_(options) {}
    size_t window() const { return slots_.size(); }
    Slot& slot(size_t index) { return slots_[index % slots_.size()]; }
    static bool finished(uint8_t state) { return state == done || state == skipped || state == too_large; }

    // Makes the items before `end` claimable; their slots are filled.
    void publish(size_t end) {
        published_.store(end);
        if (sleepers_.load() != 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            work_.notify_all();
        }
    }
    // While paused (a large file has the processors), no new item starts.
    void pause(bool paused) {
        paused_.store(paused);
        if (!paused) publish(published_.load());
    }
    void end() {
        ending_.store(true);
        std::lock_guard<std::mutex> lock(mutex_);
        work_.notify_all();
    }

    // A worker's life: items until the batch ends.
    void work() {
        const ReadBuffer buffer(kWorkerBuffer);
        while (!ending_.load(std::memory_order_relaxed)) {
            if (run_one(buffer.data())) continue;
            for (int spin = 0; spin < kSpins && !claimable() && !ending_.load(std::memory_order_relaxed); ++spin)
                spin_pause();
            if (claimable()) continue;
            std::unique_lock<std::mutex> lock(mutex_);
            sleepers_.fetch_add(1);
            work_.wait(lock, [&] { return claimable() || ending_.load(); });
            sleepers_.fetch_sub(1);
        }
    }

    // The calling thread's wait for item `index`. Rather than sleep until a worker takes it (and be
    // woken, which costs more than hashing a small file), it hashes that item itself when no worker
    // has. Never a later one: that may never end (a pipe, a device, a stalled network file), and the
    // outcomes of the items before it would wait with it. Before it may wait long, what is held back
    // goes out (before_wait): before it hashes the item, and once a worker's item took a moment.
    void wait_for(size_t index, ReadBuffer& own) {
        Slot& s = slot(index);
        if (next_is(index)) {
            if (options_.before_wait) options_.before_wait();
            if (!own) own = ReadBuffer(kWorkerBuffer);
            if (claim(index)) hash_claimed(index, own.data());
        }
        for (int spin = 0; spin < kSpins && !finished(s.state.load(std::memory_order_acquire)); ++spin) spin_pause();
        if (finished(s.state.load(std::memory_order_acquire))) return;
        std::unique_lock<std::mutex> lock(mutex_);
        awaited_.store(index);
        const auto ready = [&] { return finished(s.state.load()); };
        if (!done_.wait_for(lock, kMomentOfWaiting, ready) && options_.before_wait) {
            lock.unlock();
            options_.before_wait();
            lock.lock();
        }
        done_.wait(lock, ready);
        awaited_.store(SIZE_MAX);
    }

private:
    bool claimable() const { return !paused_.load() && claimed_.load(std::memory_order_relaxed) < published_.load(); }

    // Whether `index` is the next item to claim, and may be claimed.
    bool next_is(size_t index) const { return claimed_.load() == index && claimable(); }
    // Claims `index` if it is still the next item; false when a worker took it first.
    bool claim(size_t index) {
        size_t expected = index;
        return claimable() && claimed_.compare_exchange_strong(expected, index + 1);
    }

    // Claims the next published item and hashes it; false when there was none to claim.
    bool run_one(uint8_t* buffer) {
        size_t index = claimed_.load(std::memory_order_relaxed);
        do {
            if (paused_.load() || index >= published_.load()) return false;
        } while (!claimed_.compare_exchange_weak(index, index + 1));
        hash_claimed(index, buffer);
        return true;
    }

    // Hashes item `index`, which this thread claimed, and hands it back.
    void hash_claimed(size_t index, uint8_t* buffer) {
        Slot& s = slot(index);
        if (s.state.load(std::memory_order_acquire) == unneeded) {
            finish(index, skipped);
            return;
        }
        HashOutcome outcome;
        bool large = false;
        if (!options_.cancel || !options_.cancel->load()) {
            ProgressCallback progress;
            if (options_.progress)
                progress = [this, index](uint64_t done, uint64_t size) { options_.progress(index, done, size); };
            outcome = hash_file_on_this_thread(*s.request, buffer, kWorkerBuffer, progress, options_.cancel,
                                               options_.opener, options_.alone_from, large);
        }
        s.outcome = std::move(outcome);
        finish(index, large ? too_large : done);
    }

    // Hands item `index` back to the calling thread, waking it if it sleeps on that item.
    void finish(size_t index, State state) {
        slot(index).state.store(state);
        if (awaited_.load() == index) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_one();
        }
    }

    std::vector<Slot> slots_;
    const BatchOptions& options_;
    std::atomic<size_t> published_{0};  // items before this are in their slots
    std::atomic<size_t> claimed_{0};    // items before this have been taken by a thread
    std::atomic<bool> paused_{false};
    std::atomic<bool> ending_{false};
    std::atomic<size_t> awaited_{SIZE_MAX};  // the item the calling thread sleeps on, if it does
    std::atomic<int> sleepers_{0};           // workers asleep, or about to be
    std::mutex mutex_;
    std::condition_variable work_;  // items were published, or the batch ends
    std::condition_variable done_;  // the awaited item finished
};

// One batch from start to end, on the calling thread: it asks for requests ahead, hands them to the
// workers, delivers outcomes in order and hashes large files itself.
class BatchRun {
public:
    BatchRun(size_t count, const Request& request, const Deliver& deliver, const BatchOptions& options, size_t workers)
        : count_(count), request_(request), deliver_(deliver), options_(options),
          batch_(std::clamp<size_t>(workers * kJobsPerWorker, 2, kMaxWindow), options), workers_(options.starter) {
        workers_.start(workers, [this] { batch_.work(); });
    }
    // Ends the workers on the way out, also when request or deliver throws.
    ~BatchRun() {
        batch_.end();
        workers_.join();
    }

    bool has_workers() const { return workers_.size() != 0; }

    void run() {
        for (size_t delivered = 0; delivered < count_; ++delivered) {
            // Top the window up once it is half empty, so that the workers find the next items at
            // hand and are woken once for many.
            if (requested_ < count_ && requested_ - delivered <= batch_.window() / 2) refill(delivered);
            Batch::Slot& slot = batch_.slot(delivered);
            batch_.wait_for(delivered, own_buffer_);
            const uint8_t state = slot.state.load(std::memory_order_acquire);
            HashOutcome outcome = std::move(slot.outcome);
            slot.outcome = {};
            slot.state.store(Batch::empty, std::memory_order_relaxed);
            if (state == Batch::skipped) {
                slot.request.reset();
                deliver_(delivered, nullptr);
                continue;
            }
            if (state == Batch::too_large && (!options_.cancel || !options_.cancel->load()))
                outcome = hash_alone(delivered, *slot.request);
            slot.request.reset();
            deliver_(delivered, &outcome);
        }
    }

private:
    void refill(size_t delivered) {
        for (; requested_ < count_ && requested_ - delivered < batch_.window(); ++requested_) {
            Batch::Slot& slot = batch_.slot(requested_);
            slot.request = request_(requested_);
            slot.state.store(slot.request ? Batch::queued : Batch::unneeded, std::memory_order_release);
            // The first of a refill goes out at once: the workers may be idle.
            if (requested_ == delivered || requested_ % 16 == 0) batch_.publish(requested_ + 1);
        }
        batch_.publish(requested_);
    }

    // A large file: the workers finish what they have started and then wait, as the processors are
    // this file's.
    HashOutcome hash_alone(size_t index, const HashRequest& request) {
        if (options_.before_long_file) options_.before_long_file();
        batch_.pause(true);
        ProgressCallback progress;
        if (options_.progress)
            progress = [this, index](uint64_t done, uint64_t size) { options_.progress(index, done, size); };
        HashOutcome outcome =
            compute_file_hashes(request, progress, options_.cancel, options_.opener, options_.starter);
        batch_.pause(false);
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

void hash_batch(size_t count, const Request& request, const Deliver& deliver, const BatchOptions& options) {
    if (count <= 1) return hash_in_turn(count, request, deliver, options);
    const size_t workers =
        options.threads != 0 ? options.threads : std::clamp(processor_count(options.starter), 1u, kMaxWorkers);
    BatchRun run(count, request, deliver, options, workers);
    if (!run.has_workers()) return hash_in_turn(count, request, deliver, options);
    run.run();
}

}  // namespace qln
