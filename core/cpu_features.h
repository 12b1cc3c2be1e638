// What the processor and the operating system let the hashing code use, probed once per process.
// Every accelerated path asks here before it runs; the portable code needs nothing.
#pragma once

#include <cstdint>
#include <string>

namespace qln {

enum CpuFeature : uint32_t {
    kCpuSsse3 = 1u << 0,
    kCpuSse41 = 1u << 1,
    kCpuSse42 = 1u << 2,   // the CRC32 instruction (Castagnoli polynomial)
    kCpuPclmul = 1u << 3,  // carry-less multiply on 128-bit registers
    kCpuSha = 1u << 4,     // SHA-1 and SHA-256 extensions
    kCpuAvx = 1u << 5,     // includes the OS saving the 256-bit state
    kCpuAvx2 = 1u << 6,
    kCpuBmi2 = 1u << 7,
    kCpuAvx512 = 1u << 8,  // F, VL, BW and DQ, and the OS saving the 512-bit state
    // Part of every x86-64 processor, probed all the same so that limiting the features to none
    // reaches the portable code of kernels written for it.
    kCpuSse2 = 1u << 9,
};

// Every feature this code knows of.
inline constexpr uint32_t kCpuAllFeatures = (kCpuSse2 << 1) - 1;

// The features the hashing code may use now: the probed ones, narrowed by `limit_cpu_features`.
// The probe runs on the first call (CPUID, and XGETBV for the register state the OS saves); it
// honours the environment variable QLN_CPU, a comma-separated list of feature names (or "none")
// that caps what is used, so whole programs can be run on a chosen path.
uint32_t cpu_features();

inline bool cpu_has(uint32_t features) { return (cpu_features() & features) == features; }

// What the probe found (after QLN_CPU), whatever the current limit.
uint32_t detected_cpu_features();

// Uses only the detected features within `mask` from now on; kCpuAllFeatures lifts the limit.
// Meant for tests, which run each path in turn; not for use while other threads hash.
void limit_cpu_features(uint32_t mask);

// "sse4.2,pclmul,..." for the bits of `features`, or "none".
std::string cpu_feature_names(uint32_t features);

}  // namespace qln
