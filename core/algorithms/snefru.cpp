#include "core/algorithms/snefru.h"

#include <utility>

#include "core/algorithms/bytes.h"

namespace qln {
namespace {

constexpr uint32_t sbox[16][256] =
#include "core/algorithms/snefru_sboxes.inc"
    ;

// The S-boxes once more, each entry paired with its low byte in a 32-bit word. A step's table
// index is the low byte of its word, which the previous step has just XORed an entry into;
// loading that byte with the entry and XORing it onto the word's own low byte, which is known
// early, gives the next index ready for addressing. The chain of 512 dependent lookups per block
// is then one load and one XOR per step, with no byte extraction in it.
struct Entry {
    uint32_t low;
    uint32_t word;
};
// One object per box, so that each step addresses its box by its own base rather than by an
// offset the compiler folds into the index, which would put an addition back into the chain.
struct Box {
    Entry entry[256];
};
template <int B>
constexpr Box make_box() {
    Box box{};
    for (int v = 0; v < 256; ++v) box.entry[v] = {sbox[B][v] & 0xFF, sbox[B][v]};
    return box;
}
template <int B>
constexpr Box kBox = make_box<B>();

// One round of a pass: each word's low byte selects an S-box entry (box 0 of the pass for words
// 0, 1, 4, 5, ..., box 1 for words 2, 3, 6, 7, ...) that is XORed into both neighbours; then every
// word is rotated right. Each step depends on the one before, so the rotations are left to the end
// of the round, where they run side by side instead of lengthening every step. `index` carries the
// table index from step to step: the low byte of word K as step K sees it is the low byte it had
// before step K - 1 XORed with the low byte of step K - 1's entry.
template <int Box, int K>
[[gnu::always_inline]] inline void snefru_step(uint32_t x[16], uint32_t& index) {
    constexpr int b = Box + ((K & 2) ? 1 : 0);
    if constexpr (K == 0) index = x[0] & 0xFF;
    const uint32_t t = kBox<b>.entry[index].word;
    const uint32_t low = kBox<b>.entry[index].low;
    x[(K + 15) & 15] ^= t;
    if constexpr (K < 15) index = (x[K + 1] & 0xFF) ^ low;
    x[(K + 1) & 15] ^= t;
}

template <int Box, int Rotation, int... K>
[[gnu::always_inline]] inline void snefru_round(uint32_t x[16], std::integer_sequence<int, K...>) {
    uint32_t index = 0;
    (snefru_step<Box, K>(x, index), ...);
    ((x[K] = std::rotr(x[K], Rotation)), ...);
}

// The pass number is a template argument so that each step addresses its S-box directly. All of a
// block's 512 steps are forced inline: out of line, the sixteen words would live in memory and
// every step of the lookup chain would wait for a store to forward.
template <int Pass>
[[gnu::always_inline]] inline void snefru_pass(uint32_t x[16]) {
    constexpr auto words = std::make_integer_sequence<int, 16>{};
    snefru_round<2 * Pass, 16>(x, words);
    snefru_round<2 * Pass, 8>(x, words);
    snefru_round<2 * Pass, 16>(x, words);
    snefru_round<2 * Pass, 24>(x, words);
}

template <int... P>
[[gnu::always_inline]] inline void snefru_passes(uint32_t x[16], std::integer_sequence<int, P...>) {
    (snefru_pass<P>(x), ...);
}

}  // namespace

// N chaining words in, 16 - N message words (big-endian) from each block. The word count is a
// template argument so that every index is a constant and the compiler keeps the words in registers.
template <uint32_t N>
void Snefru<N>::compress_blocks(const uint8_t* data, size_t count) {
    for (; count != 0; --count, data += 64 - 4 * N) {
        uint32_t x[16];
        for (uint32_t i = 0; i < N; ++i) x[i] = chain_[i];
        for (uint32_t i = N; i < 16; ++i) x[i] = load_be32(data + 4 * (i - N));
        snefru_passes(x, std::make_integer_sequence<int, 8>{});
        for (uint32_t i = 0; i < N; ++i) chain_[i] ^= x[15 - i];
    }
}

template <uint32_t N>
std::vector<uint8_t> Snefru<N>::final() {
    // No pad byte: a partial last block is filled with zeros, and a block that holds only the
    // length, as wide as a block, always follows (even after an empty message or a whole block).
    this->template finish<kNoPadByte, 64 - 4 * N, std::endian::big>();
    std::vector<uint8_t> out(4 * N);
    store_words<std::endian::big>(out.data(), chain_, N);
    return out;
}

template class Snefru<4>;
template class Snefru<8>;

}  // namespace qln
