// SHA-512 block compression for processors with AVX2 and BMI2 and no AVX-512. Built with -mavx2
// -mbmi2; sha.cpp calls in only when the processor has both and no AVX-512.
//
// The message schedule takes two blocks at once, one in each 128-bit half of a register. Without
// a rotate instruction each sigma costs nine operations, and four words of one block per register
// (as the AVX-512 kernel has them) would need sigma1 twice per four words, as the upper two depend
// on the lower two; two words of each of two blocks depend on no word of their own step (W[t]
// takes s1 of W[t-2], W[t+1] of W[t-1]), so one sigma0 and one sigma1 serve four words, and the
// byte shifts stay within each half. The rounds run on general registers (sha512_rounds.inc).
#include "core/algorithms/accel.h"

#ifdef QLN_X86_KERNELS
#include <immintrin.h>

#include <algorithm>
#include <utility>

#include "core/algorithms/sha_constants.h"

namespace qln::accel {
namespace {

template <int N>
inline __m256i rotr(__m256i x) {
    return _mm256_or_si256(_mm256_srli_epi64(x, N), _mm256_slli_epi64(x, 64 - N));
}
inline __m256i sigma0(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(rotr<1>(x), rotr<8>(x)), _mm256_srli_epi64(x, 7));
}
inline __m256i sigma1(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(rotr<19>(x), rotr<61>(x)), _mm256_srli_epi64(x, 6));
}

#include "core/algorithms/sha512_rounds.inc"

// Step s (0..39) of a pair's schedule gives words 2s and 2s+1 of both blocks, plus K, stored as
// {first.2s, first.2s+1, second.2s, second.2s+1}. x holds the last eight steps, step s in x[s % 8].

// Step J of 0..7: words 2J and 2J+1 of the two blocks, byte-swapped.
template <int J>
[[gnu::always_inline]] inline void load_step(const uint8_t* first, const uint8_t* second, __m256i (&x)[8],
                                             __m256i* wk) {
    const __m256i swap = _mm256_set_epi8(8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                         15, 0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16 * J));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * J));
    x[J] = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1), swap);
    const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kSha512K + 2 * J));
    _mm256_store_si256(wk + J, _mm256_add_epi64(x[J], _mm256_broadcastsi128_si256(k)));
}

template <int... J>
[[gnu::always_inline]] inline void load_steps(const uint8_t* first, const uint8_t* second, __m256i (&x)[8], __m256i* wk,
                                              std::integer_sequence<int, J...>) {
    (load_step<J>(first, second, x, wk), ...);
}

// A step s >= 8 with s % 8 == J; `k` points at K[2s], `wk` at the step's place.
template <int J>
[[gnu::always_inline]] inline void schedule_step(__m256i (&x)[8], const uint64_t* k, __m256i* wk) {
    // W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16] for t = 2s, 2s+1; x[J] holds W[t-16].
    __m256i& x0 = x[J];
    const __m256i w7 = _mm256_alignr_epi8(x[(J + 5) & 7], x[(J + 4) & 7], 8);
    const __m256i w15 = _mm256_alignr_epi8(x[(J + 1) & 7], x0, 8);
    x0 = _mm256_add_epi64(_mm256_add_epi64(x0, sigma0(w15)), _mm256_add_epi64(w7, sigma1(x[(J + 7) & 7])));
    const __m128i kk = _mm_load_si128(reinterpret_cast<const __m128i*>(k));
    _mm256_store_si256(wk, _mm256_add_epi64(x0, _mm256_broadcastsi128_si256(kk)));
}

// Steps s..s+7 (s a multiple of 8), alone: the first pair's schedule.
template <int... J>
[[gnu::always_inline]] inline void eight_steps(__m256i (&x)[8], int s, __m256i* wk, std::integer_sequence<int, J...>) {
    (schedule_step<J>(x, kSha512K + 2 * (s + J), wk + s + J), ...);
}

// Round R (0..39) of forty, the variables renamed rather than shifted, and after every fifth round a
// step of the next pair's schedule: so the vector work runs beside the latency-bound rounds instead
// of before them, and the rounds read words stored a whole pair earlier (a load right after a wider
// store would have to forward part of it, which stalls). `w` is the first of the forty rounds'
// words, two of every four in the pair's schedule. Forced inline, as is all it calls: GCC would
// otherwise call the steps as functions, and the eight working variables would then go through
// memory on every call.
template <int R>
[[gnu::always_inline]] inline void round_and_step(uint64_t (&v)[8], const uint64_t* w, __m256i (&x)[8],
                                                  const uint64_t* k, __m256i* wk_next) {
    round(v[(0 - R) & 7], v[(1 - R) & 7], v[(2 - R) & 7], v[(3 - R) & 7], v[(4 - R) & 7], v[(5 - R) & 7],
          v[(6 - R) & 7], v[(7 - R) & 7], w[4 * (R / 2) + (R & 1)]);
    if constexpr (R % 5 == 4) schedule_step<R / 5>(x, k + 2 * (R / 5), wk_next + R / 5);
}

template <int... R>
[[gnu::always_inline]] inline void forty_rounds(uint64_t (&v)[8], const uint64_t* w, __m256i (&x)[8], const uint64_t* k,
                                                __m256i* wk_next, std::integer_sequence<int, R...>) {
    (round_and_step<R>(v, w, x, k, wk_next), ...);
}

void compress_blocks(uint64_t state[8], const uint8_t* data, size_t blocks) {
    // Blocks go in pairs, each pair's schedule computed during the rounds of the pair before, eight
    // steps in each forty rounds; a last block alone is scheduled beside itself, and the last pair
    // schedules itself once more, unused. One body of forty rounds serves the four forties of a
    // pair: a body of eighty ran at two thirds of the speed (AMD EPYC), too large for the processor's
    // cache of decoded instructions.
    alignas(32) __m256i buffers[2][40];
    __m256i x[8];
    load_steps(data, blocks > 1 ? data + 128 : data, x, buffers[0], std::make_integer_sequence<int, 8>{});
    for (int s = 8; s < 40; s += 8) eight_steps(x, s, buffers[0], std::make_integer_sequence<int, 8>{});
    for (size_t n = 0; n < blocks; n += 2, data += 256) {
        const uint64_t* wk = reinterpret_cast<const uint64_t*>(buffers[(n / 2) & 1]);
        __m256i* wk_next = buffers[(n / 2 + 1) & 1];
        const uint8_t* first = n + 2 < blocks ? data + 256 : data;
        load_steps(first, n + 3 < blocks ? data + 384 : first, x, wk_next, std::make_integer_sequence<int, 8>{});
        const int quarters = n + 1 < blocks ? 4 : 2;
        uint64_t v[8];
        for (int q = 0; q < quarters; ++q) {
            if ((q & 1) == 0) std::copy(state, state + 8, v);
            // Rounds 40 (q % 2) on of the pair's block q / 2, beside steps 8 (q + 1) on of the next pair.
            forty_rounds(v, wk + 80 * (q & 1) + 2 * (q >> 1), x, kSha512K + 16 * (q + 1), wk_next + 8 * (q + 1),
                         std::make_integer_sequence<int, 40>{});
            if ((q & 1) == 1)
                for (int i = 0; i < 8; ++i) state[i] += v[i];
        }
    }
}

}  // namespace

void sha512_compress_avx2(uint64_t state[8], const uint8_t* data, size_t blocks) {
    if (blocks != 0) compress_blocks(state, data, blocks);
}

}  // namespace qln::accel
#endif  // QLN_X86_KERNELS
