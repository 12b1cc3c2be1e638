// Fast non-cryptographic checksums: Adler-32 (RFC 1950), FNV-1/FNV-1a, MurmurHash3 (x86 32-bit,
// x64 128-bit), xxHash32/xxHash64 and XXH3 (64-bit and 128-bit), all with seed 0. Every digest is
// the final integer written big-endian, so its hex text reads like the usual written form of the
// value; XXH3's 128-bit value is written high half first, as xxhsum does.
//
// final() works on a copy of the fields and leaves the object unchanged.
#pragma once

#include <cstdint>

#include "core/block_base.h"
#include "core/hasher.h"

namespace qln {

class Adler32 : public Hasher {
public:
    void update(const uint8_t* data, uint64_t length) override;
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 4; }
    size_t block_size() const override { return 1; }

private:
    uint32_t a_ = 1;
    uint32_t b_ = 0;
};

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

// MurmurHash3 and xxHash take their input in blocks (stripes) through the block engine; the bytes
// left in its buffer are the tail that final() mixes in.

class Murmur32 : public BlockHasher<Murmur32, 4> {
public:
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 4; }
    void compress_blocks(const uint8_t* data, size_t count);

private:
    uint32_t h_ = 0;
};

class Murmur128 : public BlockHasher<Murmur128, 16> {
public:
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 16; }
    void compress_blocks(const uint8_t* data, size_t count);

private:
    uint64_t h1_ = 0;
    uint64_t h2_ = 0;
};

class Xxh32 : public BlockHasher<Xxh32, 16> {
public:
    Xxh32();
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 4; }
    void compress_blocks(const uint8_t* data, size_t count);

private:
    uint32_t lanes_[4];
};

class Xxh64 : public BlockHasher<Xxh64, 32> {
public:
    Xxh64();
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 8; }
    void compress_blocks(const uint8_t* data, size_t count);

private:
    uint64_t lanes_[4];
};

// XXH3 with the default secret and seed 0, as XXH3_64bits (8-byte digest) or XXH3_128bits (16).
// Inputs of up to 240 bytes are hashed whole by final(); longer ones go through 64-byte stripes in
// blocks of sixteen, whose loop has accelerated versions (accel.h). A stripe is taken in only once
// a byte after it has arrived, because the last stripe of the input is mixed differently.
class Xxh3 : public Hasher {
public:
    static constexpr size_t kStripe = 64;
    // At least the longest input hashed whole, in whole stripes.
    static constexpr size_t kBufferSize = 256;

    explicit Xxh3(size_t digest_size);
    void update(const uint8_t* data, uint64_t length) override;
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return digest_size_; }
    size_t block_size() const override { return kStripe; }

private:
    size_t digest_size_;
    uint64_t acc_[8];
    uint64_t total_ = 0;
    size_t stripe_ = 0;  // stripes of the current block taken in
    size_t fill_ = 0;    // bytes in buffer_, not yet taken in
    uint8_t buffer_[kBufferSize];
    uint8_t last_stripe_[kStripe];  // the last 64 bytes taken in, for a final stripe that reaches back
};

}  // namespace qln
