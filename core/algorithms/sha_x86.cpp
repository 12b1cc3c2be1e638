// SHA-1 and SHA-256 block compression with the x86 SHA extensions, built with their flags; the
// kernel table (kernels.cpp) runs it only where the processor has them.
#include "core/algorithms/accel.h"

#ifdef QLN_X86_KERNELS
#include <immintrin.h>

#include "core/algorithms/bytes.h"
#include "core/algorithms/sha_constants.h"

namespace qln::accel {

// Both kernels weave the message schedule between the rounds as the known-good SHA-extension code
// does: each group of rounds comes first in program order, and the schedule steps for later groups
// follow it. The rounds form the one long dependency chain; on processors that run every SHA
// instruction on a single port (Intel's), a schedule step ahead of a ready round in program order
// would take that port first and delay the chain.

void sha1_compress_shani(uint32_t state[5], const uint8_t* data, size_t blocks) {
    // The extensions keep A..D in one register with A in the top lane, and E in the top lane of another.
    const __m128i reverse_bytes = _mm_set_epi64x(0x0001020304050607ll, 0x08090a0b0c0d0e0fll);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; blocks != 0; --blocks, data += 64) {
        const __m128i abcd_saved = abcd;
        // Twenty groups of four rounds. Group g takes the words W[g] = W[4g..4g+3], in msg[g % 4];
        // from group 4 on they are expanded from the four groups before, in three steps spread over
        // the three groups before their use. Group g's E comes from the A..D that entered group
        // g - 1, kept in e[g % 2]. The round function changes every five groups.
        __m128i msg[4];
        __m128i e[2];
        unroll<20>([&](auto group) {
            constexpr int g = decltype(group)::value;
            if constexpr (g < 4)
                msg[g] =
                    _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), reverse_bytes);
            if constexpr (g == 0)
                e[0] = _mm_add_epi32(e0, msg[0]);
            else
                e[g & 1] = _mm_sha1nexte_epu32(e[g & 1], msg[g & 3]);
            e[(g + 1) & 1] = abcd;
            abcd = _mm_sha1rnds4_epu32(abcd, e[g & 1], g / 5);
            // W[g + 1] = msg2(msg1(W[g - 3], W[g - 2]) ^ W[g - 1], W[g]): its last step here, the
            // XOR for W[g + 2], and the first step for W[g + 3].
            if constexpr (g >= 3 && g <= 18) msg[(g + 1) & 3] = _mm_sha1msg2_epu32(msg[(g + 1) & 3], msg[g & 3]);
            if constexpr (g >= 2 && g <= 17) msg[(g + 2) & 3] = _mm_xor_si128(msg[(g + 2) & 3], msg[g & 3]);
            if constexpr (g >= 1 && g <= 16) msg[(g + 3) & 3] = _mm_sha1msg1_epu32(msg[(g + 3) & 3], msg[g & 3]);
        });
        // The E of the next block comes from the A..D that entered the last group.
        e0 = _mm_sha1nexte_epu32(e[0], e0);
        abcd = _mm_add_epi32(abcd, abcd_saved);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

void sha256_compress_shani(uint32_t state[8], const uint8_t* data, size_t blocks) {
    const __m128i swap_words = _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
    // The extensions want the state as (A,B,E,F) and (C,D,G,H), A and C in the top lanes.
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; blocks != 0; --blocks, data += 64) {
        const __m128i abef_saved = abef;
        const __m128i cdgh_saved = cdgh;
        // Sixteen groups of four rounds, group g on W[g] = W[4g..4g+3] in msg[g % 4]. From group 4
        // on, W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16] four words at a time, in two steps:
        // msg1 on W[g - 4] and W[g - 3] three groups ahead, the rest one group ahead.
        __m128i msg[4];
        unroll<16>([&](auto group) {
            constexpr int g = decltype(group)::value;
            if constexpr (g < 4)
                msg[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), swap_words);
            __m128i wk = _mm_add_epi32(msg[g & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256K + 4 * g)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
            if constexpr (g >= 3 && g <= 14) {
                __m128i& next = msg[(g + 1) & 3];
                next = _mm_add_epi32(next, _mm_alignr_epi8(msg[g & 3], msg[(g + 3) & 3], 4));
                next = _mm_sha256msg2_epu32(next, msg[g & 3]);
            }
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));
            if constexpr (g >= 1 && g <= 12) msg[(g + 3) & 3] = _mm_sha256msg1_epu32(msg[(g + 3) & 3], msg[g & 3]);
        });
        abef = _mm_add_epi32(abef, abef_saved);
        cdgh = _mm_add_epi32(cdgh, cdgh_saved);
    }
    __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

}  // namespace qln::accel
#endif  // QLN_X86_KERNELS
