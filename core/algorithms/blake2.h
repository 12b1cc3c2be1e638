// BLAKE2b-512 and BLAKE2s-256 (RFC 7693), unkeyed, default parameter block.
#pragma once

#include <cstdint>
#include <vector>

#include "core/block_base.h"
#include "core/hasher.h"

namespace qln {

// One definition for both word widths: BLAKE2b over 64-bit words and 128-byte blocks, BLAKE2s over
// 32-bit words and 64-byte blocks. BLAKE2 must know which block is the last one before compressing
// it, so the engine holds the latest block (possibly full) back until more input arrives or final().
template <typename Word>
class Blake2 : public BlockHasher<Blake2<Word>, 16 * sizeof(Word), BlockRules{.hold_last_block = true}> {
public:
    Blake2();
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 8 * sizeof(Word); }
    // Blocks known not to be the last.
    void compress_blocks(const uint8_t* data, size_t count);

private:
    void compress(const uint8_t* block, bool last);

    Word h_[8];
    // Bytes compressed so far. BLAKE2b's counter has 128 bits, whose high half stays 0; BLAKE2s
    // splits it into the two 32-bit words t0 (low) and t1 (high).
    uint64_t t_ = 0;
};

using Blake2b = Blake2<uint64_t>;
using Blake2s = Blake2<uint32_t>;

extern template class Blake2<uint64_t>;
extern template class Blake2<uint32_t>;

}  // namespace qln
