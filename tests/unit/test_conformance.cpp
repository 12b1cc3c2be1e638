// What every catalogue row must show whatever its family: the digest depends on the bytes alone,
// not on how they are split into updates (empty ones included), nor on their alignment in memory,
// and its size is known before any input.
// Lengths and cuts fall around every block size in use: 4, 16 and 32 (MurmurHash3, xxHash), 32, 48
// and 64 (GOST, Snefru, the MD family), 128 (SHA-512, HAVAL, BLAKE2b), the Keccak rates 72 to 168,
// BLAKE3's 1,024-byte chunks, and XXH3's 240-byte short inputs, 256-byte buffer and 1 KiB blocks.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/algorithms/hmac.h"
#include "test_helpers.h"

namespace qln {
namespace {

using test::digest_in_pieces;
using test::digest_of;
using test::pseudo_random_bytes;

// Every row: one update, byte by byte, and random splits with empty updates give one digest.
TEST(Conformance, EveryLengthByteByByteAndInRandomPieces) {
    std::mt19937_64 rng(20261213);
    for (size_t length : {0u,   1u,   3u,   55u,  56u,  63u,  64u,  65u,  111u,  112u,  127u,  128u,  129u,
                          135u, 136u, 143u, 144u, 240u, 241u, 256u, 257u, 1023u, 1024u, 1025u, 2049u, 5000u}) {
        std::vector<uint8_t> data = pseudo_random_bytes(length, length + 1);
        for (const AlgorithmInfo& info : algorithm_catalogue()) {
            const std::vector<uint8_t> expected = digest_of(info, data);
            ASSERT_FALSE(expected.empty()) << info.id;

            HasherPtr bytewise = info.factory();
            for (uint8_t b : data) bytewise->update(&b, 1);
            EXPECT_EQ(bytewise->final(), expected) << info.id << " byte by byte, length " << length;

            HasherPtr split = info.factory();
            size_t at = 0;
            while (at < data.size()) {
                size_t piece = std::uniform_int_distribution<size_t>(0, 300)(rng);
                piece = std::min(piece, data.size() - at);
                split->update(data.data() + at, piece);  // zero-length pieces included
                at += piece;
            }
            split->update(data.data(), 0);
            EXPECT_EQ(split->final(), expected) << info.id << " random splits, length " << length;
        }
    }
}

// A cut at every offset of a message three of the widest blocks long (168-byte Keccak rate), an
// empty update after it, then a piece of d bytes and another empty update: top-ups that stay short,
// that exactly complete a block and that run past it, whole blocks straight from the input, and
// empty updates on an empty, a partly filled and (where a family holds its last block back) a full
// buffer.
TEST(Conformance, CutAtEveryOffset) {
    const std::vector<uint8_t> data = pseudo_random_bytes(3 * 168 + 5, 21);
    for (const AlgorithmInfo& info : algorithm_catalogue()) {
        const std::vector<uint8_t> whole = digest_of(info, data);
        for (size_t i = 0; i <= data.size(); ++i) {
            for (size_t d : {1u, 7u, 64u, 72u}) {
                const size_t j = std::min(data.size(), i + d);
                HasherPtr h = info.factory();
                h->update(data.data(), i);
                h->update(data.data() + i, 0);
                h->update(data.data() + i, j - i);
                h->update(data.data() + j, 0);
                h->update(data.data() + j, data.size() - j);
                ASSERT_EQ(h->final(), whole) << info.id << " cut at " << i << " and " << j;
            }
        }
    }
}

// Longer input in pieces of fixed patterns: exactly on, one before and one after the block and
// chunk boundaries, with empty updates between them, and pieces that grow by one byte each, so the
// buffered part ends at every possible fill.
TEST(Conformance, PiecesAcrossBlockAndChunkBoundaries) {
    const std::vector<uint8_t> data = pseudo_random_bytes(5 * 1024 + 77, 31);
    const std::vector<std::vector<size_t>> schedules = {
        // clang-format off
        {64},       {128},      {1024},     {1024, 0},        {63, 1}, {127, 1, 0}, {1023, 1},
        {1, 1023},  {1025},     {2048, 3, 4093},              {0, 7, 0, 13},        {47, 49, 31, 33},
        {64, 0, 1000},          {1, 3, 55, 56, 63, 64, 65, 111, 112, 127, 128, 129, 200}};
    // clang-format on
    for (const AlgorithmInfo& info : algorithm_catalogue()) {
        const std::vector<uint8_t> whole = digest_of(info, data);
        for (const auto& pieces : schedules)
            EXPECT_EQ(digest_in_pieces(info, data.data(), data.size(), pieces), whole)
                << info.id << ", pieces from " << pieces[0] << ", " << pieces[1 % pieces.size()];
        HasherPtr h = info.factory();
        for (size_t at = 0, piece = 1; at < data.size(); at += piece, ++piece)
            h->update(data.data() + at, std::min(piece, data.size() - at));
        EXPECT_EQ(h->final(), whole) << info.id << " in growing pieces";
    }
}

// Unaligned input must not change a digest (word loads from odd addresses).
TEST(Conformance, AnyAlignment) {
    const std::vector<uint8_t> data = pseudo_random_bytes(4099, 99);
    for (size_t offset : {1u, 3u, 7u}) {
        std::vector<uint8_t> shifted(data.size() + offset);
        std::copy(data.begin(), data.end(), shifted.begin() + offset);
        for (const AlgorithmInfo& info : algorithm_catalogue()) {
            HasherPtr b = info.factory();
            b->update(shifted.data() + offset, data.size());
            EXPECT_EQ(b->final(), digest_of(info, data)) << info.id << " at offset " << offset;
        }
    }
}

// A row's hasher, and HMAC over it, tell the catalogue's digest size before any input.
TEST(Conformance, DigestSizeKnownBeforeInput) {
    for (const AlgorithmInfo& info : algorithm_catalogue()) {
        EXPECT_EQ(info.factory()->digest_size(), info.digest_size) << info.id;
        EXPECT_NE(info.factory()->block_size(), 0u) << info.id;
        if (HasherPtr hmac = make_hmac(info, "key")) {
            EXPECT_EQ(hmac->digest_size(), info.digest_size) << info.id;
        }
    }
}

}  // namespace
}  // namespace qln
