// RIPEMD-128, -160, -256 and -320 (Dobbertin, Bosselaers, Preneel, 1996).
#pragma once

#include <cstdint>
#include <vector>

#include "core/block_base.h"
#include "core/hasher.h"

namespace qln {

class Ripemd : public BlockHasher<Ripemd, 64> {
public:
    enum Variant : int32_t { rmd128 = 0, rmd160 = 1, rmd256 = 2, rmd320 = 3 };

    explicit Ripemd(Variant variant);

    // Returns word count x 4 bytes; the object is spent afterwards.
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 4 * words_; }
    void compress_blocks(const uint8_t* data, size_t count);

private:
    int32_t variant_;
    uint32_t words_;  // chaining words in use: 4, 5, 8 or 10
    uint32_t h_[10] = {};
};

}  // namespace qln
