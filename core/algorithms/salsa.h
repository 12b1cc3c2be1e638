// The Salsa10 and Salsa20 hashes of PHP's hash extension: big-endian words, zero padding and
// no length, with the first block seeding the state.
#pragma once

#include "core/block_base.h"
#include "core/hasher.h"

namespace qln {

// Mixes one block's words into the state in place (the rounds, then state[i] += block[i]).
using SalsaCore = void (*)(uint32_t state[16], const uint32_t block[16]);

void salsa10_core(uint32_t state[16], const uint32_t block[16]);
void salsa20_core(uint32_t state[16], const uint32_t block[16]);

class PhpSalsa : public BlockHasher<PhpSalsa, 64> {
public:
    explicit PhpSalsa(SalsaCore core) : core_(core) {}
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 64; }
    void compress_blocks(const uint8_t* data, size_t count);

private:
    SalsaCore core_;
    uint32_t state_[16] = {};
    bool started_ = false;
};

}  // namespace qln
