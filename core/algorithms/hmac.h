// HMAC (RFC 2104) over any catalogue variant that has a block size.
#pragma once

#include <string_view>

#include "core/catalogue.h"

namespace qln {

class Hmac : public Hasher {
public:
    // Prepares the inner hasher with the key padded (or first hashed) to `block_size` bytes.
    Hmac(const AlgorithmInfo& algorithm, size_t block_size, std::string_view key);
    void update(const uint8_t* data, uint64_t length) override { inner_->update(data, length); }
    std::vector<uint8_t> final() override;
    size_t digest_size() const override { return inner_->digest_size(); }
    size_t block_size() const override { return inner_->block_size(); }

private:
    const AlgorithmInfo& algorithm_;
    HasherPtr inner_;
    std::vector<uint8_t> outer_key_;
};

// The HMAC block size for a catalogue id, or 0 when HMAC is not offered for it.
size_t hmac_block_size(std::string_view id);

// A new Hmac over `algorithm` with `key`, or nullptr when the id has no block size.
HasherPtr make_hmac(const AlgorithmInfo& algorithm, std::string_view key);

}  // namespace qln
