// Small helpers shared by the unit tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "core/cpu_features.h"

namespace qln::test {

inline std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// The lower-case hex digest of `message` under the catalogue row `id`, fed in one update.
inline std::string digest_hex(std::string_view id, std::string_view message) {
    const AlgorithmInfo* info = find_algorithm(id);
    if (info == nullptr) return "<no row " + std::string(id) + ">";
    HasherPtr h = info->factory();
    h->update(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    return to_hex(h->final(), false);
}

// Deterministic pseudo-random bytes (xorshift), so failures reproduce.
inline std::vector<uint8_t> pseudo_random_bytes(size_t n, uint64_t seed) {
    std::vector<uint8_t> out(n);
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<uint8_t>(x >> 32);
    }
    return out;
}

// The digest of data[0 .. length) fed to a fresh `info` object in consecutive pieces whose sizes
// cycle through `pieces`; a 0 is an empty update, and at least one size must be above 0.
inline std::vector<uint8_t> digest_in_pieces(const AlgorithmInfo& info, const uint8_t* data, size_t length,
                                             const std::vector<size_t>& pieces) {
    HasherPtr h = info.factory();
    size_t at = 0;
    for (size_t k = 0; at < length; ++k) {
        const size_t n = pieces[k % pieces.size()] < length - at ? pieces[k % pieces.size()] : length - at;
        h->update(data + at, n);
        at += n;
    }
    return h->final();
}

inline std::vector<uint8_t> digest_of(const AlgorithmInfo& info, const std::vector<uint8_t>& data) {
    HasherPtr h = info.factory();
    h->update(data.data(), data.size());
    return h->final();
}

// The distinct feature sets the code paths of this machine need, the portable one (none) first:
// the CRC32 instruction alone, then the SHA extensions with carry-less multiplication, then AVX2,
// then everything. Each algorithm picks its best path within the set it is limited to.
inline std::vector<uint32_t> paths_to_test() {
    const uint32_t masks[] = {
        kCpuSse42,
        kCpuSsse3 | kCpuSse41 | kCpuSse42 | kCpuPclmul | kCpuSha,
        kCpuSsse3 | kCpuSse41 | kCpuSse42 | kCpuPclmul | kCpuSha | kCpuAvx | kCpuAvx2 | kCpuBmi2,
        kCpuAllFeatures,
    };
    std::vector<uint32_t> paths{0};
    for (uint32_t mask : masks) {
        const uint32_t p = detected_cpu_features() & mask;
        bool seen = false;
        for (uint32_t q : paths) seen = seen || q == p;
        if (!seen) paths.push_back(p);
    }
    return paths;
}

}  // namespace qln::test
