// XXH3's long-input loop in one 512-bit register, built with the AVX-512 flags; the kernel table
// (kernels.cpp) runs it only where the processor and the OS support AVX-512.
#include "core/algorithms/accel.h"

#ifdef QLN_X86_KERNELS
// GCC 12's AVX-512 shift and shuffle intrinsics start from an undefined register and then warn that
// it may be used uninitialised (GCC bug 105593); the value is fully overwritten.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "core/algorithms/bytes.h"

namespace qln::accel {
namespace {

struct Vec {
    using T = __m512i;
    static constexpr int count = 1;
    static T load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static void store(uint8_t* p, T x) { _mm512_storeu_si512(p, x); }
    static T set1(uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }
    static T add64(T a, T b) { return _mm512_add_epi64(a, b); }
    static T xor_(T a, T b) { return _mm512_xor_si512(a, b); }
    static T shr64(T x) { return _mm512_srli_epi64(x, 47); }
    static T high32(T x) { return _mm512_shuffle_epi32(x, _MM_PERM_DDBB); }
    static T shl32_64(T x) { return _mm512_slli_epi64(x, 32); }
    static T mul32(T a, T b) { return _mm512_mul_epu32(a, b); }
    static T swap64(T x) { return _mm512_shuffle_epi32(x, _MM_PERM_BADC); }
};

#include "core/algorithms/xxh3_simd.inc"

}  // namespace

void xxh3_accumulate_avx512(uint64_t acc[8], const uint8_t* data, size_t stripes, size_t first, const uint8_t* secret) {
    accumulate(acc, data, stripes, first, secret);
}

}  // namespace qln::accel
#endif  // QLN_X86_KERNELS
