#include "services/parallel_reads.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <functional>
#include <optional>

#include "platform/read_buffer.h"

namespace qln {
namespace {

// The regions of one run and the threads working through them. Threads claim regions in file order;
// a region hashed is joined to the tree as soon as every region before it is, by whichever thread
// finished last. No thread claims a region more than `window` ahead of the first one not yet joined,
// so the parts waiting to be joined stay few however uneven the threads are.
class RegionRun {
public:
    RegionRun(TreeHashing& tree, const std::vector<Region>& regions, size_t threads, const CancelFlag& cancel)
        : tree_(tree), regions_(regions), cancel_(cancel), slots_(threads * kRegionsInFlight) {}

    // One thread's share: regions until none is left or the run stops. `progress` is given on the
    // calling thread only.
    void work(OffsetReader& reader, uint8_t* buffer, ProgressThrottle* progress, uint64_t size) {
        size_t index = 0;
        while (claim(index)) {
            const Region& r = regions_[index];
            std::unique_ptr<TreePart> part = tree_.part(r.offset, r.length);
            for (uint64_t at = 0; at < r.length; at += kRegionPiece) {
                if (cancel_ && cancel_->load(std::memory_order_relaxed)) stop([](ReadEnd& e) { e.cancelled = true; });
                if (stop_.load(std::memory_order_relaxed)) return;
                const size_t length = static_cast<size_t>(std::min(kRegionPiece, r.length - at));
                if (!read_piece(reader, r.offset + at, buffer, length)) return;
                part->update(buffer, length);
                const uint64_t hashed = hashed_.fetch_add(length, std::memory_order_relaxed) + length;
                if (progress) progress->report(hashed, size);
            }
            hashed_region(index, std::move(part));
        }
    }

    // Waits until every region is joined or the run has stopped; false when it stopped.
    bool wait_joined() {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return joined_ == regions_.size() || stop_.load(std::memory_order_relaxed); });
        return !stop_.load(std::memory_order_relaxed);
    }

    ReadEnd end() {
        std::lock_guard<std::mutex> lock(mutex_);
        return end_;
    }

private:
    bool claim(size_t& index) {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] {
            return stop_.load(std::memory_order_relaxed) || next_ == regions_.size() || next_ < joined_ + slots_.size();
        });
        if (stop_.load(std::memory_order_relaxed) || next_ == regions_.size()) return false;
        index = next_++;
        return true;
    }

    // Fills `buffer` with the `length` bytes at `offset`; false, with the run stopped, when a read
    // fails or the file ends before them (it was cut while it was read).
    bool read_piece(OffsetReader& reader, uint64_t offset, uint8_t* buffer, size_t length) {
        for (size_t have = 0; have < length;) {
            size_t got = 0;
            uint32_t error = 0;
            if (!reader.read_at(offset + have, buffer + have, length - have, got, error)) {
                stop([error](ReadEnd& e) {
                    e.failed = true;
                    e.error = error;
                });
                return false;
            }
            if (got == 0) {
                stop([](ReadEnd& e) { e.changed = true; });
                return false;
            }
            have += got;
        }
        return true;
    }

    void hashed_region(size_t index, std::unique_ptr<TreePart> part) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slots_[index % slots_.size()] = std::move(part);
            // Joining costs a few compressions per region: done under the lock, in file order.
            while (joined_ < regions_.size() && slots_[joined_ % slots_.size()]) {
                std::unique_ptr<TreePart> next = std::move(slots_[joined_ % slots_.size()]);
                tree_.append_part(*next);
                ++joined_;
            }
        }
        room_.notify_all();
    }

    // Stops the run, the first reason to stop being the one kept.
    template <class Reason>
    void stop(Reason reason) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!stop_.load(std::memory_order_relaxed)) reason(end_);
            stop_.store(true, std::memory_order_relaxed);
        }
        room_.notify_all();
    }

    TreeHashing& tree_;
    const std::vector<Region>& regions_;
    const CancelFlag& cancel_;
    std::mutex mutex_;
    std::condition_variable room_;                  // a region was joined, or the run stopped
    std::vector<std::unique_ptr<TreePart>> slots_;  // hashed, not yet joined: region i in slot i % size
    size_t next_ = 0;                               // the next region to claim
    size_t joined_ = 0;                             // regions joined to the tree, all those before this
    std::atomic<bool> stop_{false};
    ReadEnd end_;
    std::atomic<uint64_t> hashed_{0};
};

// Pieces read ahead of the calling thread: piece i lands in slot i % slots, read by reader
// i % readers, once the calling thread has hashed piece i - slots. Waiting threads watch for a while
// before they sleep: a piece takes some tens of microseconds to read or hash. The slot states and
// the sleeper counts are sequentially consistent, so that a sleeper never misses its wake-up.
class ReadAhead {
public:
    ReadAhead(size_t readers, const CancelFlag& cancel)
        : readers_(readers), slots_(readers * kAheadSlots), cancel_(cancel) {
        for (Slot& slot : slots_) slot.buffer = ReadBuffer(kRegionPiece);
    }

    // Reader r's life: its pieces in order, until the file ends or the run stops.
    void read(size_t r, OffsetReader& reader) {
        for (uint64_t i = r;; i += readers_) {
            if (!wait([&] { return hashed_.load() + slots_.size() > i; })) return;
            Slot& slot = slots_[i % slots_.size()];
            slot.length = 0;
            slot.failed = false;
            while (slot.length < kRegionPiece) {
                size_t got = 0;
                if (!reader.read_at(i * kRegionPiece + slot.length, slot.buffer.data() + slot.length,
                                    kRegionPiece - slot.length, got, slot.error)) {
                    slot.failed = true;
                    break;
                }
                if (got == 0) break;
                slot.length += got;
            }
            slot.ready.store(i + 1);
            wake(consumer_sleeps_);
            if (slot.failed || slot.length < kRegionPiece) return;  // the end, for every reader after it
        }
    }

    // The calling thread: hashes the pieces in file order until the file ends.
    ReadEnd hash(const std::function<void(const uint8_t*, size_t)>& hash, ProgressThrottle& progress, uint64_t size) {
        ReadEnd end;
        for (uint64_t i = 0, total = 0;; ++i) {
            Slot& slot = slots_[i % slots_.size()];
            if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
                end.cancelled = true;
                break;
            }
            wait([&] { return slot.ready.load() == i + 1; }, true);
            if (slot.failed) {
                end.failed = true;
                end.error = slot.error;
                break;
            }
            if (slot.length != 0) hash(slot.buffer.data(), slot.length);
            total += slot.length;
            const bool last = slot.length < kRegionPiece;
            hashed_.store(i + 1);
            wake(readers_sleep_);
            if (last) break;
            if (total < size) progress.report(total, size);
        }
        stop_.store(true);
        wake(readers_sleep_);
        return end;
    }

private:
    struct Slot {
        std::atomic<uint64_t> ready{0};  // the piece it holds, plus 1, once read
        size_t length = 0;               // below kRegionPiece at the end of the file
        bool failed = false;
        uint32_t error = 0;
        ReadBuffer buffer;
    };

    // Waits until `done` holds (true) or, for a reader, the run stops (false).
    template <class Done>
    bool wait(Done done, bool consumer = false) {
        std::atomic<int>& sleeps = consumer ? consumer_sleeps_ : readers_sleep_;
        for (int spin = 0; spin < kSpins; ++spin) {
            if (done()) return true;
            if (!consumer && stop_.load(std::memory_order_relaxed)) return false;
            spin_pause();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        sleeps.fetch_add(1);
        moved_.wait(lock, [&] { return done() || (!consumer && stop_.load()); });
        sleeps.fetch_sub(1);
        return done();
    }
    void wake(std::atomic<int>& sleeps) {
        if (sleeps.load() == 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        moved_.notify_all();
    }

    static constexpr int kSpins = 4000;
    const size_t readers_;
    std::vector<Slot> slots_;
    const CancelFlag& cancel_;
    std::atomic<uint64_t> hashed_{0};  // pieces hashed, all before this
    std::atomic<bool> stop_{false};
    std::atomic<int> readers_sleep_{0}, consumer_sleeps_{0};
    std::mutex mutex_;
    std::condition_variable moved_;  // a piece was read or hashed, or the run stopped
};

}  // namespace

std::optional<ReadEnd> read_ahead(InputFile& file, uint64_t size, size_t readers, const ThreadStarter& starter,
                                  ProgressThrottle& progress, const CancelFlag& cancel,
                                  const std::function<void(const uint8_t* data, size_t length)>& hash) {
    std::vector<std::unique_ptr<OffsetReader>> offset_readers;
    for (size_t r = 0; r < readers; ++r) {
        offset_readers.push_back(file.offset_reader());
        if (!offset_readers.back()) return std::nullopt;
    }
    // Every reader must start, as reader r alone reads the pieces r, r + readers, ...; with fewer,
    // those started end at once and the file is read in order after all.
    ReadAhead run(readers, cancel);
    std::atomic<size_t> next{0};
    std::atomic<bool> go{false};
    bool all_started = false;
    HelperThreads helpers(starter);
    const size_t started = helpers.start(readers, [&] {
        const size_t r = next.fetch_add(1);
        while (!go.load(std::memory_order_acquire)) spin_pause();
        if (all_started) run.read(r, *offset_readers[r]);
    });
    all_started = started == readers;
    go.store(true, std::memory_order_release);
    if (!all_started) return std::nullopt;
    ReadEnd end = run.hash(hash, progress, size);
    helpers.join();
    return end;
}

std::vector<Region> plan_regions(uint64_t size, uint64_t unit, size_t threads) {
    std::vector<Region> regions;
    if (size <= unit || threads == 0) return regions;
    const uint64_t last_unit = (size - 1) / unit * unit;  // where the message's last unit starts
    // Several regions per thread, so that threads finishing early find more, and no region so small
    // that claiming it costs more than hashing it.
    uint64_t region = std::bit_floor(std::max<uint64_t>(last_unit / (8 * threads), 1));
    region = std::clamp(region, std::max(kRegionPiece, unit), kLargestRegion);
    uint64_t offset = 0;
    for (; last_unit - offset >= region; offset += region) regions.push_back({offset, region});
    // What is left is a whole number of units below a region: its binary form, largest first, keeps
    // every part at a multiple of its own length.
    for (uint64_t length = region / 2; length >= unit; length /= 2)
        if (last_unit - offset >= length) {
            regions.push_back({offset, length});
            offset += length;
        }
    return regions;
}

std::optional<ReadEnd> hash_by_regions(Hasher& hasher, TreeHashing& tree, InputFile& file, uint64_t size,
                                       const ThreadStarter& starter, ProgressThrottle& progress,
                                       const CancelFlag& cancel) {
    const std::vector<Region> regions = plan_regions(size, tree.tree_unit(), processor_count(starter));
    const size_t threads = std::clamp<size_t>(regions.size(), 1, processor_count(starter));
    // Each thread has a reader and a piece of its own, made here, before any thread starts.
    std::vector<std::unique_ptr<OffsetReader>> readers;
    std::vector<ReadBuffer> pieces;
    for (size_t t = 0; t < threads; ++t) {
        readers.push_back(file.offset_reader());
        if (!readers.back()) return std::nullopt;
        pieces.emplace_back(kRegionPiece);
    }

    RegionRun run(tree, regions, threads, cancel);
    {
        std::atomic<size_t> next_thread{1};
        HelperThreads helpers(starter);
        helpers.start(threads - 1, [&] {
            const size_t t = next_thread.fetch_add(1);
            run.work(*readers[t], pieces[t].data(), nullptr, size);
        });
        run.work(*readers[0], pieces[0].data(), &progress, size);
        run.wait_joined();
    }
    ReadEnd end = run.end();
    if (end.cancelled || end.failed || end.changed) return end;

    // The message's last unit, and whatever the file holds beyond it by now.
    uint64_t offset = regions.empty() ? 0 : regions.back().offset + regions.back().length;
    for (;;) {
        size_t got = 0;
        if (!readers[0]->read_at(offset, pieces[0].data(), kRegionPiece, got, end.error)) {
            end.failed = true;
            return end;
        }
        if (got == 0) break;
        hasher.update(pieces[0].data(), got);
        offset += got;
    }
    end.changed = offset < size;
    return end;
}

}  // namespace qln
