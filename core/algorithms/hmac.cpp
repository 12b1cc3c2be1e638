#include "core/algorithms/hmac.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

namespace qln {

Hmac::Hmac(const AlgorithmInfo& algorithm, size_t block_size, std::string_view key) : algorithm_(algorithm) {
    std::vector<uint8_t> k(key.begin(), key.end());
    if (k.size() > block_size) {
        HasherPtr h = algorithm.factory();
        h->update(k.data(), k.size());
        k = h->final();
    }
    k.resize(block_size, 0);
    outer_key_.resize(block_size);
    std::vector<uint8_t> inner_key(block_size);
    for (size_t i = 0; i < block_size; ++i) {
        outer_key_[i] = k[i] ^ 0x5c;
        inner_key[i] = k[i] ^ 0x36;
    }
    inner_ = algorithm.factory();
    inner_->update(inner_key.data(), inner_key.size());
}

std::vector<uint8_t> Hmac::final() {
    std::vector<uint8_t> inner_digest = inner_->final();
    HasherPtr outer = algorithm_.factory();
    outer->update(outer_key_.data(), outer_key_.size());
    outer->update(inner_digest.data(), inner_digest.size());
    return outer->final();
}

size_t hmac_block_size(std::string_view id) {
    // The rows HMAC is offered for, each with its own block size.
    static const std::map<std::string, size_t, std::less<>> table = [] {
        static constexpr std::string_view kKeyed[] = {
            "gost",        "gost-crypto",  "snefru-128",   "snefru-256",  "md4",          "md5",          "sha1",
            "sha2-224",    "sha2-256",     "sha2-384",     "sha2-512",    "sha2-512-224", "sha2-512-256", "sha3-224",
            "sha3-256",    "sha3-384",     "sha3-512",     "keccak-224",  "keccak-256",   "keccak-384",   "keccak-512",
            "ripemd-128",  "ripemd-160",   "ripemd-256",   "ripemd-320",  "whirlpool",    "sm3",          "blake2b-512",
            "blake2s-256", "streebog-256", "streebog-512", "tiger-128-3", "tiger-128-4",  "tiger-160-3",  "tiger-160-4",
            "tiger-192-3", "tiger-192-4",  "haval-128-3",  "haval-128-4", "haval-128-5",  "haval-160-3",  "haval-160-4",
            "haval-160-5", "haval-192-3",  "haval-192-4",  "haval-192-5", "haval-224-3",  "haval-224-4",  "haval-224-5",
            "haval-256-3", "haval-256-4",  "haval-256-5"};
        std::map<std::string, size_t, std::less<>> t;
        for (const AlgorithmInfo& info : algorithm_catalogue())
            if (std::find(std::begin(kKeyed), std::end(kKeyed), info.id) != std::end(kKeyed))
                t.emplace(info.id, info.factory()->block_size());
        return t;
    }();
    auto it = table.find(id);
    return it == table.end() ? 0 : it->second;
}

HasherPtr make_hmac(const AlgorithmInfo& algorithm, std::string_view key) {
    size_t block = hmac_block_size(algorithm.id);
    if (block == 0) return nullptr;
    return std::make_unique<Hmac>(algorithm, block, key);
}

}  // namespace qln
