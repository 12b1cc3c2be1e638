// The threads of a hashing run, for every way of running one: how many processors there are, how
// helper threads start and end, how threads meet between chunks, and how often progress is told.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qln {

using ProgressCallback = std::function<void(uint64_t done, uint64_t size)>;
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// How a run starts a helper thread: like std::thread's constructor, it may throw (std::system_error)
// when the system has no thread to give. `processors` stands in for the hardware's count when not 0.
// Tests use it to make thread creation fail; a run then goes on with the helpers it has.
struct ThreadStarter {
    std::function<std::thread(std::function<void()> body)> start;
    unsigned processors = 0;
};

// The logical processors a run may use: the starter's stand-in, else the hardware's count; at least 1.
unsigned processor_count(const ThreadStarter& starter);

// The helper threads of one run, all joined before the run returns (at the latest when this goes).
class HelperThreads {
public:
    explicit HelperThreads(const ThreadStarter& starter) : starter_(starter) {}
    ~HelperThreads() { join(); }
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    // Starts up to `count` more threads, each running `body`. Stops at the first one the system
    // cannot give and returns how many run now: the run goes on with those.
    size_t start(size_t count, const std::function<void()>& body);
    size_t size() const { return threads_.size(); }
    void join();

private:
    const ThreadStarter& starter_;
    std::vector<std::thread> threads_;
};

// Tells progress at most once per interval: the first report always goes, and so does finish().
// Called on one thread only.
class ProgressThrottle {
public:
    static constexpr uint64_t kIntervalMs = 100;
    explicit ProgressThrottle(const ProgressCallback& progress) : progress_(progress) {}
    explicit operator bool() const { return static_cast<bool>(progress_); }
    void report(uint64_t done, uint64_t size);
    void finish(uint64_t size) {
        if (progress_) progress_(size, size);
    }

private:
    const ProgressCallback& progress_;
    uint64_t last_ms_ = 0;
    bool reported_ = false;
};

// A reusable barrier for a run's participants. libstdc++'s std::barrier can miss a wake-up with the
// MinGW-w64 thread layer, which would freeze a run (and the viewer closing it); a mutex and a
// generation count are plenty for a pass per 2 MiB chunk. The mutex also orders the chunk hand-over
// fields written between passes. A waiter first watches the generation for a short while before it
// sleeps: the other participants usually arrive within microseconds, and waking a sleeping thread
// costs far more than that on some systems (a virtual processor that has to be woken), which at a
// pass per chunk would hold back the fast algorithms.
class Barrier {
public:
    explicit Barrier(size_t participants) : participants_(participants) {}
    // Fewer participants than at construction, for a run that could not start all its helpers.
    // Only called before the first pass completes while fewer than `participants` have arrived,
    // so no waiter needs releasing here: the last of them to arrive completes the pass.
    void shrink(size_t participants) {
        std::lock_guard<std::mutex> lock(mutex_);
        participants_ = participants;
    }
    void arrive_and_wait();

private:
    static constexpr int kSpins = 20000;  // some tens of microseconds
    std::mutex mutex_;
    std::condition_variable wake_;
    size_t participants_;
    size_t arrived_ = 0;
    std::atomic<uint64_t> generation_{0};
};

// Tells the processor that the thread is waiting in a loop: it then leaves the core's resources to
// the other thread of the core and saves power.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace qln
