// XXH3's long-input loop in two 256-bit registers, built with -mavx2; the kernel table
// (kernels.cpp) runs it only where the processor and the OS support AVX2.
#include "core/algorithms/accel.h"

#ifdef QLN_X86_KERNELS
#include <immintrin.h>

#include "core/algorithms/bytes.h"

namespace qln::accel {
namespace {

struct Vec {
    using T = __m256i;
    static constexpr int count = 2;
    static T load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(uint8_t* p, T x) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x); }
    static T set1(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
    static T add64(T a, T b) { return _mm256_add_epi64(a, b); }
    static T xor_(T a, T b) { return _mm256_xor_si256(a, b); }
    static T shr64(T x) { return _mm256_srli_epi64(x, 47); }
    static T high32(T x) { return _mm256_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 1, 1)); }
    static T shl32_64(T x) { return _mm256_slli_epi64(x, 32); }
    static T mul32(T a, T b) { return _mm256_mul_epu32(a, b); }
    static T swap64(T x) { return _mm256_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)); }
};

#include "core/algorithms/xxh3_simd.inc"

}  // namespace

void xxh3_accumulate_avx2(uint64_t acc[8], const uint8_t* data, size_t stripes, size_t first, const uint8_t* secret) {
    accumulate(acc, data, stripes, first, secret);
}

}  // namespace qln::accel
#endif  // QLN_X86_KERNELS
