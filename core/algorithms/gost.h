// GOST R 34.11-94 (RFC 5831) over the GOST 28147-89 cipher, with the S-box sets of RFC 4357.
#pragma once

#include "core/block_base.h"
#include "core/hasher.h"

namespace qln {

// One S-box set expanded for the cipher's round function: table k maps byte k of the
// round input straight to its substituted, shifted and rotated contribution.
struct GostRoundTables {
    uint32_t t[4][256];
};

class Gost94 : public BlockHasher<Gost94, 32> {
public:
    // The S-box sets of RFC 4357: the "test parameters" of GOST R 34.11-94, and CryptoPro's.
    enum SboxSet { test_sboxes, cryptopro_sboxes };

    explicit Gost94(const GostRoundTables& tables) : tables_(tables) {}
    explicit Gost94(SboxSet set) : Gost94(set == test_sboxes ? test_tables() : cryptopro_tables()) {}
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 32; }
    // Adds each block to the control sum, then steps the chaining value with it.
    void compress_blocks(const uint8_t* data, size_t count);

    // The expanded tables of each set; both are built together on first use.
    static const GostRoundTables& test_tables();
    static const GostRoundTables& cryptopro_tables();

private:
    // h <- f(h, m): the step function of the standard.
    void step(const uint32_t m[8]);

    const GostRoundTables& tables_;
    uint32_t h_[8] = {};            // chaining value, word 0 least significant
    uint32_t control_sum_[8] = {};  // sum of all message blocks mod 2^256
};

}  // namespace qln
