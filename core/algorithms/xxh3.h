// XXH3 with the default secret and seed 0, as XXH3_64bits (8-byte digest) or XXH3_128bits (16). The
// digest is the value big-endian, the 128-bit one high half first as xxhsum writes it; final()
// leaves the object unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/hasher.h"

namespace qln {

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
