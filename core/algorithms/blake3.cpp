#include "core/algorithms/blake3.h"

#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "core/algorithms/bytes.h"
#include "core/algorithms/kernels.h"
#include "core/work_share.h"

namespace qln {
namespace {

constexpr uint32_t kIv[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr uint32_t kChunkStart = 1;
constexpr uint32_t kChunkEnd = 2;
constexpr uint32_t kParent = 4;
constexpr uint32_t kRoot = 8;

constexpr uint8_t kPermutation[16] = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};

// The message permutation applied between rounds, folded into one word order per round so the
// compression never moves message words around at run time.
constexpr std::array<std::array<uint8_t, 16>, 7> make_schedule() {
    std::array<std::array<uint8_t, 16>, 7> s{};
    for (uint8_t i = 0; i < 16; ++i) s[0][i] = i;
    for (size_t r = 1; r < 7; ++r)
        for (size_t i = 0; i < 16; ++i) s[r][i] = s[r - 1][kPermutation[i]];
    return s;
}
constexpr auto kSchedule = make_schedule();

inline void load_block(uint32_t (&m)[16], const uint8_t* p) {
    for (int i = 0; i < 16; ++i) m[i] = load_le32(p + 4 * i);
}

inline void mix(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t x, uint32_t y) {
    a = a + b + x;
    d = std::rotr(d ^ a, 16);
    c = c + d;
    b = std::rotr(b ^ c, 12);
    a = a + b + y;
    d = std::rotr(d ^ a, 8);
    c = c + d;
    b = std::rotr(b ^ c, 7);
}

template <size_t Round>
inline void mix_round(uint32_t (&v)[16], const uint32_t (&m)[16]) {
    constexpr const std::array<uint8_t, 16>& s = kSchedule[Round];
    mix(v[0], v[4], v[8], v[12], m[s[0]], m[s[1]]);
    mix(v[1], v[5], v[9], v[13], m[s[2]], m[s[3]]);
    mix(v[2], v[6], v[10], v[14], m[s[4]], m[s[5]]);
    mix(v[3], v[7], v[11], v[15], m[s[6]], m[s[7]]);
    mix(v[0], v[5], v[10], v[15], m[s[8]], m[s[9]]);
    mix(v[1], v[6], v[11], v[12], m[s[10]], m[s[11]]);
    mix(v[2], v[7], v[8], v[13], m[s[12]], m[s[13]]);
    mix(v[3], v[4], v[9], v[14], m[s[14]], m[s[15]]);
}

template <size_t... Rounds>
inline void all_rounds(uint32_t (&v)[16], const uint32_t (&m)[16], std::index_sequence<Rounds...>) {
    (mix_round<Rounds>(v, m), ...);
}

// The compression function, truncated to the eight words every caller here needs: a chaining value
// or the 32-byte digest. `out` may alias `cv`.
inline void compress(const uint32_t* cv, const uint32_t (&m)[16], uint64_t counter, uint32_t block_length,
                     uint32_t flags, uint32_t* out) {
    uint32_t v[16] = {cv[0],
                      cv[1],
                      cv[2],
                      cv[3],
                      cv[4],
                      cv[5],
                      cv[6],
                      cv[7],
                      kIv[0],
                      kIv[1],
                      kIv[2],
                      kIv[3],
                      static_cast<uint32_t>(counter),
                      static_cast<uint32_t>(counter >> 32),
                      block_length,
                      flags};
    all_rounds(v, m, std::make_index_sequence<7>{});
    for (int i = 0; i < 8; ++i) out[i] = v[i] ^ v[i + 8];
}

inline void parent_words(uint32_t (&m)[16], const uint32_t* left, const uint32_t* right) {
    std::memcpy(m, left, 32);
    std::memcpy(m + 8, right, 32);
}

void parent_cv(const uint32_t* left, const uint32_t* right, uint32_t* out) {
    uint32_t m[16];
    parent_words(m, left, right);
    compress(kIv, m, 0, 64, kParent, out);
}

using HashMany = void (*)(const uint8_t* const[], size_t, size_t, const uint32_t*, uint64_t, bool, uint32_t, uint32_t,
                          uint32_t, uint32_t (*)[8]);

// The wide kernels' contract on one input at a time, for threads sharing a long update on a
// processor without a wide path. Input i is read whole before out[i] is written.
void hash_many_portable(const uint8_t* const inputs[], size_t count, size_t blocks, const uint32_t* key,
                        uint64_t counter, bool increment_counter, uint32_t flags, uint32_t flags_start,
                        uint32_t flags_end, uint32_t (*out)[8]) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t cv[8];
        std::memcpy(cv, key, sizeof cv);
        for (size_t b = 0; b < blocks; ++b) {
            uint32_t m[16];
            load_block(m, inputs[i] + b * 64);
            const uint32_t f = flags | (b == 0 ? flags_start : 0) | (b + 1 == blocks ? flags_end : 0);
            compress(cv, m, counter + (increment_counter ? i : 0), 64, f, cv);
        }
        std::memcpy(out[i], cv, sizeof cv);
    }
}

// The widest subtree hashed at once: 256 chunks, 256 KiB of input, also the share one thread takes.
constexpr uint64_t kMaxSubtree = 256;
// Subtrees planned (and shared out) together: 8 MiB of input at most, so the plan stays small.
constexpr size_t kMaxPieces = 32;

struct Subtree {
    const uint8_t* data;
    uint64_t chunks;  // a power of two, at most kMaxSubtree
    uint64_t counter;
    uint32_t cv[8];
};

void hash_subtree(Subtree& t, HashMany hash_many, size_t lanes) {
    const uint8_t* inputs[16];
    uint32_t cvs[kMaxSubtree][8];
    const uint64_t n = t.chunks;
    for (uint64_t i = 0; i < n; i += lanes) {
        const size_t count = static_cast<size_t>(n - i < lanes ? n - i : lanes);
        for (size_t j = 0; j < count; ++j) inputs[j] = t.data + (i + j) * Blake3::chunk_size;
        hash_many(inputs, count, Blake3::chunk_size / Blake3::block_bytes, kIv, t.counter + i, true, 0, kChunkStart,
                  kChunkEnd, cvs + i);
    }
    // Pairs of neighbouring chaining values are exactly the 64-byte parent blocks.
    for (uint64_t m = n; m > 1; m /= 2) {
        for (uint64_t i = 0; i < m / 2; i += lanes) {
            const size_t count = static_cast<size_t>(m / 2 - i < lanes ? m / 2 - i : lanes);
            for (size_t j = 0; j < count; ++j) inputs[j] = reinterpret_cast<const uint8_t*>(cvs[2 * (i + j)]);
            hash_many(inputs, count, 1, kIv, 0, false, kParent, 0, 0, cvs + i);
        }
    }
    std::memcpy(t.cv, cvs[0], sizeof t.cv);
}

// The widest kernel this processor offers, or the portable one with its one lane at a time.
HashMany widest_kernel(size_t& lanes) {
    const KernelSet& k = kernels();
    if (k.blake3 != nullptr) {
        lanes = k.blake3_lanes;
        return k.blake3;
    }
    lanes = 16;
    return hash_many_portable;
}

// A part of the message hashed apart: a power-of-two number of chunks at a multiple of that number.
// It is never the root, so every chunk, the last one too, is hashed as soon as it is whole, in
// subtrees of up to 256 chunks as the input comes.
class Blake3Part : public TreePart {
public:
    Blake3Part(uint64_t first_chunk, uint64_t chunks) : counter_(first_chunk), chunks_(chunks) {}

    void update(const uint8_t* data, uint64_t length) override {
        size_t lanes = 0;
        const HashMany hash_many = widest_kernel(lanes);
        for (uint64_t available = length / Blake3::chunk_size; available > 0;) {
            uint64_t n = kMaxSubtree;
            while (n > available || (counter_ & (n - 1)) != 0) n >>= 1;
            Subtree t{data, n, counter_, {}};
            hash_subtree(t, hash_many, lanes);
            push(t.cv, n);
            data += n * Blake3::chunk_size;
            available -= n;
            counter_ += n;
        }
    }

    uint64_t chunks() const { return chunks_; }
    // The part's chaining value, once all its chunks are in: they have merged into one subtree.
    const uint32_t* cv() const { return stack_[0].cv; }

private:
    // Neighbouring subtrees of one size make their parent: the stack is the binary form of the
    // chunks so far, which start at a multiple of the part's size.
    void push(const uint32_t cv[8], uint64_t chunks) {
        Entry e;
        std::memcpy(e.cv, cv, sizeof e.cv);
        e.chunks = chunks;
        while (length_ > 0 && stack_[length_ - 1].chunks == e.chunks) {
            --length_;
            parent_cv(stack_[length_].cv, e.cv, e.cv);
            e.chunks *= 2;
        }
        stack_[length_++] = e;
    }

    struct Entry {
        uint32_t cv[8];
        uint64_t chunks;
    };
    uint64_t counter_;
    uint64_t chunks_;
    Entry stack_[Blake3::max_stack] = {};
    int length_ = 0;
};

}  // namespace

std::unique_ptr<TreePart> Blake3::part(uint64_t offset, uint64_t length) const {
    return std::make_unique<Blake3Part>(offset / chunk_size, length / chunk_size);
}

void Blake3::append_part(TreePart& part) {
    const Blake3Part& p = static_cast<const Blake3Part&>(part);
    if (chunk_length() == chunk_size) {
        // The open chunk is followed by the part, so it is no longer the last one.
        uint32_t cv[8];
        chunk_output(cv);
        push_chunk(cv);
        ++chunk_counter_;
        reset_chunk();
    }
    push_subtree(p.cv(), p.chunks());
}

void Blake3::push_subtree(const uint32_t cv[8], uint64_t chunks) {
    // As push_chunk would after the subtree's last chunk, counting in whole subtrees.
    uint32_t value[8];
    std::memcpy(value, cv, sizeof value);
    for (uint64_t done = (chunk_counter_ + chunks) / chunks; (done & 1) == 0; done >>= 1) {
        --stack_length_;
        parent_cv(stack_[stack_length_], value, value);
    }
    std::memcpy(stack_[stack_length_], value, sizeof value);
    ++stack_length_;
    chunk_counter_ += chunks;
}

bool Blake3::hash_short_run(const uint8_t* data, uint64_t length, uint64_t& consumed, HashManyFn hash_many,
                            size_t lanes) {
    const uint64_t available = (length - consumed - 1) / chunk_size;
    uint64_t n = kMaxSubtree;
    while (n > available || (chunk_counter_ & (n - 1)) != 0) n >>= 1;
    // The chunk that stays open, when it is whole, can be hashed in the same call: it follows
    // other chunks, so it is not the root, and its end is known.
    const bool last_whole = length - consumed - available * chunk_size == chunk_size;
    const uint64_t wide = available + (last_whole ? 1 : 0);
    if (!((n < available || last_whole) && wide <= lanes)) return false;
    // A short run of chunks that is no single subtree (a small file's four): one wide call for all
    // of them, merged chunk by chunk, rather than one call per power-of-two piece.
    const uint8_t* inputs[16];
    uint32_t cvs[16][8];
    const uint8_t* base = data + consumed;
    for (size_t j = 0; j < wide; ++j) inputs[j] = base + j * chunk_size;
    HashMany few = hash_many;
    // Lanes that carry nothing still cost: the narrower kernel when it is enough.
    const KernelSet& k = kernels();
    if (k.blake3_short != nullptr && wide <= k.blake3_short_lanes) few = k.blake3_short;
    few(inputs, static_cast<size_t>(wide), chunk_size / block_bytes, kIv, chunk_counter_, true, 0, kChunkStart,
        kChunkEnd, cvs);
    for (size_t j = 0; j < available; ++j) {
        push_chunk(cvs[j]);
        ++chunk_counter_;
    }
    consumed += available * chunk_size;
    if (last_whole) {
        // The open chunk is whole; its chaining value waits until the message goes on or ends.
        std::memcpy(finished_cv_, cvs[available], sizeof finished_cv_);
        chunk_finished_ = true;
        blocks_compressed_ = chunk_size / block_bytes - 1;
        block_fill_ = block_bytes;
        consumed += chunk_size;
    }
    return true;
}

uint64_t Blake3::update_wide(const uint8_t* data, uint64_t length) {
    size_t lanes = 0;
    const HashMany hash_many = widest_kernel(lanes);
    if (hash_many == hash_many_portable && !work_) return 0;
    uint64_t consumed = 0;
    Subtree plan[kMaxPieces];
    // At least one byte must stay behind: the message's last chunk is finished differently.
    while (length - consumed > chunk_size) {
        if (hash_short_run(data, length, consumed, hash_many, lanes)) continue;
        size_t count = 0;
        uint64_t counter = chunk_counter_;
        while (count < kMaxPieces && length - consumed > chunk_size) {
            const uint64_t available = (length - consumed - 1) / chunk_size;
            // The subtree must start at a multiple of its own size to be a subtree of the final tree.
            uint64_t n = kMaxSubtree;
            while (n > available || (counter & (n - 1)) != 0) n >>= 1;
            plan[count++] = {data + consumed, n, counter, {}};
            counter += n;
            consumed += n * chunk_size;
        }
        if (work_ && count > 1)
            work_->run(count, [&](size_t i) { hash_subtree(plan[i], hash_many, lanes); });
        else
            for (size_t i = 0; i < count; ++i) hash_subtree(plan[i], hash_many, lanes);
        for (size_t i = 0; i < count; ++i) push_subtree(plan[i].cv, plan[i].chunks);
    }
    return consumed;
}

Blake3::Blake3() { std::memcpy(chunk_cv_, kIv, sizeof chunk_cv_); }

uint32_t Blake3::start_flag() const { return blocks_compressed_ == 0 ? kChunkStart : 0; }

void Blake3::chunk_output(uint32_t out[8]) const {
    if (chunk_finished_) {
        std::memcpy(out, finished_cv_, sizeof finished_cv_);
        return;
    }
    uint8_t last[block_bytes] = {};
    std::memcpy(last, block_, static_cast<size_t>(block_fill_));
    uint32_t m[16];
    load_block(m, last);
    compress(chunk_cv_, m, chunk_counter_, static_cast<uint32_t>(block_fill_), start_flag() | kChunkEnd, out);
}

void Blake3::push_chunk(const uint32_t cv[8]) {
    uint32_t value[8];
    std::memcpy(value, cv, sizeof value);
    // Each trailing zero bit of the completed-chunk count closes one full subtree.
    for (uint64_t n = chunk_counter_ + 1; (n & 1) == 0; n >>= 1) {
        --stack_length_;
        parent_cv(stack_[stack_length_], value, value);
    }
    std::memcpy(stack_[stack_length_], value, sizeof value);
    ++stack_length_;
}

void Blake3::reset_chunk() {
    std::memcpy(chunk_cv_, kIv, sizeof chunk_cv_);
    block_fill_ = 0;
    blocks_compressed_ = 0;
    chunk_finished_ = false;
}

void Blake3::update(const uint8_t* data, uint64_t length) {
    auto compress_block = [this](const uint8_t* p) {
        uint32_t m[16];
        load_block(m, p);
        compress(chunk_cv_, m, chunk_counter_, 64, start_flag(), chunk_cv_);
        ++blocks_compressed_;
    };
    while (length > 0) {
        // A full chunk stays open until input beyond it arrives, since the last chunk of the
        // message is finished differently (it may be the root).
        if (chunk_length() == chunk_size) {
            uint32_t cv[8];
            chunk_output(cv);
            push_chunk(cv);
            ++chunk_counter_;
            reset_chunk();
        }
        if (chunk_length() == 0 && length > chunk_size) {
            const uint64_t used = update_wide(data, length);
            data += used;
            length -= used;
            if (length == 0) break;  // the wide path took the open chunk too
        }
        uint64_t take = chunk_size - chunk_length();
        if (take > length) take = length;
        const uint8_t* p = data;
        data += take;
        length -= take;

        // The newest block of the chunk stays buffered until more of the chunk follows, because
        // the chunk's last block carries the end flag. Kept apart from the block engine's held
        // block: the wide path closes a chunk by setting this fill and block count without bytes.
        if (block_fill_ == block_bytes) {
            compress_block(block_);
            block_fill_ = 0;
        } else if (block_fill_ != 0) {
            uint64_t top_up = block_bytes - block_fill_;
            if (top_up > take) top_up = take;
            std::memcpy(block_ + block_fill_, p, static_cast<size_t>(top_up));
            block_fill_ += top_up;
            p += top_up;
            take -= top_up;
            if (take == 0) continue;
            compress_block(block_);
            block_fill_ = 0;
        }
        while (take > block_bytes) {
            compress_block(p);
            p += block_bytes;
            take -= block_bytes;
        }
        std::memcpy(block_, p, static_cast<size_t>(take));
        block_fill_ = take;
    }
}

std::vector<uint8_t> Blake3::final() {
    uint32_t root[8];
    if (stack_length_ == 0) {
        uint8_t last[block_bytes] = {};
        std::memcpy(last, block_, static_cast<size_t>(block_fill_));
        uint32_t m[16];
        load_block(m, last);
        compress(chunk_cv_, m, chunk_counter_, static_cast<uint32_t>(block_fill_), start_flag() | kChunkEnd | kRoot,
                 root);
    } else {
        uint32_t value[8];
        chunk_output(value);
        while (stack_length_ > 1) {
            --stack_length_;
            parent_cv(stack_[stack_length_], value, value);
        }
        uint32_t m[16];
        parent_words(m, stack_[0], value);
        compress(kIv, m, 0, 64, kParent | kRoot, root);
    }
    std::vector<uint8_t> out(32);
    store_words<std::endian::little>(out.data(), root, 8);
    return out;
}

}  // namespace qln
