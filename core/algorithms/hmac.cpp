#include "core/algorithms/hmac.h"

#include <memory>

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
    // The block of each row HMAC is offered for, asked of its hasher once.
    static const std::vector<size_t> blocks = [] {
        std::vector<size_t> sizes;
        for (const AlgorithmInfo& info : algorithm_catalogue())
            sizes.push_back(info.run.hmac ? info.factory()->block_size() : 0);
        return sizes;
    }();
    const AlgorithmInfo* info = find_algorithm(id);
    return info == nullptr ? 0 : blocks[static_cast<size_t>(info - algorithm_catalogue().data())];
}

HasherPtr make_hmac(const AlgorithmInfo& algorithm, std::string_view key) {
    size_t block = hmac_block_size(algorithm.id);
    if (block == 0) return nullptr;
    return std::make_unique<Hmac>(algorithm, block, key);
}

}  // namespace qln
