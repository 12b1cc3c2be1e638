// SHA-512 block compression for processors with AVX-512 (sha512_simd.inc): the schedule uses
// the 256-bit forms of the AVX-512 rotate and three-way logic instructions, which halve its
// operation count. Built with the AVX-512 flags and -mbmi2; sha.cpp calls in only when the processor
// has AVX-512 and BMI2.
#include "core/algorithms/accel.h"

#ifdef QLN_X86_KERNELS
#include <immintrin.h>

#include <utility>

#include "core/algorithms/sha_constants.h"

namespace qln::accel {
namespace {

inline __m256i sigma0(__m256i x) {
    return _mm256_ternarylogic_epi64(_mm256_ror_epi64(x, 1), _mm256_ror_epi64(x, 8), _mm256_srli_epi64(x, 7), 0x96);
}
inline __m256i sigma1(__m256i x) {
    return _mm256_ternarylogic_epi64(_mm256_ror_epi64(x, 19), _mm256_ror_epi64(x, 61), _mm256_srli_epi64(x, 6), 0x96);
}

inline __m256i shift_in(__m256i lo, __m256i hi) { return _mm256_alignr_epi64(hi, lo, 1); }

#include "core/algorithms/sha512_simd.inc"

}  // namespace

void sha512_compress_avx512(uint64_t state[8], const uint8_t* data, size_t blocks) {
    compress_blocks(state, data, blocks);
}

}  // namespace qln::accel
#endif  // QLN_X86_KERNELS
