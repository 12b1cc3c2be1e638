#include "services/region_hashing.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <memory>
#include <mutex>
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

}  // namespace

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
