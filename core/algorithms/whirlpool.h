// Whirlpool as standardised in ISO/IEC 10118-3:2004 (the final version, with the structured
// S-box): 512-bit digest over 64-byte blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "core/block_base.h"
#include "core/hasher.h"

namespace qln {

// The round tables: c[k][u] is the S-box output for byte u, spread over a row by the MDS matrix
// and rotated right by 8k bits; rc[r] is the constant of round r (1 to 10; rc[0] is unused).
struct WhirlpoolTables {
    uint64_t c[8][256];
    uint64_t rc[11];
};

// Built on the first call, once per process, from the standard's E and R mini-boxes.
const WhirlpoolTables& whirlpool_tables();

class Whirlpool : public BlockHasher<Whirlpool, 64> {
public:
    Whirlpool();
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 64; }
    void compress_blocks(const uint8_t* data, size_t count);

private:
    const WhirlpoolTables& tables_;
    uint64_t state_[8] = {};
};

}  // namespace qln
