#include "core/cpu_features.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

#if (defined(__x86_64__) || defined(__i386__)) && !defined(QLN_PORTABLE_ONLY)
#include <cpuid.h>
#define QLN_PROBE_X86 1
#endif

namespace qln {
namespace {

struct FeatureName {
    uint32_t bit;
    const char* name;
};

constexpr FeatureName kNames[] = {
    {kCpuSse2, "sse2"}, {kCpuSsse3, "ssse3"}, {kCpuSse41, "sse4.1"}, {kCpuSse42, "sse4.2"}, {kCpuPclmul, "pclmul"},
    {kCpuSha, "sha"},   {kCpuAvx, "avx"},     {kCpuAvx2, "avx2"},    {kCpuBmi2, "bmi2"},    {kCpuAvx512, "avx512"},
};

#ifdef QLN_PROBE_X86
uint64_t read_xcr0() {
    uint32_t eax, edx;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (uint64_t(edx) << 32) | eax;
}
#endif

uint32_t probe() {
    uint32_t found = 0;
#ifdef QLN_PROBE_X86
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
    const unsigned ecx1 = ecx;
    if (edx & (1u << 26)) found |= kCpuSse2;
    if (ecx1 & (1u << 9)) found |= kCpuSsse3;
    if (ecx1 & (1u << 19)) found |= kCpuSse41;
    if (ecx1 & (1u << 20)) found |= kCpuSse42;
    if (ecx1 & (1u << 1)) found |= kCpuPclmul;

    unsigned ebx7 = 0;
    if (__get_cpuid_max(0, nullptr) >= 7) {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        ebx7 = ebx;
    }
    if (ebx7 & (1u << 29)) found |= kCpuSha;
    if (ebx7 & (1u << 8)) found |= kCpuBmi2;

    // The wide registers are usable only when the OS saves them on a context switch: XCR0 must
    // have the SSE and AVX state bits, and for AVX-512 also the opmask and upper-ZMM bits.
    const bool osxsave = (ecx1 & (1u << 27)) != 0;
    const uint64_t xcr0 = osxsave ? read_xcr0() : 0;
    const bool ymm_saved = (xcr0 & 0x6) == 0x6;
    const bool zmm_saved = (xcr0 & 0xE6) == 0xE6;
    if (ymm_saved && (ecx1 & (1u << 28))) {
        found |= kCpuAvx;
        if (ebx7 & (1u << 5)) found |= kCpuAvx2;
        constexpr unsigned avx512_fvlbwdq = (1u << 16) | (1u << 31) | (1u << 30) | (1u << 17);
        if (zmm_saved && (found & kCpuAvx2) && (ebx7 & avx512_fvlbwdq) == avx512_fvlbwdq) found |= kCpuAvx512;
    }
#endif
    return found;
}

// QLN_CPU caps the probe: "none" (or empty) allows nothing, else the named features.
uint32_t environment_cap() {
    const char* text = std::getenv("QLN_CPU");
    if (text == nullptr) return kCpuAllFeatures;
    uint32_t cap = 0;
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        std::string_view name = rest.substr(0, comma);
        for (const FeatureName& f : kNames)
            if (name == f.name) cap |= f.bit;
        if (name == "all") cap = kCpuAllFeatures;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return cap;
}

uint32_t detected() {
    static const uint32_t features = probe() & environment_cap();
    return features;
}

constexpr uint32_t kUnset = 1u << 31;
std::atomic<uint32_t> g_active{kUnset};

}  // namespace

uint32_t cpu_features() {
    uint32_t active = g_active.load(std::memory_order_relaxed);
    if (active == kUnset) {
        active = detected();
        g_active.store(active, std::memory_order_relaxed);
    }
    return active;
}

uint32_t detected_cpu_features() { return detected(); }

void limit_cpu_features(uint32_t mask) { g_active.store(detected() & mask, std::memory_order_relaxed); }

std::string cpu_feature_names(uint32_t features) {
    std::string out;
    for (const FeatureName& f : kNames) {
        if ((features & f.bit) == 0) continue;
        if (!out.empty()) out += ',';
        out += f.name;
    }
    return out.empty() ? "none" : out;
}

}  // namespace qln
