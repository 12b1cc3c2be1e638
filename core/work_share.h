// Lets threads that have run out of work of their own help a hasher with one long update: the hasher
// splits the update into independent pieces and publishes them; any thread calling help() takes
// pieces until none is left unclaimed.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>

namespace qln {

class WorkShare {
public:
    // Runs piece(i) for every i below `count`, on the calling thread and on threads that call help()
    // meanwhile; returns once all of them have finished. One caller at a time.
    template <class Piece>
    void run(size_t count, Piece&& piece) {
        Task task;
        task.count = count;
        task.context = &piece;
        task.call = [](void* context, size_t i) { (*static_cast<Piece*>(context))(i); };
        {
            std::lock_guard<std::mutex> lock(mutex_);
            current_ = &task;
        }
        task.take();
        {
            // No helper joins after this; the ones inside finish the pieces they claimed.
            std::lock_guard<std::mutex> lock(mutex_);
            current_ = nullptr;
        }
        while (task.inside.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    }

    // Takes pieces of the update in progress, if any, until every piece has been claimed.
    void help() {
        Task* task;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            task = current_;
            if (!task) return;
            task->inside.fetch_add(1, std::memory_order_relaxed);
        }
        task->take();
        task->inside.fetch_sub(1, std::memory_order_release);
    }

private:
    struct Task {
        size_t count = 0;
        void* context = nullptr;
        void (*call)(void*, size_t) = nullptr;
        std::atomic<size_t> next{0};
        std::atomic<int> inside{0};  // helpers that may still run a piece
        void take() {
            for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) call(context, i);
        }
    };
    std::mutex mutex_;
    Task* current_ = nullptr;
};

}  // namespace qln
