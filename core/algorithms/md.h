// MD4 (RFC 1320), MD5 (RFC 1321) and the eDonkey/eMule chunked MD4.
#pragma once

#include "core/block_base.h"
#include "core/hasher.h"

namespace qln {

// The MD4 engine on its own, shared by Md4 and the two engines of Ed2k.
class Md4Core : public BlockBase<Md4Core, 64> {
public:
    void compress_blocks(const uint8_t* data, size_t count);
    // Pads and returns A, B, C, D little-endian; the engine is spent until reset().
    std::vector<uint8_t> digest();
    void reset();

    uint32_t a = 0x67452301, b = 0xefcdab89, c = 0x98badcfe, d = 0x10325476;
};

class Md4 : public Hasher {
public:
    void update(const uint8_t* data, uint64_t length) override { core_.absorb(data, length); }
    std::vector<uint8_t> final() override { return core_.digest(); }
    size_t digest_size() const override { return 16; }
    size_t block_size() const override { return Md4Core::block_bytes; }

private:
    Md4Core core_;
};

class Md5 : public BlockHasher<Md5, 64> {
public:
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 16; }
    void compress_blocks(const uint8_t* data, size_t count);

private:
    uint32_t a_ = 0x67452301, b_ = 0xefcdab89, c_ = 0x98badcfe, d_ = 0x10325476;
};

class Ed2k : public Hasher {
public:
    static constexpr uint64_t chunk_size = 9728000;  // 9,500 KiB

    void update(const uint8_t* data, uint64_t length) override;
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 16; }
    size_t block_size() const override { return Md4Core::block_bytes; }

private:
    Md4Core chunk_;
    Md4Core outer_;
    uint64_t chunk_fill_ = 0;
    uint64_t chunk_count_ = 0;
};

}  // namespace qln
