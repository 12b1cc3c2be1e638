// Tiger (Anderson and Biham, 1996) with its original 0x01 padding: 3 or 4 passes, 192-bit digest
// or its leading 128 or 160 bits.
#pragma once

#include <cstdint>
#include <vector>

#include "core/block_base.h"
#include "core/hasher.h"

namespace qln {

class Tiger : public BlockHasher<Tiger, 64> {
public:
    // `extra_passes` is 0 (Tiger/3) or 1 (Tiger/4); `digest_size` is 16, 20 or 24 bytes.
    Tiger(uint32_t extra_passes, uint32_t digest_size);
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return digest_size_; }
    void compress_blocks(const uint8_t* data, size_t count);

private:
    friend struct RunningStateAccess;  // core/running_state.cpp

    uint32_t extra_passes_;
    uint32_t digest_size_;
    uint64_t a_ = 0x0123456789ABCDEFull;
    uint64_t b_ = 0xFEDCBA9876543210ull;
    uint64_t c_ = 0xF096A5B4C3B2E187ull;
};

}  // namespace qln
