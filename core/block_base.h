// The one block engine: the buffering every block-at-a-time family shares, and the Merkle-Damgard
// ending set by pad byte, length-field width and byte order. A family derives from
// BlockHasher<Family, N> (or, inside another hasher, BlockBase<Family, N>) and supplies its
// compression:
//
//     void compress_blocks(const uint8_t* data, size_t count);  // `count` whole blocks of N bytes
//
// which the engine calls directly (no virtual call), with as many consecutive blocks as the input
// holds, so the compression can keep its state in registers from one block to the next.
//
// Two rules change how blocks are taken in (BlockRules): a family whose compression must know the
// message's last block (BLAKE2) has the engine hold it back, and a family whose block length is
// chosen at run time (the Keccak sponge, by its rate) gives it to the engine. BLAKE3, whose blocks
// live inside 1 KiB chunks hashed several at a time, keeps loops of its own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/algorithms/bytes.h"
#include "core/hasher.h"

namespace qln {

// The pad-byte value of an ending that appends none (Snefru).
inline constexpr int kNoPadByte = -1;

// How a family takes its blocks in; the defaults suit the Merkle-Damgard families.
struct BlockRules {
    // A block the input completes stays in the buffer until more input arrives, so the family's
    // ending always finds the message's last block there, whole or partial (empty only for an
    // empty message): for a compression that flags the last block (BLAKE2).
    bool hold_last_block = false;
    // The block length is the family's own Hasher::block_size(), fixed for the object's life and
    // at most N, rather than N: for a block chosen at run time (the Keccak sponge's rate).
    bool length_from_family = false;

    bool operator==(const BlockRules&) const = default;
};

template <typename Family, size_t N, BlockRules Rules = BlockRules{}>
class BlockBase {
public:
    // Bytes in a block: N, the most there can be for a family that gives its own length.
    static constexpr size_t block_bytes = N;

    // Buffered input of any length, 0 included. Whole blocks are compressed straight from `data`;
    // only a partial block at either end, or a held last block, is copied into the buffer.
    void absorb(const uint8_t* data, uint64_t length) {
        total_ += length;
        if (length == 0) return;
        const uint64_t n = block_length();
        if (fill_ != 0) {
            const uint64_t take = n - fill_ < length ? n - fill_ : length;
            std::memcpy(buffer_ + fill_, data, static_cast<size_t>(take));
            fill_ += take;
            data += take;
            length -= take;
            if (fill_ < n || (Rules.hold_last_block && length == 0)) return;
            compress(buffer_, 1);
            fill_ = 0;
        }
        // What stays in the buffer: the partial block at the end, or the held last block when the
        // input ends on a block boundary (with hold_last_block, `length` is not 0 here).
        uint64_t rest = length % n;
        if (Rules.hold_last_block && rest == 0) rest = n;
        if (length > rest) {
            compress(data, static_cast<size_t>((length - rest) / n));
            data += length - rest;
        }
        if (rest != 0) std::memcpy(buffer_, data, static_cast<size_t>(rest));
        fill_ = rest;
    }

protected:
    // The Merkle-Damgard ending: `Pad` (or no byte for kNoPadByte), zeros, and the message length
    // in bits in a field of `LengthBytes` bytes in `Order` that closes the last block; one block is
    // compressed, or two when the field does not fit after the buffered bytes. The engine is spent.
    template <int Pad, size_t LengthBytes, std::endian Order>
    void finish() {
        static_assert(LengthBytes >= 8 && LengthBytes <= N, "the length field holds 64 bits and fits a block");
        // The bit count has 67 bits: a field wider than eight bytes takes the top three as well.
        uint8_t field[LengthBytes] = {};
        if constexpr (Order == std::endian::big) {
            store_be64(field + LengthBytes - 8, total_ << 3);
            if constexpr (LengthBytes > 8) field[LengthBytes - 9] = static_cast<uint8_t>(total_ >> 61);
        } else {
            store_le64(field, total_ << 3);
            if constexpr (LengthBytes > 8) field[8] = static_cast<uint8_t>(total_ >> 61);
        }
        finish_with_trailer(Pad, field, LengthBytes);
    }

    // The ending of a family with a trailer of its own (HAVAL): `pad` (or no byte for
    // kNoPadByte), zeros, and the `length` bytes of `trailer` closing the last block.
    void finish_with_trailer(int pad, const uint8_t* trailer, size_t length) {
        static_assert(Rules == BlockRules{}, "these endings follow a partial block of N-byte blocks");
        size_t at = static_cast<size_t>(fill_);
        if (pad != kNoPadByte) buffer_[at++] = static_cast<uint8_t>(pad);
        if (at > N - length) {
            std::memset(buffer_ + at, 0, N - at);
            compress(buffer_, 1);
            at = 0;
        }
        std::memset(buffer_ + at, 0, N - length - at);
        std::memcpy(buffer_ + (N - length), trailer, length);
        compress(buffer_, 1);
        fill_ = 0;
    }

    // Zero-fills a partial last block and compresses it; does nothing when no byte is buffered.
    // For the families that end without a length field in the last block (GOST, PHP's Salsa).
    void compress_zero_padded() {
        if (fill_ == 0) return;
        zero_fill();
        compress(buffer_, 1);
        fill_ = 0;
    }

    // Zeros after the buffered bytes, to the end of the block: the start of an ending a family
    // writes itself (BLAKE2, Keccak).
    void zero_fill() { std::memset(buffer_ + fill_, 0, static_cast<size_t>(block_length() - fill_)); }

    uint64_t block_length() const {
        if constexpr (Rules.length_from_family)
            return static_cast<const Family*>(this)->Family::block_size();  // no virtual call
        else
            return N;
    }

    uint8_t buffer_[N] = {};
    // Valid bytes in buffer_. Between calls below the block length, or, with hold_last_block, up
    // to it and 0 only before the first byte.
    uint64_t fill_ = 0;
    uint64_t total_ = 0;  // message bytes absorbed, for the length field

private:
    // Every call into the family goes through here, one out-of-line call per run of blocks, so the
    // family's compression is compiled once, as a function of its own. Called from the two places
    // above, GCC would otherwise compile it a second time for the single buffered block, and with two
    // copies it keeps unrolled steps out of line, their working words in memory. (noipa: neither
    // inlined nor specialised; clang has no such attribute and no such specialisation by default.)
#if defined(__clang__)
    [[gnu::noinline]]
#else
    [[gnu::noipa]]
#endif
    void
    compress(const uint8_t* data, size_t count) {
        static_cast<Family*>(this)->compress_blocks(data, count);
    }
};

// A Hasher whose input goes through the engine: update() absorbs, and the block size is N unless
// the family answers its own. The family adds final(), digest_size() and compress_blocks().
template <typename Family, size_t N, BlockRules Rules = BlockRules{}>
class BlockHasher : public Hasher, public BlockBase<Family, N, Rules> {
public:
    void update(const uint8_t* data, uint64_t length) override { this->absorb(data, length); }
    size_t block_size() const override { return N; }
};

}  // namespace qln
