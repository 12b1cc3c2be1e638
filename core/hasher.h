// The one interface every checksum and hash implements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qln {

class WorkShare;
class TreeHashing;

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
    // For a hash whose message is a tree of independent parts (BLAKE3): lets far parts of the message
    // be hashed apart, on other threads. Null for a hash whose every step needs the one before.
    virtual TreeHashing* tree() { return nullptr; }
};

using HasherPtr = std::unique_ptr<Hasher>;

// One part of a tree hash's message, hashed apart from the rest.
class TreePart {
public:
    virtual ~TreePart() = default;
    // The part's next bytes, in order: a whole number of the tree's units, except that the last call
    // may end with a partial unit only where the part ends.
    virtual void update(const uint8_t* data, uint64_t length) = 0;
};

// A tree hash cuts its message into parts that are hashed independently and joined: a part is a
// power-of-two number of units that starts at a multiple of its own length.
class TreeHashing {
public:
    virtual ~TreeHashing() = default;
    // Bytes of one unit of the tree.
    virtual uint64_t tree_unit() const = 0;
    // A part of `length` bytes (a power-of-two number of units) at `offset` (a multiple of `length`),
    // to be fed all its bytes on any thread.
    virtual std::unique_ptr<TreePart> part(uint64_t offset, uint64_t length) const = 0;
    // Takes in a part fed all its bytes, as if they had been given to update() here: the message so
    // far must end where the part starts, and at least one more byte must follow the part.
    virtual void append_part(TreePart& part) = 0;
};

}  // namespace qln
