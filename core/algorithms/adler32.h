// Adler-32 (RFC 1950), the checksum of zlib. The digest is the 32-bit value big-endian, so its hex
// text reads like the usual written form of the value; final() leaves the object unchanged.
#pragma once

#include <cstdint>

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

}  // namespace qln
