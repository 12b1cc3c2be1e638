// HMAC over catalogue variants: key-length edges and the block-size table. The RFC 2202 and RFC 4231
// cases are in test_published_vectors.cpp.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/algorithms/hmac.h"
#include "test_helpers.h"

namespace qln {
namespace {

std::string hmac_hex(const char* id, std::string_view key, std::string_view data) {
    const AlgorithmInfo* info = find_algorithm(id);
    if (info == nullptr) return std::string("<no row ") + id + ">";
    HasherPtr h = make_hmac(*info, key);
    if (h == nullptr) return std::string("<no hmac for ") + id + ">";
    h->update(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return to_hex(h->final(), false);
}

// HMAC written out from its definition with the catalogue's own hashers, given the block-size key.
std::vector<uint8_t> textbook_hmac(const char* id, std::vector<uint8_t> key, size_t block,
                                   const std::vector<uint8_t>& data) {
    const AlgorithmInfo* info = find_algorithm(id);
    key.resize(block, 0);
    std::vector<uint8_t> inner_block(block), outer_block(block);
    for (size_t i = 0; i < block; ++i) {
        inner_block[i] = key[i] ^ 0x36;
        outer_block[i] = key[i] ^ 0x5c;
    }
    HasherPtr inner = info->factory();
    inner->update(inner_block.data(), block);
    inner->update(data.data(), data.size());
    std::vector<uint8_t> inner_digest = inner->final();
    HasherPtr outer = info->factory();
    outer->update(outer_block.data(), block);
    outer->update(inner_digest.data(), inner_digest.size());
    return outer->final();
}

std::vector<uint8_t> digest_of(const char* id, const std::vector<uint8_t>& data) {
    HasherPtr h = find_algorithm(id)->factory();
    h->update(data.data(), data.size());
    return h->final();
}

TEST(Hmac, KeyOfBlockSizeIsUsedAsItIsAndOneByteMoreIsHashed) {
    const std::vector<uint8_t> data = test::pseudo_random_bytes(300, 21);
    for (const char* id : {"md5", "sha1", "sha2-256", "sm3", "sha2-384", "sha2-512", "sha2-512-224"}) {
        const AlgorithmInfo* info = find_algorithm(id);
        ASSERT_NE(info, nullptr) << id;
        const size_t block = hmac_block_size(id);
        for (size_t length : {block - 1, block, block + 1}) {
            const std::vector<uint8_t> key = test::pseudo_random_bytes(length, length);
            HasherPtr h = make_hmac(*info, std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
            ASSERT_NE(h, nullptr) << id;
            h->update(data.data(), data.size());
            const std::vector<uint8_t> expected =
                textbook_hmac(id, length > block ? digest_of(id, key) : key, block, data);
            EXPECT_EQ(h->final(), expected) << id << " key of " << length << " bytes (block " << block << ")";
        }
    }
}

TEST(Hmac, EmptyKeyActsAsABlockOfZeros) {
    for (const char* id : {"md5", "sha1", "sha2-512"})
        EXPECT_EQ(hmac_hex(id, "", "message"), hmac_hex(id, std::string(hmac_block_size(id), '\0'), "message")) << id;
}

TEST(Hmac, SpongeHashesUseTheirRateAsBlockSize) {
    EXPECT_EQ(hmac_block_size("sha3-224"), 144u);
    EXPECT_EQ(hmac_block_size("sha3-256"), 136u);
    EXPECT_EQ(hmac_block_size("sha3-384"), 104u);
    EXPECT_EQ(hmac_block_size("sha3-512"), 72u);
    EXPECT_EQ(hmac_block_size("keccak-256"), 136u);
}

TEST(Hmac, OfferedForExactlyTheKeyedHashes) {
    const std::set<std::string> without_hmac = {
        "crc32",   "crc32b",   "crc32c",  "crc16",    "crc16-ccitt", "crc64",       "crc64-xz",  "adler32",
        "fnv1-32", "fnv1a-32", "fnv1-64", "fnv1a-64", "murmur3-32",  "murmur3-128", "xxh32",     "xxh64",
        "xxh3-64", "xxh3-128", "ed2k",    "salsa10",  "salsa20",     "blake3",      "shake-128", "shake-256"};
    ASSERT_EQ(without_hmac.size(), 24u);
    for (const AlgorithmInfo& info : algorithm_catalogue()) {
        const size_t block = hmac_block_size(info.id);
        if (without_hmac.count(info.id) != 0) {
            EXPECT_EQ(block, 0u) << info.id;
            EXPECT_EQ(make_hmac(info, "key"), nullptr) << info.id;
            continue;
        }
        EXPECT_NE(block, 0u) << info.id;
        // The key-hashing step relies on every digest fitting in one block.
        EXPECT_GE(block, info.factory()->final().size()) << info.id;
        EXPECT_NE(make_hmac(info, "key"), nullptr) << info.id;
    }
    EXPECT_EQ(hmac_block_size("hmac:sha1"), 0u);
    EXPECT_EQ(hmac_block_size("SHA1"), 0u);
}

}  // namespace
}  // namespace qln
