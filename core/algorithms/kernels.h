// Which code each accelerated family runs. One table (kernels.cpp) lists every kernel with the
// processor features it needs, most capable first; a family runs the first of its kernels that
// the features the CPU probe allows (cpu_features(), QLN_CPU, the tests' limit) include, and its
// portable code when none is allowed. Callers ask kernels() for the entry points and call the
// portable code where an entry is null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/algorithms/accel.h"

namespace qln {

// The families with accelerated kernels, in the order they are shown.
enum class KernelFamily {
    sha1,
    sha256,
    sha512,
    sm3,
    crc_fold,      // every CRC model, over runs of at least 256 bytes
    crc32c,        // CRC-32C's own instruction, where no folding runs
    blake3,        // many chunks at once
    blake3_short,  // a short run of chunks, where fewer lanes are enough
    xxh3,
};
inline constexpr size_t kKernelFamilies = 9;

// The entry points of one feature set; null where a family runs its portable code.
struct KernelSet {
    uint32_t features = 0;  // the features they were chosen for
    void (*sha1)(uint32_t state[5], const uint8_t* data, size_t blocks) = nullptr;
    void (*sha256)(uint32_t state[8], const uint8_t* data, size_t blocks) = nullptr;
    void (*sha512)(uint64_t state[8], const uint8_t* data, size_t blocks) = nullptr;
    void (*sm3)(uint32_t state[8], const uint8_t* data, size_t blocks) = nullptr;
    void (*crc_fold)(const accel::CrcFoldKeys& keys, bool reflected, int width, uint64_t reg, const uint8_t* data,
                     size_t blocks, uint8_t out[16]) = nullptr;
    uint32_t (*crc32c)(uint32_t reg, const uint8_t* data, size_t length) = nullptr;
    using Blake3HashMany = void (*)(const uint8_t* const inputs[], size_t count, size_t blocks, const uint32_t key[8],
                                    uint64_t counter, bool increment_counter, uint32_t flags, uint32_t flags_start,
                                    uint32_t flags_end, uint32_t out[][8]);
    Blake3HashMany blake3 = nullptr;
    size_t blake3_lanes = 0;
    Blake3HashMany blake3_short = nullptr;
    size_t blake3_short_lanes = 0;
    void (*xxh3)(uint64_t acc[8], const uint8_t* data, size_t stripes, size_t first, const uint8_t* secret) = nullptr;
};

// One kernel of the table.
struct KernelRow {
    KernelFamily family;
    const char* path;  // its instruction set, as QLN_CPU names it
    uint32_t needs;    // the features it runs with (CpuFeature bits)
    void (*install)(KernelSet& set);
};

// Every kernel this build has, each family's most capable first; empty in a portable build.
std::span<const KernelRow> kernel_rows();

// The kernels `features` allow: for each family the first row whose needs they include.
KernelSet kernels_for(uint32_t features);

// The kernels the features allowed now allow; chosen once for each feature set the process sees.
const KernelSet& kernels();

// A family's name as people know it ("SHA-256", "XXH3").
const char* kernel_family_name(KernelFamily family);

// The path `family` runs with `features`: a row's path, or "portable".
const char* kernel_path(KernelFamily family, uint32_t features);

// One line per family, "SHA-256 kernel: sha\n", for the features allowed now.
std::string kernel_report();

}  // namespace qln
