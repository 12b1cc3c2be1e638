// The one interface every checksum and hash implements.
#pragma once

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
    // Offers threads that would otherwise wait to help with long updates from now on (`work` outlives
    // the updates); a hasher that cannot split its work ignores it.
    virtual void share_work(WorkShare* work) { (void)work; }
};

using HasherPtr = std::unique_ptr<Hasher>;

}  // namespace qln
