// BLAKE3: sixteen inputs at a time in 512-bit registers, built with the AVX-512 flags; the kernel
// table (kernels.cpp) runs it only where the processor and the OS support AVX-512.
#include "core/algorithms/accel.h"

#ifdef QLN_X86_KERNELS
// GCC 12's AVX-512 unpack intrinsics start from an undefined register and then warn that it may be
// used uninitialised (GCC bug 105593); the value is fully overwritten.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

namespace qln::accel {
namespace {

struct Vec {
    using T = __m512i;
    static constexpr size_t lanes = 16;
    static T add(T a, T b) { return _mm512_add_epi32(a, b); }
    static T xor_(T a, T b) { return _mm512_xor_si512(a, b); }
    static T set1(uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }
    static T load(const uint32_t* p) { return _mm512_load_si512(p); }
    static void store(uint32_t* p, T x) { _mm512_store_si512(p, x); }
    static T rot16(T x) { return _mm512_ror_epi32(x, 16); }
    static T rot12(T x) { return _mm512_ror_epi32(x, 12); }
    static T rot8(T x) { return _mm512_ror_epi32(x, 8); }
    static T rot7(T x) { return _mm512_ror_epi32(x, 7); }

    // Sixteen rows of sixteen words (one 64-byte block per input) become sixteen columns.
    static void transpose_block(const uint8_t* const inputs[], size_t offset, T m[16]) {
        T r[16], t[16];
        for (int i = 0; i < 16; ++i) r[i] = _mm512_loadu_si512(inputs[i] + offset);
        for (int i = 0; i < 16; i += 2) {
            t[i] = _mm512_unpacklo_epi32(r[i], r[i + 1]);
            t[i + 1] = _mm512_unpackhi_epi32(r[i], r[i + 1]);
        }
        for (int q = 0; q < 16; q += 4) {
            r[q] = _mm512_unpacklo_epi64(t[q], t[q + 2]);
            r[q + 1] = _mm512_unpackhi_epi64(t[q], t[q + 2]);
            r[q + 2] = _mm512_unpacklo_epi64(t[q + 1], t[q + 3]);
            r[q + 3] = _mm512_unpackhi_epi64(t[q + 1], t[q + 3]);
        }
        // r[4q + j] now holds, in 128-bit lane L, word 4L + j of rows 4q..4q+3; gather lane L of
        // r[j], r[4 + j], r[8 + j], r[12 + j] into column 4L + j.
        for (int j = 0; j < 4; ++j) {
            T s1 = _mm512_shuffle_i32x4(r[j], r[4 + j], 0x44);
            T s2 = _mm512_shuffle_i32x4(r[j], r[4 + j], 0xEE);
            T s3 = _mm512_shuffle_i32x4(r[8 + j], r[12 + j], 0x44);
            T s4 = _mm512_shuffle_i32x4(r[8 + j], r[12 + j], 0xEE);
            m[j] = _mm512_shuffle_i32x4(s1, s3, 0x88);
            m[4 + j] = _mm512_shuffle_i32x4(s1, s3, 0xDD);
            m[8 + j] = _mm512_shuffle_i32x4(s2, s4, 0x88);
            m[12 + j] = _mm512_shuffle_i32x4(s2, s4, 0xDD);
        }
    }
};

#include "core/algorithms/blake3_simd.inc"

}  // namespace

void blake3_hash_many_avx512(const uint8_t* const inputs[], size_t count, size_t blocks, const uint32_t key[8],
                             uint64_t counter, bool increment_counter, uint32_t flags, uint32_t flags_start,
                             uint32_t flags_end, uint32_t out[][8]) {
    hash_many(inputs, count, blocks, key, counter, increment_counter, flags, flags_start, flags_end, out);
}

}  // namespace qln::accel
#endif  // QLN_X86_KERNELS
