// SHA-512 block compression for processors with AVX2 and BMI2 (sha512_simd.inc), rotating the
// schedule words by shift pairs. Built with -mavx2 -mbmi2; sha.cpp calls in only when the
// processor has both and no AVX-512.
#include "core/algorithms/accel.h"

#ifdef QLN_X86_KERNELS
#include <immintrin.h>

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

inline __m256i shift_in(__m256i lo, __m256i hi) {
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(lo, hi, 0x21), lo, 8);
}

#include "core/algorithms/sha512_simd.inc"

}  // namespace

void sha512_compress_avx2(uint64_t state[8], const uint8_t* data, size_t blocks) {
    compress_blocks(state, data, blocks);
}

}  // namespace qln::accel
#endif  // QLN_X86_KERNELS
