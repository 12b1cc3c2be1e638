// BLAKE3 in its plain hashing mode with a 32-byte digest. Long updates are hashed as whole subtrees,
// shared with helping threads when offered some.
#pragma once

#include <cstdint>
#include <vector>

#include "core/hasher.h"

namespace qln {

class Blake3 : public Hasher, public TreeHashing {
public:
    static constexpr uint64_t block_bytes = 64;
    static constexpr uint64_t chunk_size = 1024;
    // Any input below 2^64 bytes has fewer than 2^54 chunks, and the stack holds one entry per set bit
    // of the completed-chunk count.
    static constexpr int max_stack = 54;

    Blake3();
    void update(const uint8_t* data, uint64_t length) override;
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 32; }
    size_t block_size() const override { return block_bytes; }
    void share_work(WorkShare* work) override { work_ = work; }
    TreeHashing* tree() override { return this; }

    // Parts of the message hashed apart: whole chunks, as the tree of BLAKE3 is made of them.
    uint64_t tree_unit() const override { return chunk_size; }
    std::unique_ptr<TreePart> part(uint64_t offset, uint64_t length) const override;
    void append_part(TreePart& part) override;

private:
    uint64_t chunk_length() const { return uint64_t(blocks_compressed_) * block_bytes + block_fill_; }
    uint32_t start_flag() const;
    // Ends the current chunk: its chaining value from the buffered last block, without the root flag.
    void chunk_output(uint32_t out[8]) const;
    void push_chunk(const uint32_t cv[8]);
    void reset_chunk();
    // Hashes whole chunks that cannot end the message as complete subtrees, several chunks at a time
    // (and on several threads when work is shared), and merges them into the stack; returns the
    // bytes it took (0 when the processor offers no wide path and no threads help). Called only at a
    // chunk boundary.
    uint64_t update_wide(const uint8_t* data, uint64_t length);
    // Merges the chaining value of the next `chunks` chunks (a complete subtree) into the stack.
    void push_subtree(const uint32_t cv[8], uint64_t chunks);
    // A wide kernel: `count` inputs of `blocks` blocks each, one chaining value per input.
    using HashManyFn = void (*)(const uint8_t* const[], size_t count, size_t blocks, const uint32_t* key,
                                uint64_t counter, bool increment_counter, uint32_t flags, uint32_t flags_start,
                                uint32_t flags_end, uint32_t (*out)[8]);
    // When what is left before the last chunk is a short run that is no single subtree, hashes it
    // (and a whole open chunk after it) in one wide call and advances `consumed`; else returns false.
    bool hash_short_run(const uint8_t* data, uint64_t length, uint64_t& consumed, HashManyFn hash_many, size_t lanes);

    uint32_t chunk_cv_[8];
    uint8_t block_[block_bytes] = {};
    uint64_t block_fill_ = 0;
    uint32_t blocks_compressed_ = 0;
    uint64_t chunk_counter_ = 0;
    // The open chunk was hashed whole by the wide path (never the root): its chaining value.
    bool chunk_finished_ = false;
    uint32_t finished_cv_[8] = {};
    uint32_t stack_[max_stack][8] = {};
    int32_t stack_length_ = 0;
    WorkShare* work_ = nullptr;
};

}  // namespace qln
