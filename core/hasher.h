// The one interface every checksum and hash implements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qln {

class WorkShare;

// A single-use hashing object: update any number of times, final exactly once, then destroy.
class Hasher {
public:
    virtual ~Hasher() = default;
    // Feeds the next `length` bytes of the message; chunk boundaries never change the result.
    virtual void update(const uint8_t* data, uint64_t length) = 0;
    // Returns the digest; the object is spent afterwards.
    virtual std::vector<uint8_t> final() = 0;
    // The number of bytes final() returns: fixed by the variant, known before any input.
    virtual size_t digest_size() const = 0;
    // The number of bytes the algorithm takes in at a time, fixed by the variant: the block HMAC
    // pads its key to, 1 for a checksum that takes bytes one by one. update() accepts any length;
    // lengths that are multiples of it are merely the cheapest to buffer.
    virtual size_t block_size() const = 0;
    // Offers threads that would otherwise wait to help with long updates from now on (`work` outlives
    // the updates); a hasher that cannot split its work ignores it.
    virtual void share_work(WorkShare* work) { (void)work; }
};

using HasherPtr = std::unique_ptr<Hasher>;

}  // namespace qln
