// XXH3's long-input loop in four 128-bit registers. SSE2 is part of every x86-64 processor; the
// kernel table still runs it only when the CPU probe allows it, so that the portable loop can be
// chosen too.
#include "core/algorithms/accel.h"

#ifdef QLN_X86_KERNELS
#include <emmintrin.h>

#include "core/algorithms/bytes.h"

namespace qln::accel {
namespace {

struct Vec {
    using T = __m128i;
    static constexpr int count = 4;
    static T load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(uint8_t* p, T x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); }
    static T set1(uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }
    static T add64(T a, T b) { return _mm_add_epi64(a, b); }
    static T xor_(T a, T b) { return _mm_xor_si128(a, b); }
    static T shr64(T x) { return _mm_srli_epi64(x, 47); }
    static T high32(T x) { return _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 1, 1)); }
    static T shl32_64(T x) { return _mm_slli_epi64(x, 32); }
    static T mul32(T a, T b) { return _mm_mul_epu32(a, b); }
    static T swap64(T x) { return _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)); }
};

#include "core/algorithms/xxh3_simd.inc"

}  // namespace

void xxh3_accumulate_sse2(uint64_t acc[8], const uint8_t* data, size_t stripes, size_t first, const uint8_t* secret) {
    accumulate(acc, data, stripes, first, secret);
}

}  // namespace qln::accel
#endif  // QLN_X86_KERNELS
