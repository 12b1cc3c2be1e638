// Streebog, the hash function of GOST R 34.11-2012 (RFC 6986), with 256- or 512-bit output.
#pragma once

#include "core/block_base.h"
#include "core/hasher.h"

namespace qln {

class Streebog : public BlockHasher<Streebog, 64> {
public:
    // `digest_size` is 32 or 64 bytes; it also chooses the initial chaining value.
    explicit Streebog(uint32_t digest_size);
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return digest_size_; }
    void compress_blocks(const uint8_t* data, size_t count);

private:
    uint32_t digest_size_;
    uint64_t h_[8];                 // chaining value, word 0 least significant
    uint64_t bit_counter_[8] = {};  // message bits processed, mod 2^512
    uint64_t block_sum_[8] = {};    // sum of the message blocks, mod 2^512
};

}  // namespace qln
