// HAVAL version 1 (Zheng, Pieprzyk, Seberry, AUSCRYPT 1992): 3, 4 or 5 passes, 128 to 256 bits.
#pragma once

#include <cstdint>
#include <vector>

#include "core/block_base.h"
#include "core/hasher.h"

namespace qln {

class Haval : public BlockHasher<Haval, 128> {
public:
    // passes: 3, 4 or 5; bits: 128, 160, 192, 224 or 256.
    Haval(int32_t passes, int32_t bits);

    // Pads with HAVAL's own trailer, folds the state to `bits` and returns bits / 8 bytes.
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return static_cast<size_t>(bits_ / 8); }
    void compress_blocks(const uint8_t* data, size_t count);

private:
    friend struct RunningStateAccess;  // core/running_state.cpp
    void fold();

    int32_t passes_;
    int32_t bits_;
    uint32_t state_[8];
};

}  // namespace qln
