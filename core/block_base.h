// The one block engine: the buffering every block-at-a-time family shares, and the Merkle-Damgard
// ending set by pad byte, length-field width and byte order. A family derives from
// BlockBase<Family, N> and supplies only its compression:
//
//     void compress_blocks(const uint8_t* data, size_t count);  // `count` whole blocks of N bytes
//
// which the engine calls directly (no virtual call), with as many consecutive blocks as the input
// holds, so the compression can keep its state in registers from one block to the next.
//
// Keccak absorbs at a rate chosen at run time and BLAKE2/BLAKE3 hold back the last block until
// they know it is the last, so they keep loops of their own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/algorithms/bytes.h"

namespace qln {

// The pad-byte value of an ending that appends none (Snefru).
inline constexpr int kNoPadByte = -1;

template <typename Family, size_t N>
class BlockBase {
public:
    // Bytes in a block.
    static constexpr size_t block_bytes = N;

    // Buffered input of any length, 0 included. Whole blocks are compressed straight from `data`;
    // only a partial block at either end is copied into the buffer.
    void absorb(const uint8_t* data, uint64_t length) {
        total_ += length;
        if (length == 0) return;
        if (fill_ != 0) {
            const uint64_t take = N - fill_ < length ? N - fill_ : length;
            std::memcpy(buffer_ + fill_, data, static_cast<size_t>(take));
            fill_ += take;
            data += take;
            length -= take;
            if (fill_ < N) return;
            compress(buffer_, 1);
            fill_ = 0;
        }
        if (length >= N) {
            compress(data, static_cast<size_t>(length / N));
            data += length - length % N;
            length %= N;
        }
        if (length != 0) std::memcpy(buffer_, data, static_cast<size_t>(length));
        fill_ = length;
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
        std::memset(buffer_ + fill_, 0, static_cast<size_t>(N - fill_));
        compress(buffer_, 1);
        fill_ = 0;
    }

    uint8_t buffer_[N] = {};
    uint64_t fill_ = 0;   // valid bytes in buffer_, always below N between calls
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

}  // namespace qln
