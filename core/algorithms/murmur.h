// MurmurHash3 in its x86 32-bit and x64 128-bit forms, seed 0. Input goes through the block engine
// in 4- or 16-byte blocks; the bytes left in its buffer are the tail that final() mixes in. The
// digest is the final integer big-endian (the 128-bit form h1, then h2), so its hex text reads like
// the usual written form of the value; final() leaves the object unchanged.
#pragma once

#include <cstdint>

#include "core/block_base.h"
#include "core/hasher.h"

namespace qln {

class Murmur32 : public BlockHasher<Murmur32, 4> {
public:
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 4; }
    void compress_blocks(const uint8_t* data, size_t count);

private:
    uint32_t h_ = 0;
};

class Murmur128 : public BlockHasher<Murmur128, 16> {
public:
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 16; }
    void compress_blocks(const uint8_t* data, size_t count);

private:
    uint64_t h1_ = 0;
    uint64_t h2_ = 0;
};

}  // namespace qln
