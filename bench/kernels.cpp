// SHA-1, SHA-256, SHA-512, SM3, RIPEMD-160 and BLAKE2b on one buffer in memory: qln's hashers on each
// code path this processor has, beside OpenSSL's EVP digests, with no file, reading thread or
// hand-over around them.
// Usage: qln_kernel_bench [--size MiB] [--piece KiB] [--rounds N] [--only sha1,sha2-256,sha2-512,...]
// Two ways of feeding each digest the same number of bytes: "piece" hashes one cache-sized piece over
// and over (the kernel alone, its input in the cache), "whole" hashes the whole buffer in one update.
// Each round runs every variant once, the starting variant moving on each round, so that a machine
// shared with other work slows all of them alike; times are the thread's processor time. Prints the processor model,
// then per variant the median speed with its quartiles, and per qln path the median of the rounds' ratios to OpenSSL
// (OpenSSL's time / qln's time: above 1.0 qln is faster) with their quartiles. Asserts nothing.
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/algorithms/kernels.h"
#include "core/catalogue.h"
#include "core/cpu_features.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

using namespace qln;
// The thread's processor time, not the wall clock: on a machine shared with other work, the time
// this thread waited for a processor would otherwise count as hashing.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string processor_model() {
#if defined(__x86_64__)
    unsigned regs[12] = {};
    unsigned top = __get_cpuid_max(0x80000000u, nullptr);
    if (top >= 0x80000004u) {
        for (unsigned i = 0; i < 3; ++i)
            __get_cpuid(0x80000002u + i, &regs[4 * i], &regs[4 * i + 1], &regs[4 * i + 2], &regs[4 * i + 3]);
        std::string name(reinterpret_cast<const char*>(regs), sizeof regs);
        name.erase(name.find_last_not_of(std::string(" \0", 2)) + 1);
        name.erase(0, name.find_first_not_of(' '));
        return name;
    }
#endif
    return "unknown processor";
}

// One way to hash: a qln path (features capped to `features`) or an OpenSSL digest (`md` set).
struct Variant {
    std::string label;
    uint32_t features = 0;
    const EVP_MD* md = nullptr;
    std::vector<double> seconds[2];  // per feeding: 0 piece, 1 whole
};

struct Digest {
    const char* id;       // qln's catalogue id
    const char* openssl;  // OpenSSL's digest name
    std::optional<qln::KernelFamily> family;  // none: portable code only
};

const Digest kDigests[] = {
    {"sha1", "SHA1", qln::KernelFamily::sha1},
    {"sha2-256", "SHA256", qln::KernelFamily::sha256},
    {"sha2-512", "SHA512", qln::KernelFamily::sha512},
    {"sm3", "SM3", qln::KernelFamily::sm3},
    {"ripemd-160", "RIPEMD160", std::nullopt},
    {"blake2b-512", "BLAKE2B512", std::nullopt},
};

// Feeds `total` bytes: `piece` bytes of `data` over and over, or `data` once when piece == total.
std::vector<uint8_t> run(const qln::AlgorithmInfo& info, const Variant& v, const uint8_t* data, size_t piece,
                         size_t total) {
    std::vector<uint8_t> out;
    if (v.md != nullptr) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, v.md, nullptr);
        for (size_t done = 0; done < total; done += piece) EVP_DigestUpdate(ctx, data, piece);
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        EVP_DigestFinal_ex(ctx, md, &length);
        EVP_MD_CTX_free(ctx);
        out.assign(md, md + length);
    } else {
        qln::limit_cpu_features(v.features);
        qln::HasherPtr h = info.factory();
        for (size_t done = 0; done < total; done += piece) h->update(data, piece);
        out = h->final();
        qln::limit_cpu_features(qln::kCpuAllFeatures);
    }
    return out;
}

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const size_t lo = static_cast<size_t>(at);
    const size_t hi = std::min(lo + 1, values.size() - 1);
    return values[lo] + (values[hi] - values[lo]) * (at - static_cast<double>(lo));
}

bool wanted(const std::string& only, const char* id) {
    if (only.empty()) return true;
    size_t start = 0;
    while (start <= only.size()) {
        const size_t end = std::min(only.find(',', start), only.size());
        if (only.compare(start, end - start, id) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    size_t size_mib = 64, piece_kib = 256;
    int rounds = 15;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--size" && value)
            size_mib = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--piece" && value)
            piece_kib = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--rounds" && value)
            rounds = std::atoi(argv[++i]);
        else if (arg == "--only" && value)
            only = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--size MiB] [--piece KiB] [--rounds N] [--only ID,...]\n", argv[0]);
            return 2;
        }
    }
    const size_t total = size_mib << 20, piece = piece_kib << 10;
    if (piece == 0 || total == 0 || total % piece != 0 || rounds < 1) {
        std::fprintf(stderr, "the size must be a whole number of pieces\n");
        return 2;
    }
    std::vector<uint8_t> buffer(total);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (uint8_t& b : buffer) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        b = static_cast<uint8_t>(x >> 24);
    }

    const uint32_t detected = qln::detected_cpu_features();
    std::printf("processor: %s\nqln paths this processor has: %s\n", processor_model().c_str(),
                qln::cpu_feature_names(detected).c_str());
    std::printf("%zu MiB per run: %zu KiB pieces over and over (piece), or one update (whole); %d rounds\n\n", size_mib,
                piece_kib, rounds);
    std::printf("| digest | variant | feeding | GB/s median [q1, q3] | OpenSSL time / this time, median [q1, q3] |\n");
    std::printf("|---|---|---|---:|---:|\n");

    for (const Digest& d : kDigests) {
        if (!wanted(only, d.id)) continue;
        const qln::AlgorithmInfo* info = qln::find_algorithm(d.id);
        std::vector<Variant> variants;
        variants.push_back({"OpenSSL", 0, EVP_get_digestbyname(d.openssl), {}});
        // Each of the family's kernels this processor runs, limited to what that kernel needs.
        for (const qln::KernelRow& row : qln::kernel_rows())
            if (row.family == d.family && (detected & row.needs) == row.needs)
                variants.push_back({std::string("qln ") + row.path, row.needs, nullptr, {}});
        variants.push_back({"qln portable", 0, nullptr, {}});

        // Every variant must give OpenSSL's digest, or its speed means nothing.
        for (size_t p : {piece, total}) {
            const std::vector<uint8_t> expected = run(*info, variants[0], buffer.data(), p, total);
            for (const Variant& v : variants)
                if (run(*info, v, buffer.data(), p, total) != expected) {
                    std::fprintf(stderr, "%s: %s gives another digest than OpenSSL\n", d.id, v.label.c_str());
                    return 1;
                }
        }

        for (int r = 0; r < rounds; ++r)
            for (size_t k = 0; k < variants.size(); ++k) {
                Variant& v = variants[(k + static_cast<size_t>(r)) % variants.size()];
                for (int feeding = 0; feeding < 2; ++feeding) {
                    const double start = thread_seconds();
                    run(*info, v, buffer.data(), feeding == 0 ? piece : total, total);
                    v.seconds[feeding].push_back(thread_seconds() - start);
                }
            }

        for (const Variant& v : variants)
            for (int feeding = 0; feeding < 2; ++feeding) {
                std::vector<double> speed, ratio;
                for (int r = 0; r < rounds; ++r) {
                    speed.push_back(static_cast<double>(total) / v.seconds[feeding][r] / 1e9);
                    ratio.push_back(variants[0].seconds[feeding][r] / v.seconds[feeding][r]);
                }
                char ratio_text[64] = "";
                if (v.md == nullptr)
                    std::snprintf(ratio_text, sizeof ratio_text, "%.3f [%.3f, %.3f]", quantile(ratio, 0.5),
                                  quantile(ratio, 0.25), quantile(ratio, 0.75));
                std::printf("| %s | %s | %s | %.3f [%.3f, %.3f] | %s |\n", d.id, v.label.c_str(),
                            feeding == 0 ? "piece" : "whole", quantile(speed, 0.5), quantile(speed, 0.25),
                            quantile(speed, 0.75), ratio_text);
            }
        std::fflush(stdout);
    }
    return 0;
}
