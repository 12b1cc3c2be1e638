#include "core/catalogue.h"

#include <algorithm>
#include <map>
#include <memory>

#include "core/algorithms/adler32.h"
#include "core/algorithms/blake2.h"
#include "core/algorithms/blake3.h"
#include "core/algorithms/crc.h"
#include "core/algorithms/fnv.h"
#include "core/algorithms/gost.h"
#include "core/algorithms/haval.h"
#include "core/algorithms/keccak.h"
#include "core/algorithms/md.h"
#include "core/algorithms/murmur.h"
#include "core/algorithms/ripemd.h"
#include "core/algorithms/salsa.h"
#include "core/algorithms/sha.h"
#include "core/algorithms/sm3.h"
#include "core/algorithms/snefru.h"
#include "core/algorithms/streebog.h"
#include "core/algorithms/tiger.h"
#include "core/algorithms/whirlpool.h"
#include "core/algorithms/xxh3.h"
#include "core/algorithms/xxhash.h"
#include "core/running_state.h"

namespace qln {
namespace {

// A row's factory: a new T built from the row's constant arguments.
template <class T, auto... Args>
HasherPtr make() {
    return std::make_unique<T>(Args...);
}

// The running state shared by the rows of `Family` with the same `key`: a Tiger or HAVAL pass count,
// a Keccak rate in bytes.
template <class Family>
constexpr SharedRunningState sharing(uint32_t key) {
    return {take_running_state<Family>, key};
}
// The same, for rows HMAC is offered over.
template <class Family>
constexpr RunFacts keyed_sharing(uint32_t key) {
    return {.hmac = true, .shares_state = sharing<Family>(key)};
}

// Every row in catalogue order, read top to bottom and never sorted: its id, display name, family,
// factory, whether it is ticked by default, the bytes of its digest, the names checksum lists,
// other tools and people know it by, and how qln runs it (HMAC, a fast path, a shared running state).
// clang-format off
constexpr AlgorithmInfo kRows[] = {
    // "CRC32" in a list is the row below; this one's tag is its own.
    {"crc32", "CRC32", "CRC", make<CrcHasher<Crc32PhpModel>>, false, 4,
     {.tags = {"CRC32-BZIP2"}, .common_names = {"crc-32/bzip2"}}, {.outruns_one_reader = true}},
    // The CRC-32 of zip, SFV and rhash; "CRC32" in a list means this one, not the row above.
    {"crc32b", "CRC32b", "CRC", make<CrcHasher<Crc32bModel>>, true, 4,
     {.tags = {"CRC32"}, .extensions = {".sfv", ".crc"}, .guess_rank = 1,
      .common_names = {"crc-32", "crc-32/iso-hdlc", "crc32-zip"}},
     {.outruns_one_reader = true}},
    {"crc32c", "CRC32C (Castagnoli)", "CRC", make<CrcHasher<Crc32cModel>>, false, 4,
     {.guess_rank = 3, .common_names = {"castagnoli", "crc-32/iscsi", "iscsi"}},
     {.outruns_one_reader = true}},
    {"crc16", "CRC16 (ARC)", "CRC", make<CrcHasher<Crc16ArcModel>>, false, 2, {.common_names = {"crc-16/arc"}},
     {.outruns_one_reader = true}},
    {"crc16-ccitt", "CRC16 (CCITT-FALSE)", "CRC", make<CrcHasher<Crc16CcittModel>>, false, 2,
     {.common_names = {"crc-16/ccitt-false", "crc-16/ibm-3740", "ccitt"}},
     {.outruns_one_reader = true}},
    {"crc64", "CRC64 (ECMA-182)", "CRC", make<CrcHasher<Crc64EcmaModel>>, false, 8,
     {.common_names = {"crc-64/ecma-182", "crc64-ecma", "ecma-182"}},
     {.outruns_one_reader = true}},
    {"crc64-xz", "CRC64 (XZ)", "CRC", make<CrcHasher<Crc64XzModel>>, false, 8,
     {.common_names = {"crc-64/go-ecma"}},
     {.outruns_one_reader = true}},
    {"adler32", "Adler-32", "Checksums", make<Adler32>, false, 4},
    {"fnv1-32", "FNV-1 32", "FNV", make<Fnv<uint32_t, 0>>, false, 4},
    {"fnv1a-32", "FNV-1a 32", "FNV", make<Fnv<uint32_t, 1>>, false, 4},
    {"fnv1-64", "FNV-1 64", "FNV", make<Fnv<uint64_t, 0>>, false, 8},
    {"fnv1a-64", "FNV-1a 64", "FNV", make<Fnv<uint64_t, 1>>, false, 8},
    {"murmur3-32", "Murmur 32", "Murmur", make<Murmur32>, false, 4,
     {.common_names = {"murmurhash3", "murmurhash", "murmur3a"}}},
    {"murmur3-128", "Murmur 128", "Murmur", make<Murmur128>, false, 16, {.common_names = {"murmur3f"}}},
    {"xxh32", "xxHash32", "xxHash", make<Xxh32>, false, 4,
     {.extensions = {".xxh32"}, .guess_rank = 2, .common_names = {"xxhash32"}},
     {.outruns_one_reader = true}},
    {"xxh64", "xxHash64", "xxHash", make<Xxh64>, false, 8,
     {.extensions = {".xxh64"}, .guess_rank = 1, .common_names = {"xxhash", "xxhsum", "xxhash64"}},
     {.outruns_reading = true, .outruns_one_reader = true}},
    {"ed2k", "eD2k/eMule", "eDonkey", make<Ed2k>, false, 16,
     {.guess_rank = 3, .common_names = {"emule", "edonkey2000"}}},
    {"haval-128-3", "HAVAL 128,3", "HAVAL", make<Haval, 3, 128>, false, 16, {}, keyed_sharing<Haval>(3)},
    {"haval-128-4", "HAVAL 128,4", "HAVAL", make<Haval, 4, 128>, false, 16, {}, keyed_sharing<Haval>(4)},
    {"haval-128-5", "HAVAL 128,5", "HAVAL", make<Haval, 5, 128>, false, 16, {}, keyed_sharing<Haval>(5)},
    {"haval-160-3", "HAVAL 160,3", "HAVAL", make<Haval, 3, 160>, false, 20, {}, keyed_sharing<Haval>(3)},
    {"haval-160-4", "HAVAL 160,4", "HAVAL", make<Haval, 4, 160>, false, 20, {}, keyed_sharing<Haval>(4)},
    {"haval-160-5", "HAVAL 160,5", "HAVAL", make<Haval, 5, 160>, false, 20, {}, keyed_sharing<Haval>(5)},
    {"haval-192-3", "HAVAL 192,3", "HAVAL", make<Haval, 3, 192>, false, 24, {}, keyed_sharing<Haval>(3)},
    {"haval-192-4", "HAVAL 192,4", "HAVAL", make<Haval, 4, 192>, false, 24, {}, keyed_sharing<Haval>(4)},
    {"haval-192-5", "HAVAL 192,5", "HAVAL", make<Haval, 5, 192>, false, 24, {}, keyed_sharing<Haval>(5)},
    {"haval-224-3", "HAVAL 224,3", "HAVAL", make<Haval, 3, 224>, false, 28, {}, keyed_sharing<Haval>(3)},
    {"haval-224-4", "HAVAL 224,4", "HAVAL", make<Haval, 4, 224>, false, 28, {}, keyed_sharing<Haval>(4)},
    {"haval-224-5", "HAVAL 224,5", "HAVAL", make<Haval, 5, 224>, false, 28, {}, keyed_sharing<Haval>(5)},
    {"haval-256-3", "HAVAL 256,3", "HAVAL", make<Haval, 3, 256>, false, 32, {}, keyed_sharing<Haval>(3)},
    {"haval-256-4", "HAVAL 256,4", "HAVAL", make<Haval, 4, 256>, false, 32, {}, keyed_sharing<Haval>(4)},
    {"haval-256-5", "HAVAL 256,5", "HAVAL", make<Haval, 5, 256>, false, 32, {}, keyed_sharing<Haval>(5)},
    {"md4", "MD4", "MD", make<Md4>, false, 16, {.guess_rank = 2}, {.hmac = true}},
    {"md5", "MD5", "MD", make<Md5>, true, 16,
     {.extensions = {".md5"}, .list_names = {"md5sums", "md5sum"}, .guess_rank = 1},
     {.hmac = true}},
    {"ripemd-128", "RIPEMD 128", "RIPEMD", make<Ripemd, Ripemd::rmd128>, false, 16, {}, {.hmac = true}},
    {"ripemd-160", "RIPEMD 160", "RIPEMD", make<Ripemd, Ripemd::rmd160>, false, 20,
     {.tags = {"RMD160"}, .aliases = {"ripemd160", "rmd160"}, .guess_rank = 2, .common_names = {"ripemd", "rmd"}},
     {.hmac = true}},
    {"ripemd-256", "RIPEMD 256", "RIPEMD", make<Ripemd, Ripemd::rmd256>, false, 32, {}, {.hmac = true}},
    {"ripemd-320", "RIPEMD 320", "RIPEMD", make<Ripemd, Ripemd::rmd320>, false, 40, {}, {.hmac = true}},
    {"sha1", "SHA1 160", "SHA1", make<Sha1>, true, 20,
     {.aliases = {"sha-1"}, .extensions = {".sha1"}, .list_names = {"sha1sums", "sha1sum"}, .guess_rank = 1,
      .common_names = {"sha-160"}},
     {.hmac = true}},
    {"sha2-224", "SHA2 224", "SHA2", make<Sha256, 28>, false, 28,
     {.tags = {"SHA224"}, .aliases = {"sha224", "sha-224"}, .extensions = {".sha224"}, .list_names = {"sha224sums"},
      .guess_rank = 1},
     {.hmac = true}},
    {"sha2-256", "SHA2 256", "SHA2", make<Sha256, 32>, true, 32,
     {.tags = {"SHA256"}, .aliases = {"sha256", "sha-256"}, .extensions = {".sha256"},
      .list_names = {"sha256sums", "sha256sum"}, .guess_rank = 1},
     {.hmac = true}},
    {"sha2-384", "SHA2 384", "SHA2", make<Sha512, 48>, false, 48,
     {.tags = {"SHA384"}, .aliases = {"sha384", "sha-384"}, .extensions = {".sha384"}, .list_names = {"sha384sums"},
      .guess_rank = 1},
     {.hmac = true}},
    {"sha2-512", "SHA2 512", "SHA2", make<Sha512, 64>, true, 64,
     {.tags = {"SHA512"}, .aliases = {"sha512", "sha-512"}, .extensions = {".sha512"},
      .list_names = {"sha512sums", "sha512sum"}, .guess_rank = 1},
     {.hmac = true}},
    {"sha2-512-224", "SHA2 512/224", "SHA2", make<Sha512, 28>, false, 28,
     {.tags = {"SHA2-512/224", "SHA512/224"}, .aliases = {"sha512-224", "sha-512/224"}, .guess_rank = 3},
     {.hmac = true}},
    {"sha2-512-256", "SHA2 512/256", "SHA2", make<Sha512, 32>, false, 32,
     {.tags = {"SHA2-512/256", "SHA512/256"}, .aliases = {"sha512-256", "sha-512/256"}},
     {.hmac = true}},
    {"sha3-224", "SHA3 224", "SHA3", make<Keccak, 144, 28, 0x06>, false, 28,
     {.extensions = {".sha3-224"}, .list_names = {"sha3-224sums"}, .guess_rank = 2},
     keyed_sharing<Keccak>(144)},
    {"sha3-256", "SHA3 256", "SHA3", make<Keccak, 136, 32, 0x06>, true, 32,
     {.extensions = {".sha3-256"}, .list_names = {"sha3-256sums"}, .guess_rank = 3},
     keyed_sharing<Keccak>(136)},
    {"sha3-384", "SHA3 384", "SHA3", make<Keccak, 104, 48, 0x06>, false, 48,
     {.extensions = {".sha3-384"}, .list_names = {"sha3-384sums"}, .guess_rank = 2},
     keyed_sharing<Keccak>(104)},
    {"sha3-512", "SHA3 512", "SHA3", make<Keccak, 72, 64, 0x06>, false, 64,
     {.extensions = {".sha3-512"}, .list_names = {"sha3-512sums"}, .guess_rank = 3},
     keyed_sharing<Keccak>(72)},
    {"keccak-224", "Keccak 224", "Keccak", make<Keccak, 144, 28, 0x01>, false, 28, {}, keyed_sharing<Keccak>(144)},
    {"keccak-256", "Keccak 256", "Keccak", make<Keccak, 136, 32, 0x01>, false, 32,
     {.common_names = {"keccak"}},
     keyed_sharing<Keccak>(136)},
    {"keccak-384", "Keccak 384", "Keccak", make<Keccak, 104, 48, 0x01>, false, 48, {}, keyed_sharing<Keccak>(104)},
    {"keccak-512", "Keccak 512", "Keccak", make<Keccak, 72, 64, 0x01>, false, 64, {}, keyed_sharing<Keccak>(72)},
    {"shake-128", "SHAKE128 (256 bit)", "Keccak", make<Keccak, 168, 32, 0x1F>, false, 32,
     {.aliases = {"shake128"}},
     {.shares_state = sharing<Keccak>(168)}},
    {"shake-256", "SHAKE256 (512 bit)", "Keccak", make<Keccak, 136, 64, 0x1F>, false, 64,
     {.aliases = {"shake256"}},
     {.shares_state = sharing<Keccak>(136)}},
    {"blake2b-512", "BLAKE2b 512", "BLAKE2", make<Blake2b>, false, 64,
     {.tags = {"BLAKE2b"}, .aliases = {"blake2b", "blake2b512"}, .extensions = {".b2", ".blake2b"},
      .list_names = {"b2sums", "blake2sums"}, .guess_rank = 2, .common_names = {"b2sum"}},
     {.hmac = true}},
    {"blake2s-256", "BLAKE2s 256", "BLAKE2", make<Blake2s>, false, 32,
     {.tags = {"BLAKE2s"}, .aliases = {"blake2s", "blake2s256"}, .guess_rank = 4},
     {.hmac = true}},
    {"blake3", "BLAKE3 256", "BLAKE3", make<Blake3>, false, 32,
     {.extensions = {".b3", ".blake3", ".b3sum"}, .list_names = {"b3sums", "blake3sums"}, .guess_rank = 2}},
    {"sm3", "SM3 256", "SM3", make<Sm3>, false, 32, {.guess_rank = 5}, {.hmac = true}},
    {"gost", "GOST", "GOST", make<Gost94, Gost94::test_sboxes>, false, 32,
     {.tags = {"GOST94"}, .common_names = {"gost r 34.11-94"}},
     {.hmac = true}},
    {"gost-crypto", "GOST CryptoPro", "GOST", make<Gost94, Gost94::cryptopro_sboxes>, false, 32,
     {.tags = {"GOST94-CRYPTOPRO"}, .common_names = {"cryptopro"}},
     {.hmac = true}},
    {"snefru-128", "Snefru 128", "Snefru", make<Snefru<4>>, false, 16, {}, {.hmac = true}},
    {"snefru-256", "Snefru 256", "Snefru", make<Snefru<8>>, false, 32, {.common_names = {"snefru"}}, {.hmac = true}},
    {"tiger-128-3", "Tiger 128,3", "Tiger", make<Tiger, 0, 16>, false, 16, {}, keyed_sharing<Tiger>(3)},
    {"tiger-128-4", "Tiger 128,4", "Tiger", make<Tiger, 1, 16>, false, 16, {}, keyed_sharing<Tiger>(4)},
    {"tiger-160-3", "Tiger 160,3", "Tiger", make<Tiger, 0, 20>, false, 20, {}, keyed_sharing<Tiger>(3)},
    {"tiger-160-4", "Tiger 160,4", "Tiger", make<Tiger, 1, 20>, false, 20, {}, keyed_sharing<Tiger>(4)},
    {"tiger-192-3", "Tiger 192,3", "Tiger", make<Tiger, 0, 24>, false, 24,
     {.tags = {"TIGER"}, .aliases = {"tiger"}, .guess_rank = 1},
     keyed_sharing<Tiger>(3)},
    {"tiger-192-4", "Tiger 192,4", "Tiger", make<Tiger, 1, 24>, false, 24, {}, keyed_sharing<Tiger>(4)},
    {"whirlpool", "Whirlpool", "Whirlpool", make<Whirlpool>, false, 64, {}, {.hmac = true}},
    {"salsa10", "Salsa10", "Salsa", make<PhpSalsa, salsa10_core>, false, 64},
    {"salsa20", "Salsa20", "Salsa", make<PhpSalsa, salsa20_core>, false, 64},
    {"streebog-256", "Streebog 256", "Streebog", make<Streebog, 32>, false, 32,
     {.tags = {"GOST12-256"}, .common_names = {"gost2012", "gost12", "gost r 34.11-2012", "gost2012-256"}},
     {.hmac = true}},
    {"streebog-512", "Streebog 512", "Streebog", make<Streebog, 64>, false, 64,
     {.tags = {"GOST12-512"}, .common_names = {"gost2012-512"}},
     {.hmac = true}},
    // Rows added after the first 74, which keep their places.
    // xxhsum -H3 writes "XXH3 (name) = hash", or "XXH3_hash  name" in its plain form (0.8.3 on).
    {"xxh3-64", "xxHash3 64", "xxHash", make<Xxh3, 8>, false, 8,
     {.tags = {"XXH3"}, .aliases = {"xxh3"}, .extensions = {".xxh3"}, .hash_prefix = "XXH3_", .guess_rank = 2,
      .common_names = {"xxhash3"}},
     {.outruns_reading = true, .outruns_one_reader = true}},
    {"xxh3-128", "xxHash3 128", "xxHash", make<Xxh3, 16>, false, 16,
     {.tags = {"XXH128"}, .aliases = {"xxh128"}, .extensions = {".xxh128"}, .guess_rank = 4,
      .common_names = {"xxhash128"}},
     {.outruns_reading = true, .outruns_one_reader = true}},
};
// clang-format on

}  // namespace

void register_algorithm(std::vector<AlgorithmInfo>& catalogue, const AlgorithmInfo& info) { catalogue.push_back(info); }

const std::vector<AlgorithmInfo>& algorithm_catalogue() {
    static const std::vector<AlgorithmInfo> catalogue = [] {
        std::vector<AlgorithmInfo> c;
        for (const AlgorithmInfo& row : kRows) register_algorithm(c, row);
        return c;
    }();
    return catalogue;
}

const AlgorithmInfo* find_algorithm(std::string_view id) {
    for (const AlgorithmInfo& info : algorithm_catalogue())
        if (id == info.id) return &info;
    return nullptr;
}

std::string bsd_tag(const AlgorithmInfo& info) {
    if (!info.names.tags.empty()) return *info.names.tags.begin();
    std::string tag = info.id;
    for (char& c : tag)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return tag;
}

bool NameList::holds(std::string_view name) const {
    return std::any_of(begin(), end(), [&](const char* n) { return name == n; });
}

std::span<const AlgorithmInfo* const> guessed_algorithms(size_t bytes) {
    static const std::map<size_t, std::vector<const AlgorithmInfo*>> ranked = [] {
        std::map<size_t, std::vector<const AlgorithmInfo*>> by_size;
        for (const AlgorithmInfo& info : algorithm_catalogue())
            if (info.names.guess_rank != 0) by_size[info.digest_size].push_back(&info);
        for (auto& [size, rows] : by_size)
            std::stable_sort(rows.begin(), rows.end(), [](const AlgorithmInfo* a, const AlgorithmInfo* b) {
                return a->names.guess_rank < b->names.guess_rank;
            });
        return by_size;
    }();
    const auto found = ranked.find(bytes);
    if (found == ranked.end()) return {};
    return found->second;
}

std::optional<std::string> algorithm_for_hash_length(size_t digits) {
    if (digits % 2 != 0) return std::nullopt;
    const std::span<const AlgorithmInfo* const> guesses = guessed_algorithms(digits / 2);
    if (guesses.empty()) return std::nullopt;
    return guesses.front()->id;
}

}  // namespace qln
