// SHA-1 and the SHA-2 family (FIPS 180-4).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/block_base.h"
#include "core/hasher.h"

namespace qln {

class Sha1 : public BlockHasher<Sha1, 64> {
public:
    Sha1();
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return 20; }
    void compress_blocks(const uint8_t* data, size_t count) { compress(state_, data, count); }

    // Compresses `blocks` consecutive 64-byte blocks into `state`.
    static void compress(uint32_t state[5], const uint8_t* data, size_t blocks);

private:
    uint32_t state_[5];
};

// SHA-224 and SHA-256: one engine, told its initial value and how many digest bytes to emit.
class Sha256 : public BlockHasher<Sha256, 64> {
public:
    using Words = std::array<uint32_t, 8>;

    Sha256(const Words& iv, size_t digest_length);
    // SHA-224 for 28 digest bytes, SHA-256 for 32.
    explicit Sha256(size_t digest_length);
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return digest_length_; }
    void compress_blocks(const uint8_t* data, size_t count) { compress(state_, data, count); }

    static void compress(uint32_t state[8], const uint8_t* data, size_t blocks);

private:
    uint32_t state_[8];
    uint64_t digest_length_;
};

// SHA-384, SHA-512, SHA-512/224 and SHA-512/256.
class Sha512 : public BlockHasher<Sha512, 128> {
public:
    using Words = std::array<uint64_t, 8>;

    Sha512(const Words& iv, size_t digest_length);
    // SHA-512/224 for 28 digest bytes, SHA-512/256 for 32, SHA-384 for 48, SHA-512 for 64.
    explicit Sha512(size_t digest_length);
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return digest_length_; }
    void compress_blocks(const uint8_t* data, size_t count) { compress(state_.data(), data, count); }

    // Pads and compresses the last block(s); the chaining words are the result.
    const Words& finish_words();

    static void compress(uint64_t state[8], const uint8_t* data, size_t blocks);

private:
    Words state_;
    uint64_t digest_length_;
};

// The SHA-512/t initial value for the text "SHA-512/t" (FIPS 180-4 5.3.6): SHA-512 of that text
// under the SHA-512 initial value XORed with a5a5...a5. Pure; sha512_224_iv and sha512_256_iv keep
// their results.
Sha512::Words sha512t_iv(std::string_view text);

// The kept initial values of SHA-512/224 and SHA-512/256, computed on first use in the process.
const Sha512::Words& sha512_224_iv();
const Sha512::Words& sha512_256_iv();

}  // namespace qln
