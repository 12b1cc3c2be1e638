// BLAKE3 in its plain hashing mode with a 32-byte digest, one chunk after another on the calling thread.
#pragma once

#include <cstdint>
#include <vector>

#include "core/hasher.h"

namespace qln {

class Blake3 : public Hasher {
public:
    static constexpr uint64_t block_size = 64;
    static constexpr uint64_t chunk_size = 1024;
    // Any input below 2^64 bytes has fewer than 2^54 chunks, and the stack holds one entry per set bit
    // of the completed-chunk count.
    static constexpr int max_stack = 54;

    Blake3();
    void update(const uint8_t* data, uint64_t length) override;
    std::vector<uint8_t> final() override;

private:
    uint64_t chunk_length() const { return uint64_t(blocks_compressed_) * block_size + block_fill_; }
    uint32_t start_flag() const;
    // Ends the current chunk: its chaining value from the buffered last block, without the root flag.
    void chunk_output(uint32_t out[8]) const;
    void push_chunk(const uint32_t cv[8]);
    void reset_chunk();
    // The accelerated path: hashes whole chunks that cannot end the message several at a time and
    // merges them into the stack as complete subtrees; returns the bytes it took (0 when the
    // processor offers no wide path). Called only at a chunk boundary.
    uint64_t update_wide(const uint8_t* data, uint64_t length);

    uint32_t chunk_cv_[8];
    uint8_t block_[block_size] = {};
    uint64_t block_fill_ = 0;
    uint32_t blocks_compressed_ = 0;
    uint64_t chunk_counter_ = 0;
    // The open chunk was hashed whole by the wide path (never the root): its chaining value.
    bool chunk_finished_ = false;
    uint32_t finished_cv_[8] = {};
    uint32_t stack_[max_stack][8] = {};
    int32_t stack_length_ = 0;
};

}  // namespace qln
