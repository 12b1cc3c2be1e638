#include "core/catalogue.h"

#include <cstring>
#include <mutex>

#include "core/algorithms/factories.h"
#include "core/text_rules.h"

namespace qln {
namespace {

// Rows are appended in five fixed blocks; the order is the catalogue order everywhere. A row holds its
// id, display name, family, factory, whether it is ticked by default, the bytes of its digest, and the
// names checksum lists, other tools and -a know it by.
// clang-format off
void register_block_1(std::vector<AlgorithmInfo>& c) {
    register_algorithm(c, {"crc32", "CRC32", "CRC", make_crc32, false, 4});
    // The CRC-32 of zip, SFV and rhash; "CRC32" in a list means this one, not the row above.
    register_algorithm(c, {"crc32b", "CRC32b", "CRC", make_crc32b, true, 4,
                           {.tags = "CRC32", .extensions = ".sfv .crc", .guess_rank = 1}});
    register_algorithm(c, {"crc32c", "CRC32C (Castagnoli)", "CRC", make_crc32c, false, 4, {.guess_rank = 3}});
    register_algorithm(c, {"crc16", "CRC16 (ARC)", "CRC", make_crc16, false, 2});
    register_algorithm(c, {"crc16-ccitt", "CRC16 (CCITT-FALSE)", "CRC", make_crc16_ccitt, false, 2});
    register_algorithm(c, {"crc64", "CRC64 (ECMA-182)", "CRC", make_crc64, false, 8});
    register_algorithm(c, {"crc64-xz", "CRC64 (XZ)", "CRC", make_crc64_xz, false, 8});
    register_algorithm(c, {"adler32", "Adler-32", "Checksums", make_adler32, false, 4});
    register_algorithm(c, {"fnv1-32", "FNV-1 32", "FNV", make_fnv1_32, false, 4});
    register_algorithm(c, {"fnv1a-32", "FNV-1a 32", "FNV", make_fnv1a_32, false, 4});
    register_algorithm(c, {"fnv1-64", "FNV-1 64", "FNV", make_fnv1_64, false, 8});
    register_algorithm(c, {"fnv1a-64", "FNV-1a 64", "FNV", make_fnv1a_64, false, 8});
    register_algorithm(c, {"murmur3-32", "Murmur 32", "Murmur", make_murmur3_32, false, 4});
    register_algorithm(c, {"murmur3-128", "Murmur 128", "Murmur", make_murmur3_128, false, 16});
    register_algorithm(c, {"xxh32", "xxHash32", "xxHash", make_xxh32, false, 4,
                           {.extensions = ".xxh32", .guess_rank = 2}});
    register_algorithm(c, {"xxh64", "xxHash64", "xxHash", make_xxh64, false, 8,
                           {.extensions = ".xxh64", .guess_rank = 1}});
}

void register_block_2(std::vector<AlgorithmInfo>& c) {
    register_algorithm(c, {"ed2k", "eD2k/eMule", "eDonkey", make_ed2k, false, 16, {.guess_rank = 3}});
    register_algorithm(c, {"haval-128-3", "HAVAL 128,3", "HAVAL", make_haval_128_3, false, 16});
    register_algorithm(c, {"haval-128-4", "HAVAL 128,4", "HAVAL", make_haval_128_4, false, 16});
    register_algorithm(c, {"haval-128-5", "HAVAL 128,5", "HAVAL", make_haval_128_5, false, 16});
    register_algorithm(c, {"haval-160-3", "HAVAL 160,3", "HAVAL", make_haval_160_3, false, 20});
    register_algorithm(c, {"haval-160-4", "HAVAL 160,4", "HAVAL", make_haval_160_4, false, 20});
    register_algorithm(c, {"haval-160-5", "HAVAL 160,5", "HAVAL", make_haval_160_5, false, 20});
    register_algorithm(c, {"haval-192-3", "HAVAL 192,3", "HAVAL", make_haval_192_3, false, 24});
    register_algorithm(c, {"haval-192-4", "HAVAL 192,4", "HAVAL", make_haval_192_4, false, 24});
    register_algorithm(c, {"haval-192-5", "HAVAL 192,5", "HAVAL", make_haval_192_5, false, 24});
    register_algorithm(c, {"haval-224-3", "HAVAL 224,3", "HAVAL", make_haval_224_3, false, 28});
    register_algorithm(c, {"haval-224-4", "HAVAL 224,4", "HAVAL", make_haval_224_4, false, 28});
    register_algorithm(c, {"haval-224-5", "HAVAL 224,5", "HAVAL", make_haval_224_5, false, 28});
    register_algorithm(c, {"haval-256-3", "HAVAL 256,3", "HAVAL", make_haval_256_3, false, 32});
    register_algorithm(c, {"haval-256-4", "HAVAL 256,4", "HAVAL", make_haval_256_4, false, 32});
    register_algorithm(c, {"haval-256-5", "HAVAL 256,5", "HAVAL", make_haval_256_5, false, 32});
    register_algorithm(c, {"md4", "MD4", "MD", make_md4, false, 16, {.guess_rank = 2}});
    register_algorithm(c, {"md5", "MD5", "MD", make_md5, true, 16,
                           {.extensions = ".md5", .list_names = "md5sums md5sum", .guess_rank = 1}});
    register_algorithm(c, {"ripemd-128", "RIPEMD 128", "RIPEMD", make_ripemd_128, false, 16});
    register_algorithm(c, {"ripemd-160", "RIPEMD 160", "RIPEMD", make_ripemd_160, false, 20,
                           {.tags = "RMD160", .aliases = "ripemd160 rmd160", .guess_rank = 2}});
    register_algorithm(c, {"ripemd-256", "RIPEMD 256", "RIPEMD", make_ripemd_256, false, 32});
    register_algorithm(c, {"ripemd-320", "RIPEMD 320", "RIPEMD", make_ripemd_320, false, 40});
}

void register_block_3(std::vector<AlgorithmInfo>& c) {
    register_algorithm(c, {"sha1", "SHA1 160", "SHA1", make_sha1, true, 20,
                           {.aliases = "sha-1", .extensions = ".sha1", .list_names = "sha1sums sha1sum",
                            .guess_rank = 1}});
    register_algorithm(c, {"sha2-224", "SHA2 224", "SHA2", make_sha2_224, false, 28,
                           {.tags = "SHA224", .aliases = "sha224 sha-224", .extensions = ".sha224",
                            .list_names = "sha224sums", .guess_rank = 1}});
    register_algorithm(c, {"sha2-256", "SHA2 256", "SHA2", make_sha2_256, true, 32,
                           {.tags = "SHA256", .aliases = "sha256 sha-256", .extensions = ".sha256",
                            .list_names = "sha256sums sha256sum", .guess_rank = 1}});
    register_algorithm(c, {"sha2-384", "SHA2 384", "SHA2", make_sha2_384, false, 48,
                           {.tags = "SHA384", .aliases = "sha384 sha-384", .extensions = ".sha384",
                            .list_names = "sha384sums", .guess_rank = 1}});
    register_algorithm(c, {"sha2-512", "SHA2 512", "SHA2", make_sha2_512, true, 64,
                           {.tags = "SHA512", .aliases = "sha512 sha-512", .extensions = ".sha512",
                            .list_names = "sha512sums sha512sum", .guess_rank = 1}});
    register_algorithm(c, {"sha2-512-224", "SHA2 512/224", "SHA2", make_sha2_512_224, false, 28,
                           {.tags = "SHA2-512/224 SHA512/224", .aliases = "sha512-224 sha-512/224", .guess_rank = 3}});
    register_algorithm(c, {"sha2-512-256", "SHA2 512/256", "SHA2", make_sha2_512_256, false, 32,
                           {.tags = "SHA2-512/256 SHA512/256", .aliases = "sha512-256 sha-512/256"}});
    register_algorithm(c, {"sha3-224", "SHA3 224", "SHA3", make_sha3_224, false, 28,
                           {.extensions = ".sha3-224", .list_names = "sha3-224sums", .guess_rank = 2}});
    register_algorithm(c, {"sha3-256", "SHA3 256", "SHA3", make_sha3_256, true, 32,
                           {.extensions = ".sha3-256", .list_names = "sha3-256sums", .guess_rank = 3}});
    register_algorithm(c, {"sha3-384", "SHA3 384", "SHA3", make_sha3_384, false, 48,
                           {.extensions = ".sha3-384", .list_names = "sha3-384sums", .guess_rank = 2}});
    register_algorithm(c, {"sha3-512", "SHA3 512", "SHA3", make_sha3_512, false, 64,
                           {.extensions = ".sha3-512", .list_names = "sha3-512sums", .guess_rank = 3}});
    register_algorithm(c, {"keccak-224", "Keccak 224", "Keccak", make_keccak_224, false, 28});
    register_algorithm(c, {"keccak-256", "Keccak 256", "Keccak", make_keccak_256, false, 32});
    register_algorithm(c, {"keccak-384", "Keccak 384", "Keccak", make_keccak_384, false, 48});
    register_algorithm(c, {"keccak-512", "Keccak 512", "Keccak", make_keccak_512, false, 64});
    register_algorithm(c, {"shake-128", "SHAKE128 (256 bit)", "Keccak", make_shake_128, false, 32,
                           {.aliases = "shake128"}});
    register_algorithm(c, {"shake-256", "SHAKE256 (512 bit)", "Keccak", make_shake_256, false, 64,
                           {.aliases = "shake256"}});
    register_algorithm(c, {"blake2b-512", "BLAKE2b 512", "BLAKE2", make_blake2b_512, false, 64,
                           {.tags = "BLAKE2b", .aliases = "blake2b blake2b512", .extensions = ".b2 .blake2b",
                            .list_names = "b2sums blake2sums", .guess_rank = 2}});
    register_algorithm(c, {"blake2s-256", "BLAKE2s 256", "BLAKE2", make_blake2s_256, false, 32,
                           {.tags = "BLAKE2s", .aliases = "blake2s blake2s256", .guess_rank = 4}});
    register_algorithm(c, {"blake3", "BLAKE3 256", "BLAKE3", make_blake3, false, 32,
                           {.extensions = ".b3 .blake3 .b3sum", .list_names = "b3sums blake3sums", .guess_rank = 2}});
    register_algorithm(c, {"sm3", "SM3 256", "SM3", make_sm3, false, 32, {.guess_rank = 5}});
}

void register_block_4(std::vector<AlgorithmInfo>& c) {
    register_algorithm(c, {"gost", "GOST", "GOST", make_gost, false, 32, {.tags = "GOST94"}});
    register_algorithm(c, {"gost-crypto", "GOST CryptoPro", "GOST", make_gost_crypto, false, 32,
                           {.tags = "GOST94-CRYPTOPRO"}});
    register_algorithm(c, {"snefru-128", "Snefru 128", "Snefru", make_snefru_128, false, 16});
    register_algorithm(c, {"snefru-256", "Snefru 256", "Snefru", make_snefru_256, false, 32});
    register_algorithm(c, {"tiger-128-3", "Tiger 128,3", "Tiger", make_tiger_128_3, false, 16});
    register_algorithm(c, {"tiger-128-4", "Tiger 128,4", "Tiger", make_tiger_128_4, false, 16});
    register_algorithm(c, {"tiger-160-3", "Tiger 160,3", "Tiger", make_tiger_160_3, false, 20});
    register_algorithm(c, {"tiger-160-4", "Tiger 160,4", "Tiger", make_tiger_160_4, false, 20});
    register_algorithm(c, {"tiger-192-3", "Tiger 192,3", "Tiger", make_tiger_192_3, false, 24,
                           {.tags = "TIGER", .aliases = "tiger", .guess_rank = 1}});
    register_algorithm(c, {"tiger-192-4", "Tiger 192,4", "Tiger", make_tiger_192_4, false, 24});
    register_algorithm(c, {"whirlpool", "Whirlpool", "Whirlpool", make_whirlpool, false, 64});
    register_algorithm(c, {"salsa10", "Salsa10", "Salsa", make_salsa10, false, 64});
    register_algorithm(c, {"salsa20", "Salsa20", "Salsa", make_salsa20, false, 64});
    register_algorithm(c, {"streebog-256", "Streebog 256", "Streebog", make_streebog_256, false, 32,
                           {.tags = "GOST12-256"}});
    register_algorithm(c, {"streebog-512", "Streebog 512", "Streebog", make_streebog_512, false, 64,
                           {.tags = "GOST12-512"}});
}

// Rows added after the first 74, which keep their places.
void register_block_5(std::vector<AlgorithmInfo>& c) {
    // xxhsum -H3 writes "XXH3 (name) = hash", or "XXH3_hash  name" in its plain form (0.8.3 on).
    register_algorithm(c, {"xxh3-64", "xxHash3 64", "xxHash", make_xxh3_64, false, 8,
                           {.tags = "XXH3", .aliases = "xxh3", .extensions = ".xxh3", .hash_prefix = "XXH3_",
                            .guess_rank = 2}});
    register_algorithm(c, {"xxh3-128", "xxHash3 128", "xxHash", make_xxh3_128, false, 16,
                           {.tags = "XXH128", .aliases = "xxh128", .extensions = ".xxh128", .guess_rank = 4}});
}
// clang-format on

bool is_separator(char16_t c) {
    return is_white_space(c) || c == u'(' || c == u')' || c == u'*' || c == u':' || c == u'=';
}

std::string lower_ascii(std::u16string_view digits) {
    std::string out;
    out.reserve(digits.size());
    for (char16_t c : digits) out.push_back(static_cast<char>(ascii_fold(c)));
    return out;
}

// Digests written as byte groups, as "openssl dgst -c" and certificate fingerprints print them:
// at least four groups of two hexadecimal digits, all joined by ":" or all by blanks. Read as the
// joined digits; "" when the text is not made only of such groups.
std::string joined_byte_groups(std::u16string_view text) {
    constexpr size_t kMinGroups = 4;
    std::u16string digits;
    char16_t joint = 0;  // ':' or ' ' once the first separator is seen
    size_t pos = 0;
    for (;;) {
        if (pos + 2 > text.size() || !is_hex_digit(text[pos]) || !is_hex_digit(text[pos + 1])) return {};
        digits.append(text.substr(pos, 2));
        pos += 2;
        if (pos == text.size()) break;
        char16_t kind = text[pos] == u':' ? u':' : is_blank(text[pos]) ? u' ' : 0;
        if (kind == 0 || (joint != 0 && kind != joint)) return {};
        joint = kind;
        if (kind == u':')
            ++pos;
        else
            while (pos < text.size() && is_blank(text[pos])) ++pos;
    }
    return digits.size() >= 2 * kMinGroups ? lower_ascii(digits) : std::string();
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

void register_algorithm(std::vector<AlgorithmInfo>& catalogue, const AlgorithmInfo& info) { catalogue.push_back(info); }

const std::vector<AlgorithmInfo>& algorithm_catalogue() {
    static const std::vector<AlgorithmInfo> catalogue = [] {
        std::vector<AlgorithmInfo> c;
        register_block_1(c);
        register_block_2(c);
        register_block_3(c);
        register_block_4(c);
        register_block_5(c);
        return c;
    }();
    return catalogue;
}

const AlgorithmInfo* find_algorithm(std::string_view id) {
    for (const AlgorithmInfo& info : algorithm_catalogue())
        if (id == info.id) return &info;
    return nullptr;
}

std::string to_hex(const std::vector<uint8_t>& bytes, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string to_base64(const std::vector<uint8_t>& bytes) {
    const char* alphabet = kBase64Alphabet;
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        out.push_back(alphabet[(v >> 6) & 63]);
        out.push_back(alphabet[v & 63]);
    }
    size_t rest = bytes.size() - i;
    if (rest != 0) {
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (rest == 2) v |= uint32_t(bytes[i + 1]) << 8;
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? alphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<std::vector<uint8_t>> from_base64(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const char* at = c == '\0' ? nullptr : std::strchr(kBase64Alphabet, c);
        if (at == nullptr) return std::nullopt;
        acc = (acc << 6) | static_cast<uint32_t>(at - kBase64Alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    return out;
}

std::string hash_text(const std::vector<uint8_t>& digest, bool base64, bool upper) {
    return base64 ? to_base64(digest) : to_hex(digest, upper);
}

std::string normalize_expected_hash(std::u16string_view text) {
    const std::u16string_view trimmed = trim_white_space(text);

    std::string grouped = joined_byte_groups(trimmed);
    if (!grouped.empty()) return grouped;

    std::u16string_view best;
    size_t pos = 0;
    while (pos < trimmed.size()) {
        while (pos < trimmed.size() && is_separator(trimmed[pos])) ++pos;
        size_t start = pos;
        bool all_hex = true;
        while (pos < trimmed.size() && !is_separator(trimmed[pos])) {
            if (!is_hex_digit(trimmed[pos])) all_hex = false;
            ++pos;
        }
        size_t length = pos - start;
        if (length != 0 && all_hex && length > best.size()) best = trimmed.substr(start, length);
    }
    if (!best.empty()) return lower_ascii(best);

    // No hex token: accept digits grouped by blanks, dashes or colons, and nothing else.
    std::u16string digits;
    for (char16_t c : trimmed) {
        if (is_hex_digit(c))
            digits.push_back(c);
        else if (!is_digit_group_mark(c))
            return {};
    }
    return lower_ascii(digits);
}

std::optional<std::string> algorithm_for_hash_length(size_t digits) {
    switch (digits) {
        case 8: return "crc32b";
        case 32: return "md5";
        case 40: return "sha1";
        case 56: return "sha2-224";
        case 64: return "sha2-256";
        case 96: return "sha2-384";
        case 128: return "sha2-512";
        default: return std::nullopt;
    }
}

}  // namespace qln
