// BLAKE2b-512 and BLAKE2s-256 (RFC 7693), unkeyed, default parameter block.
#pragma once

#include <cstdint>
#include <vector>

#include "core/hasher.h"

namespace qln {

// BLAKE2 must know which block is the last one before compressing it, so both classes keep the
// latest block (possibly full) in the buffer and only compress it when more input arrives or at final().

class Blake2b : public Hasher {
public:
    static constexpr uint64_t block_bytes = 128;

    Blake2b();
    void update(const uint8_t* data, uint64_t length) override;
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 64; }
    size_t block_size() const override { return block_bytes; }

private:
    void compress(const uint8_t* block, bool last);

    uint64_t h_[8];
    uint8_t buffer_[block_bytes] = {};
    uint64_t fill_ = 0;
    uint64_t t_ = 0;  // bytes compressed so far; the high half of the 128-bit counter stays 0
};

class Blake2s : public Hasher {
public:
    static constexpr uint64_t block_bytes = 64;

    Blake2s();
    void update(const uint8_t* data, uint64_t length) override;
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 32; }
    size_t block_size() const override { return block_bytes; }

private:
    void compress(const uint8_t* block, bool last);

    uint32_t h_[8];
    uint8_t buffer_[block_bytes] = {};
    uint64_t fill_ = 0;
    uint64_t t_ = 0;  // split into the two 32-bit counter words t0 (low) and t1 (high)
};

}  // namespace qln
