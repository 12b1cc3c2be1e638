// BLAKE3: eight inputs at a time in 256-bit registers, built with -mavx2; the kernel table
// (kernels.cpp) runs it only where the processor and the OS support AVX2.
#include "core/algorithms/accel.h"

#ifdef QLN_X86_KERNELS
#include <immintrin.h>

namespace qln::accel {
namespace {

struct Vec {
    using T = __m256i;
    static constexpr size_t lanes = 8;
    static T add(T a, T b) { return _mm256_add_epi32(a, b); }
    static T xor_(T a, T b) { return _mm256_xor_si256(a, b); }
    static T set1(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
    static T load(const uint32_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(uint32_t* p, T x) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), x); }
    static T rot16(T x) {
        const __m256i r = _mm256_set_epi8(13, 12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2, 13, 12, 15, 14, 9, 8,
                                          11, 10, 5, 4, 7, 6, 1, 0, 3, 2);
        return _mm256_shuffle_epi8(x, r);
    }
    static T rot12(T x) { return _mm256_or_si256(_mm256_srli_epi32(x, 12), _mm256_slli_epi32(x, 20)); }
    static T rot8(T x) {
        const __m256i r = _mm256_set_epi8(12, 15, 14, 13, 8, 11, 10, 9, 4, 7, 6, 5, 0, 3, 2, 1, 12, 15, 14, 13, 8, 11,
                                          10, 9, 4, 7, 6, 5, 0, 3, 2, 1);
        return _mm256_shuffle_epi8(x, r);
    }
    static T rot7(T x) { return _mm256_or_si256(_mm256_srli_epi32(x, 7), _mm256_slli_epi32(x, 25)); }

    // Eight rows of eight words become eight columns.
    static void transpose8(T (&r)[8]) {
        T t[8], u[8];
        for (int i = 0; i < 8; i += 2) {
            t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
            t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
        }
        for (int q = 0; q < 8; q += 4) {
            u[q] = _mm256_unpacklo_epi64(t[q], t[q + 2]);
            u[q + 1] = _mm256_unpackhi_epi64(t[q], t[q + 2]);
            u[q + 2] = _mm256_unpacklo_epi64(t[q + 1], t[q + 3]);
            u[q + 3] = _mm256_unpackhi_epi64(t[q + 1], t[q + 3]);
        }
        // u[4q + j] now holds, in 128-bit half L, word 4L + j of rows 4q..4q+3.
        for (int j = 0; j < 4; ++j) {
            r[j] = _mm256_permute2x128_si256(u[j], u[4 + j], 0x20);
            r[4 + j] = _mm256_permute2x128_si256(u[j], u[4 + j], 0x31);
        }
    }
    static void transpose_block(const uint8_t* const inputs[], size_t offset, T m[16]) {
        for (int half = 0; half < 2; ++half) {
            T r[8];
            for (int i = 0; i < 8; ++i)
                r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(inputs[i] + offset + 32 * half));
            transpose8(r);
            for (int j = 0; j < 8; ++j) m[8 * half + j] = r[j];
        }
    }
};

#include "core/algorithms/blake3_simd.inc"

}  // namespace

void blake3_hash_many_avx2(const uint8_t* const inputs[], size_t count, size_t blocks, const uint32_t key[8],
                           uint64_t counter, bool increment_counter, uint32_t flags, uint32_t flags_start,
                           uint32_t flags_end, uint32_t out[][8]) {
    hash_many(inputs, count, blocks, key, counter, increment_counter, flags, flags_start, flags_end, out);
}

}  // namespace qln::accel
#endif  // QLN_X86_KERNELS
