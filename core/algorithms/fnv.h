// FNV-1 and FNV-1a in 32 and 64 bits, with their published offset bases and primes. The digest is
// the final integer big-endian, so its hex text reads like the usual written form of the value;
// final() leaves the object unchanged.
#pragma once

#include <cstdint>

#include "core/algorithms/bytes.h"
#include "core/hasher.h"

namespace qln {

// Variant 0 is FNV-1 (multiply, then XOR the byte); variant 1 is FNV-1a (XOR, then multiply).
template <typename Word, int Variant>
class Fnv : public Hasher {
    static_assert(sizeof(Word) == 4 || sizeof(Word) == 8, "FNV is defined here for 32 and 64 bits");
    static_assert(Variant == 0 || Variant == 1, "variant 0 is FNV-1, variant 1 is FNV-1a");

public:
    static constexpr Word offset_basis = sizeof(Word) == 4 ? Word(0x811C9DC5u) : Word(0xCBF29CE484222325ull);
    static constexpr Word prime = sizeof(Word) == 4 ? Word(16777619u) : Word(0x100000001B3ull);

    void update(const uint8_t* data, uint64_t length) override {
        Word h = hash_;
        const uint8_t* end = data + length;
        if constexpr (Variant == 0) {
            for (; data != end; ++data) h = (h * prime) ^ *data;
        } else {
            for (; data != end; ++data) h = (h ^ *data) * prime;
        }
        hash_ = h;
    }

    std::vector<uint8_t> final() override {
        std::vector<uint8_t> out(sizeof(Word));
        store_word<std::endian::big>(out.data(), hash_);
        return out;
    }

    size_t digest_size() const override { return sizeof(Word); }
    size_t block_size() const override { return 1; }

private:
    Word hash_ = offset_basis;
};

}  // namespace qln
