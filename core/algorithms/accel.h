// Entry points of the accelerated compression and folding kernels. Each lives in a source file of
// its own, compiled with that file's instruction-set flags; callers reach them only through the
// kernel table (kernels.h), which says what each needs and runs it only where the processor has
// that. Only plain types cross this boundary, so no inline function is ever compiled with wider
// instructions than the code that calls it.
#pragma once

#include <cstddef>
#include <cstdint>

// The kernels exist on x86-64 only, and not at all in a build that is told to stay portable.
#if (defined(__x86_64__) || defined(_M_X64)) && !defined(QLN_PORTABLE_ONLY)
#define QLN_X86_KERNELS 1
#endif

namespace qln::accel {

// sha_x86.cpp: the SHA extensions.
void sha1_compress_shani(uint32_t state[5], const uint8_t* data, size_t blocks);
void sha256_compress_shani(uint32_t state[8], const uint8_t* data, size_t blocks);

// sha512_avx2.cpp and sha512_avx512.cpp.
void sha512_compress_avx2(uint64_t state[8], const uint8_t* data, size_t blocks);
void sha512_compress_avx512(uint64_t state[8], const uint8_t* data, size_t blocks);

// sm3_ssse3.cpp and sm3_avx512.cpp: the message expanded on vector registers.
void sm3_compress_ssse3(uint32_t state[8], const uint8_t* data, size_t blocks);
void sm3_compress_avx512(uint32_t state[8], const uint8_t* data, size_t blocks);

// crc_x86.cpp. Folds `blocks` (at least 4) 16-byte blocks of a CRC of width 16, 32 or 64 bits,
// with the register `reg` entering at the front, into one 16-byte block that leaves the same
// remainder: running the byte-wise CRC over `out` from a zero register gives the register after
// `data`. `keys` holds the
// folding constants of the model (crc_fold_keys), `reflected` its bit order.
struct CrcFoldKeys {
    // Pairs of 64-bit multipliers for folding across 128, 256, 384 and 512 bits.
    alignas(16) uint64_t k128[2], k256[2], k384[2], k512[2];
};
void crc_fold_pclmul(const CrcFoldKeys& keys, bool reflected, int width, uint64_t reg, const uint8_t* data,
                     size_t blocks, uint8_t out[16]);
// CRC-32C with the CRC32 instruction; `reg` is the running register (not inverted).
uint32_t crc32c_sse42(uint32_t reg, const uint8_t* data, size_t length);

// blake3_avx2.cpp (8 lanes) and blake3_avx512.cpp (16 lanes): compress `count` (at most the lane
// count) independent inputs of `blocks` 64-byte blocks each, all starting
// from the chaining value `key`. Input i runs with counter + i when `increment_counter`, else with
// `counter`; every block gets `flags`, the first also `flags_start` and the last also `flags_end`.
// out[i] receives input i's chaining value; it may overlap the inputs, which are read first.
inline constexpr size_t kBlake3Avx2Lanes = 8;
inline constexpr size_t kBlake3Avx512Lanes = 16;
void blake3_hash_many_avx2(const uint8_t* const inputs[], size_t count, size_t blocks, const uint32_t key[8],
                           uint64_t counter, bool increment_counter, uint32_t flags, uint32_t flags_start,
                           uint32_t flags_end, uint32_t out[][8]);
void blake3_hash_many_avx512(const uint8_t* const inputs[], size_t count, size_t blocks, const uint32_t key[8],
                             uint64_t counter, bool increment_counter, uint32_t flags, uint32_t flags_start,
                             uint32_t flags_end, uint32_t out[][8]);

// xxh3_sse2.cpp, xxh3_avx2.cpp and xxh3_avx512.cpp: XXH3's loop over long inputs. Takes `stripes`
// 64-byte stripes of `data` into the eight accumulators, the first of them stripe `first`
// (below kXxh3StripesPerBlock) of its block, and scrambles the accumulators after the last stripe
// of each block. `secret` is the 192-byte secret.
inline constexpr size_t kXxh3StripesPerBlock = 16;
void xxh3_accumulate_sse2(uint64_t acc[8], const uint8_t* data, size_t stripes, size_t first, const uint8_t* secret);
void xxh3_accumulate_avx2(uint64_t acc[8], const uint8_t* data, size_t stripes, size_t first, const uint8_t* secret);
void xxh3_accumulate_avx512(uint64_t acc[8], const uint8_t* data, size_t stripes, size_t first, const uint8_t* secret);

}  // namespace qln::accel
