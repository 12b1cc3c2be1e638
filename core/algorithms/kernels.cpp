#include "core/algorithms/kernels.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "core/cpu_features.h"

namespace qln {
namespace {

using F = KernelFamily;

// Every kernel with what it needs at run time. The files of the kernels are built with flags of
// their own (CMakeLists.txt); those flags must stay within the features the kernel's row needs, or
// a processor that passes the check could meet an instruction it lacks.
// clang-format off
#ifdef QLN_X86_KERNELS
constexpr KernelRow kRows[] = {
    {F::sha1, "sha", kCpuSha | kCpuSse41 | kCpuSsse3, [](KernelSet& k) { k.sha1 = accel::sha1_compress_shani; }},
    {F::sha256, "sha", kCpuSha | kCpuSse41 | kCpuSsse3, [](KernelSet& k) { k.sha256 = accel::sha256_compress_shani; }},
    {F::sha512, "avx512", kCpuAvx512 | kCpuBmi2, [](KernelSet& k) { k.sha512 = accel::sha512_compress_avx512; }},
    {F::sha512, "avx2", kCpuAvx2 | kCpuBmi2, [](KernelSet& k) { k.sha512 = accel::sha512_compress_avx2; }},
    {F::sm3, "avx512", kCpuAvx512, [](KernelSet& k) { k.sm3 = accel::sm3_compress_avx512; }},
    {F::sm3, "ssse3", kCpuSsse3, [](KernelSet& k) { k.sm3 = accel::sm3_compress_ssse3; }},
    {F::crc_fold, "pclmul", kCpuPclmul | kCpuSse41 | kCpuSsse3, [](KernelSet& k) { k.crc_fold = accel::crc_fold_pclmul; }},
    {F::crc32c, "sse4.2", kCpuSse42, [](KernelSet& k) { k.crc32c = accel::crc32c_sse42; }},
    {F::blake3, "avx512", kCpuAvx512, [](KernelSet& k) {
         k.blake3 = accel::blake3_hash_many_avx512;
         k.blake3_lanes = accel::kBlake3Avx512Lanes;
     }},
    {F::blake3, "avx2", kCpuAvx2, [](KernelSet& k) {
         k.blake3 = accel::blake3_hash_many_avx2;
         k.blake3_lanes = accel::kBlake3Avx2Lanes;
     }},
    {F::blake3_short, "avx2", kCpuAvx2, [](KernelSet& k) {
         k.blake3_short = accel::blake3_hash_many_avx2;
         k.blake3_short_lanes = accel::kBlake3Avx2Lanes;
     }},
    {F::xxh3, "avx512", kCpuAvx512, [](KernelSet& k) { k.xxh3 = accel::xxh3_accumulate_avx512; }},
    {F::xxh3, "avx2", kCpuAvx2, [](KernelSet& k) { k.xxh3 = accel::xxh3_accumulate_avx2; }},
    {F::xxh3, "sse2", kCpuSse2, [](KernelSet& k) { k.xxh3 = accel::xxh3_accumulate_sse2; }},
};
#endif
// clang-format on

constexpr const char* kFamilyNames[kKernelFamilies] = {
    "SHA-1", "SHA-256", "SHA-512", "SM3", "CRC", "CRC-32C", "BLAKE3", "BLAKE3 short-run", "XXH3",
};

// The row `family` runs with `features`, or null.
const KernelRow* chosen_row(KernelFamily family, uint32_t features) {
    for (const KernelRow& row : kernel_rows())
        if (row.family == family && (features & row.needs) == row.needs) return &row;
    return nullptr;
}

std::atomic<const KernelSet*> g_current{nullptr};

// The set for `features`, made once and kept for the life of the process (a process sees one
// feature set, tests a few), and made the current one.
const KernelSet& publish(uint32_t features) {
    static std::mutex mutex;
    static std::map<uint32_t, std::unique_ptr<const KernelSet>> made;
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<const KernelSet>& set = made[features];
    if (!set) set = std::make_unique<const KernelSet>(kernels_for(features));
    g_current.store(set.get(), std::memory_order_release);
    return *set;
}

}  // namespace

std::span<const KernelRow> kernel_rows() {
#ifdef QLN_X86_KERNELS
    return kRows;
#else
    return {};
#endif
}

KernelSet kernels_for(uint32_t features) {
    KernelSet set;
    set.features = features;
    for (size_t f = 0; f < kKernelFamilies; ++f)
        if (const KernelRow* row = chosen_row(static_cast<KernelFamily>(f), features)) row->install(set);
    return set;
}

const KernelSet& kernels() {
    const uint32_t features = cpu_features();
    const KernelSet* set = g_current.load(std::memory_order_acquire);
    if (set != nullptr && set->features == features) return *set;
    return publish(features);
}

const char* kernel_family_name(KernelFamily family) { return kFamilyNames[static_cast<size_t>(family)]; }

const char* kernel_path(KernelFamily family, uint32_t features) {
    const KernelRow* row = chosen_row(family, features);
    return row != nullptr ? row->path : "portable";
}

std::string kernel_report() {
    const uint32_t features = cpu_features();
    std::string out;
    for (size_t f = 0; f < kKernelFamilies; ++f) {
        const auto family = static_cast<KernelFamily>(f);
        out += std::string(kernel_family_name(family)) + " kernel: " + kernel_path(family, features) + "\n";
    }
    return out;
}

}  // namespace qln
