// SM3 block compression for processors with AVX-512 (F, VL, BW, DQ) (sm3_simd.inc). Built with those flags;
// sm3.cpp calls in only when the processor has them.
#include "core/algorithms/accel.h"

#ifdef QLN_X86_KERNELS
#include <immintrin.h>

#include <utility>

namespace qln::accel {
namespace {

#include "core/algorithms/sm3_simd.inc"

}  // namespace

void sm3_compress_avx512(uint32_t state[8], const uint8_t* data, size_t blocks) {
    if (blocks != 0) compress(state, data, blocks);
}

}  // namespace qln::accel
#endif  // QLN_X86_KERNELS
