/*
 * Starts and joins a run's helper threads, limits how often progress is told, and makes the
 * participants wait for each other between passes. The count that start returns matters to the
 * barrier: one that expects more participants than arrive never completes a pass. The barrier
 * counts arrivals under its mutex, while its generation can also be watched without it.
 */
#include "services/run_threads.h"

#include <chrono>
#include <exception>

#include "platform/platform.h"

namespace qln {
namespace {

uint64_t now_ms() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

unsigned processor_count(const ThreadStarter& starter) {
    if (starter.processors != 0) return starter.processors;
    // Asked once: the processors given to the process stay, and the query is a system call.
    static const unsigned processors = usable_processors();
    return processors;
}

size_t HelperThreads::start(size_t count, const std::function<void()>& body) {
    // Room is made before any thread starts, so push_back never has to reallocate while this
    // call's threads are running.
    threads_.reserve(threads_.size() + count);
    for (size_t t = 0; t < count; ++t) {
        try {
            threads_.push_back(starter_.start ? starter_.start(body) : std::thread(body));
        } catch (const std::exception&) {
            break;  // the ones started share the work
        }
    }
    return threads_.size();
}

void HelperThreads::join() {
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void ProgressThrottle::report(uint64_t done, uint64_t size) {
    if (!progress_) return;
    const uint64_t now = now_ms();
    // With reports at 0, 60 and 130 ms, the first and third go out and the second is dropped.
    if (reported_ && now - last_ms_ < kIntervalMs) return;
    progress_(done, size);
    last_ms_ = now;
    reported_ = true;
}

void Barrier::arrive_and_wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Read before this arrival is counted: the pass cannot complete without it, so any later
    // change means this pass is over.
    const uint64_t generation = generation_.load(std::memory_order_relaxed);
    if (++arrived_ == participants_) {
        arrived_ = 0;
        // Changed while the mutex is held, so a waiter that has just tested the generation cannot
        // fall asleep after the notification and miss it.
        generation_.store(generation + 1, std::memory_order_release);
        lock.unlock();
        wake_.notify_all();
        return;
    }
    lock.unlock();
    for (int spin = 0; spin < kSpins; ++spin) {
        // The acquire pairs with the last arriver's release, which follows every arrival.
        if (generation_.load(std::memory_order_acquire) != generation) return;
    }
    lock.lock();
    wake_.wait(lock, [&] { return generation_.load(std::memory_order_relaxed) != generation; });
}

}  // namespace qln
