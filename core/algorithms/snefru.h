// Snefru (Merkle, 1990) with 8 passes and the standard S-boxes: 128-bit output over 48-byte
// blocks, 256-bit output over 32-byte blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "core/block_base.h"
#include "core/hasher.h"

namespace qln {

// `OutputWords` is 4 (Snefru-128) or 8 (Snefru-256); a block holds the other 16 - OutputWords words.
template <uint32_t OutputWords>
class Snefru : public BlockHasher<Snefru<OutputWords>, 64 - 4 * OutputWords> {
public:
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 4 * OutputWords; }
    void compress_blocks(const uint8_t* data, size_t count);

private:
    uint32_t chain_[8] = {};
};

extern template class Snefru<4>;
extern template class Snefru<8>;

}  // namespace qln
