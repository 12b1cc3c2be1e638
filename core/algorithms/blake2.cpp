#include "core/algorithms/blake2.h"

#include <utility>

#include "core/algorithms/bytes.h"

namespace qln {
namespace {

// Message word order of each round; BLAKE2b's rounds 10 and 11 reuse rows 0 and 1.
constexpr uint8_t kSigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4}, {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13}, {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11}, {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5}, {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

constexpr uint64_t kIv64[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
                               0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
constexpr uint32_t kIv32[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// digest length | key length 0 << 8 | fanout 1 << 16 | depth 1 << 24
constexpr uint64_t param_word(uint64_t digest_length) { return 0x01010000 | digest_length; }

// The mixing function G with the rotation counts of the word width.
template <int R1, int R2, int R3, int R4, class W>
[[gnu::always_inline]] inline void mix(W& a, W& b, W& c, W& d, W x, W y) {
    a = a + b + x;
    d = std::rotr(W(d ^ a), R1);
    c = c + d;
    b = std::rotr(W(b ^ c), R2);
    a = a + b + y;
    d = std::rotr(W(d ^ a), R3);
    c = c + d;
    b = std::rotr(W(b ^ c), R4);
}

// One round with its message order fixed at compile time, so the word indices fold into constants.
// All of it is forced inline: compiled as a function of its own, the rounds would take the working
// words by reference and keep them in memory (a quarter slower for BLAKE2b).
template <size_t Round, int R1, int R2, int R3, int R4, class W>
[[gnu::always_inline]] inline void mix_round(W (&v)[16], const W (&m)[16]) {
    constexpr const uint8_t* s = kSigma[Round % 10];
    mix<R1, R2, R3, R4>(v[0], v[4], v[8], v[12], m[s[0]], m[s[1]]);
    mix<R1, R2, R3, R4>(v[1], v[5], v[9], v[13], m[s[2]], m[s[3]]);
    mix<R1, R2, R3, R4>(v[2], v[6], v[10], v[14], m[s[4]], m[s[5]]);
    mix<R1, R2, R3, R4>(v[3], v[7], v[11], v[15], m[s[6]], m[s[7]]);
    mix<R1, R2, R3, R4>(v[0], v[5], v[10], v[15], m[s[8]], m[s[9]]);
    mix<R1, R2, R3, R4>(v[1], v[6], v[11], v[12], m[s[10]], m[s[11]]);
    mix<R1, R2, R3, R4>(v[2], v[7], v[8], v[13], m[s[12]], m[s[13]]);
    mix<R1, R2, R3, R4>(v[3], v[4], v[9], v[14], m[s[14]], m[s[15]]);
}

template <int R1, int R2, int R3, int R4, class W, size_t... Rounds>
[[gnu::always_inline]] inline void all_rounds(W (&v)[16], const W (&m)[16], std::index_sequence<Rounds...>) {
    (mix_round<Rounds, R1, R2, R3, R4>(v, m), ...);
}

template <typename Word>
constexpr const Word* initial_value() {
    if constexpr (sizeof(Word) == 8)
        return kIv64;
    else
        return kIv32;
}

}  // namespace

template <typename Word>
Blake2<Word>::Blake2() {
    for (int i = 0; i < 8; ++i) h_[i] = initial_value<Word>()[i];
    h_[0] ^= static_cast<Word>(param_word(digest_size()));
}

template <typename Word>
void Blake2<Word>::compress(const uint8_t* block, bool last) {
    Word m[16];
    for (int i = 0; i < 16; ++i) m[i] = load_word<std::endian::little, Word>(block + sizeof(Word) * i);
    Word v[16];
    for (int i = 0; i < 8; ++i) {
        v[i] = h_[i];
        v[i + 8] = initial_value<Word>()[i];
    }
    v[12] ^= static_cast<Word>(t_);
    if constexpr (sizeof(Word) == 4) v[13] ^= static_cast<Word>(t_ >> 32);
    if (last) v[14] = ~v[14];
    if constexpr (sizeof(Word) == 8)
        all_rounds<32, 24, 16, 63>(v, m, std::make_index_sequence<12>{});
    else
        all_rounds<16, 12, 8, 7>(v, m, std::make_index_sequence<10>{});
    for (int i = 0; i < 8; ++i) h_[i] ^= v[i] ^ v[i + 8];
}

template <typename Word>
void Blake2<Word>::compress_blocks(const uint8_t* data, size_t count) {
    for (; count != 0; --count, data += this->block_bytes) {
        t_ += this->block_bytes;
        compress(data, false);
    }
}

template <typename Word>
std::vector<uint8_t> Blake2<Word>::final() {
    t_ += this->fill_;
    this->zero_fill();
    compress(this->buffer_, true);
    std::vector<uint8_t> out(sizeof h_);
    store_words<std::endian::little>(out.data(), h_, 8);
    return out;
}

template class Blake2<uint64_t>;
template class Blake2<uint32_t>;

}  // namespace qln
