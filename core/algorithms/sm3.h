// SM3 (GB/T 32905-2016), the Chinese national 256-bit hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/block_base.h"
#include "core/hasher.h"

namespace qln {

class Sm3 : public BlockHasher<Sm3, 64> {
public:
    Sm3();
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 32; }
    void compress_blocks(const uint8_t* data, size_t count) { compress(state_, data, count); }

    // Compresses `blocks` consecutive 64-byte blocks into `state`.
    static void compress(uint32_t state[8], const uint8_t* data, size_t blocks);

private:
    uint32_t state_[8];
};

}  // namespace qln
