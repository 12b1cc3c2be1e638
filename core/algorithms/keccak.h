// The Keccak sponge over Keccak-f[1600]: SHA-3 and SHAKE (FIPS 202) and the original Keccak
// submission, which differ only in rate, output length and the domain bits that start the padding.
#pragma once

#include <cstdint>

#include "core/block_base.h"
#include "core/hasher.h"

namespace qln {

// The 24-round Keccak-f[1600] permutation; lane i holds state bytes 8i..8i+7 little-endian.
void keccak_f1600(uint64_t state[25]);

// The sponge's block is its rate, which each object is given at run time.
class Keccak : public BlockHasher<Keccak, 200, BlockRules{.length_from_family = true}> {
public:
    // `rate` is a multiple of 8 below 200; `domain` is 0x06 for SHA-3, 0x01 for Keccak, 0x1F for SHAKE.
    Keccak(uint64_t rate, uint64_t digest_length, uint8_t domain);

    // Pads and squeezes; the object is spent afterwards.
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return static_cast<size_t>(digest_length_); }
    size_t block_size() const override { return static_cast<size_t>(rate_); }
    // XORs each block of `rate` bytes into the state and permutes it.
    void compress_blocks(const uint8_t* data, size_t count);

private:
    friend struct RunningStateAccess;  // core/running_state.cpp

    uint64_t state_[25] = {};
    uint64_t rate_;
    uint64_t digest_length_;
    uint8_t domain_;
};

}  // namespace qln
