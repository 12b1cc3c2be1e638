// The names -a takes for algorithms, and what it suggests for the names it does not take.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <set>
#include <string>

#include "cli/algorithm_names.h"

namespace qln {
namespace {

TEST(AlgorithmNames, IdsInAnyCaseAndFamiliarNames) {
    struct Row {
        const char* name;
        const char* id;  // nullptr: not a name of any algorithm
    };
    const Row rows[] = {
        // clang-format off
        {"sha2-256", "sha2-256"},       {"SHA2-256", "sha2-256"},       {"Blake3", "blake3"},
        {"sha1", "sha1"},               {"SHA-1", "sha1"},              {"sha224", "sha2-224"},
        {"sha256", "sha2-256"},         {"SHA384", "sha2-384"},         {"sha512", "sha2-512"},
        {"sha-224", "sha2-224"},        {"Sha-256", "sha2-256"},        {"sha-384", "sha2-384"},
        {"sha-512", "sha2-512"},        {"sha512-224", "sha2-512-224"}, {"sha512-256", "sha2-512-256"},
        {"SHA-512/256", "sha2-512-256"}, {"blake2b", "blake2b-512"},    {"BLAKE2b512", "blake2b-512"},
        {"blake2s", "blake2s-256"},     {"blake2s256", "blake2s-256"},  {"ripemd160", "ripemd-160"},
        {"RMD160", "ripemd-160"},       {"tiger", "tiger-192-3"},       {"TIGER", "tiger-192-3"},
        {"crc32", "crc32"},             {"CRC32B", "crc32b"},           {"xxh3", "xxh3-64"},
        {"XXH128", "xxh3-128"},         {"xxh3-128", "xxh3-128"},       {"xxh3-64", "xxh3-64"},
        {"shake128", "shake-128"},      {"SHAKE256", "shake-256"},
        {"", nullptr},                  {"sha", nullptr},               {"sha256sum", nullptr},
        {"sha2_256", nullptr},          {" sha1", nullptr},             {"hmac:md5", nullptr},
        {"all", nullptr},               {"md5,sha1", nullptr},
        // clang-format on
    };
    for (const Row& r : rows) {
        const AlgorithmInfo* info = algorithm_by_name(r.name);
        if (r.id == nullptr) {
            EXPECT_EQ(info, nullptr) << r.name;
        } else {
            ASSERT_NE(info, nullptr) << r.name;
            EXPECT_STREQ(info->id, r.id) << r.name;
        }
    }
    // Every alias lands on a row that exists (a catalogue rename would otherwise go unnoticed).
    for (const char* alias : {"sha224", "sha512-224", "sha512-256", "blake2b", "blake2s", "ripemd160", "tiger", "xxh3",
                              "xxh128", "shake128", "shake256"})
        EXPECT_NE(algorithm_by_name(alias), nullptr) << alias;
    EXPECT_TRUE(means_all_algorithms("all"));
    EXPECT_TRUE(means_all_algorithms("ALL"));
    EXPECT_FALSE(means_all_algorithms("all,md5"));
}

// Misspellings, other spellings and family names of every family, and the row each points at.
TEST(AlgorithmNames, SuggestionsForUnknownNames) {
    struct Row {
        const char* name;
        const char* suggestion;  // nullptr: nothing close enough
    };
    const Row rows[] = {
        {"sha2_256", "sha2-256"},   // one edit from an id
        {"SHA2-265", "sha2-256"},   // two neighbours swapped, any case
        {"sha2-2566", "sha2-256"},  // one more character
        {"md55", "md5"},
        {"sha265", "sha2-256"},     // near a familiar name: the id it stands for
        {"blake2", "blake2b-512"},  // a family none of whose rows is computed by default: its first
        {"sha256sum", "sha2-256"},  // a familiar name begins it
        {"whirl", "whirlpool"},     // it begins an id
        {" sha1", "sha1"},
        {"streebog", "streebog-256"},
        {"sha3", "sha3-256"},  // a family: its row computed by default
        {"b3", "blake3"},
        {"GOST94", "gost"},              // a list extension, a tag
        {"crc", "crc32b"},               // begins several ids: the one by default
        {"blake2b-256", "blake2b-512"},  // a size the family lacks: not blake2s-256
        {"sha2-2O56", "sha2-256"},       // within the family, nearest
        {"xxh12", "xxh3-128"},           // it begins a familiar name (xxh128)
        {"xxh3_64", "xxh3-64"},
        // What people call a family or a standard: the row that computes it, the one computed by
        // default where several do.
        {"gost2012", "streebog-256"},  // the 2012 standard is Streebog, not GOST R 34.11-94
        {"GOST-2012", "streebog-256"},
        {"GOST R 34.11-2012", "streebog-256"},
        {"gost2012-512", "streebog-512"},
        {"gost12-512", "streebog-512"},
        {"gost-94", "gost"},
        {"GOST R 34.11-94", "gost"},
        {"cryptopro", "gost-crypto"},
        {"crc64-ecma", "crc64"},  // qln's crc64 is ECMA-182; crc64-xz is another CRC
        {"CRC-64/ECMA-182", "crc64"},
        {"crc-64/xz", "crc64-xz"},
        {"crc-64/go-ecma", "crc64-xz"},
        {"sha-3", "sha3-256"},  // the family, not a prefix of sha-384
        {"SHA3_256", "sha3-256"},
        {"sha3-255", "sha3-256"},
        {"sha-2", "sha2-256"},
        {"sha-265", "sha2-256"},
        {"sha-160", "sha1"},
        {"sha1sum", "sha1"},
        {"crc-32", "crc32b"},  // the CRC-32 of zip and SFV
        {"CRC-32/ISO-HDLC", "crc32b"},
        {"crc-32/bzip2", "crc32"},
        {"castagnoli", "crc32c"},
        {"crc-32c", "crc32c"},
        {"crc-16", "crc16"},
        {"ccitt", "crc16-ccitt"},
        {"crc-16/ccitt-false", "crc16-ccitt"},
        {"adler", "adler32"},
        {"adler-32", "adler32"},
        {"fnv", "fnv1-32"},
        {"fnv-1a", "fnv1a-32"},
        {"fnv1a64", "fnv1a-64"},
        {"murmur", "murmur3-32"},
        {"murmurhash3", "murmur3-32"},
        {"murmur3f", "murmur3-128"},
        {"xxhash", "xxh64"},  // xxhsum's default
        {"xxhash3", "xxh3-64"},
        {"xxhash128", "xxh3-128"},
        {"edonkey", "ed2k"},
        {"emule", "ed2k"},
        {"haval", "haval-128-3"},
        {"haval256", "haval-256-3"},
        {"md", "md5"},
        {"md-5", "md5"},
        {"md6", "md5"},  // as near to md4, but md5 is computed by default
        {"ripemd", "ripemd-160"},
        {"rmd", "ripemd-160"},
        {"keccak", "keccak-256"},
        {"shake", "shake-128"},
        {"shake-265", "shake-256"},
        {"b2sum", "blake2b-512"},
        {"blake2s-128", "blake2s-256"},
        {"blake-3", "blake3"},
        {"b3sum", "blake3"},
        {"sm-3", "sm3"},
        {"snefru", "snefru-256"},  // the one PHP and rhash call Snefru
        {"tiger192", "tiger-192-3"},
        {"whirlpool-512", "whirlpool"},
        {"salsa", "salsa10"},
        {"salsa-20", "salsa20"},
        {"xyzzy", nullptr},
        {"hmac:md5", nullptr},
        {"qq", nullptr},
        {"", nullptr},
    };
    for (const Row& r : rows) {
        const std::optional<std::string> got = suggest_algorithm(r.name);
        if (r.suggestion == nullptr) {
            EXPECT_FALSE(got.has_value()) << r.name << " -> " << got.value_or("");
        } else {
            EXPECT_EQ(got.value_or("<none>"), r.suggestion) << r.name;
        }
    }
}

// Each common name points at one row, is no name -a takes already, and the suggestion for it is
// that row: a name listed on a row that another rule took elsewhere would never be suggested.
TEST(AlgorithmNames, CommonNamesLeadToTheirRows) {
    std::set<std::string> seen;
    for (const AlgorithmInfo& info : algorithm_catalogue()) {
        for (const char* name : info.names.common_names) {
            EXPECT_EQ(algorithm_by_name(name), nullptr) << name << " is a name -a takes";
            EXPECT_EQ(suggest_algorithm(name).value_or("<none>"), info.id) << name;
            std::string squashed;
            for (char c : std::string(name))
                if (std::isalnum(static_cast<unsigned char>(c))) squashed.push_back(static_cast<char>(std::tolower(c)));
            EXPECT_TRUE(seen.insert(squashed).second) << name << " is listed twice";
        }
    }
}

}  // namespace
}  // namespace qln
