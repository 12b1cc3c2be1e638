// The catalogue's shape and the names lists, tools and -a know its rows by, many threads building it at
// once, and the text forms of hashes. What every row must show as a hash is in test_conformance.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "core/catalogue.h"
#include "test_helpers.h"

namespace qln {
namespace {

TEST(Catalogue, IdsAreUniqueLowerCaseAndFindable) {
    std::set<std::string> seen;
    for (const AlgorithmInfo& info : algorithm_catalogue()) {
        std::string id = info.id;
        EXPECT_TRUE(seen.insert(id).second) << "duplicate id " << id;
        for (char c : id) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') << id;
        EXPECT_EQ(find_algorithm(id), &info);
        EXPECT_NE(info.factory, nullptr);
    }
}

TEST(Catalogue, FullCatalogueShape) {
    const auto& c = algorithm_catalogue();
    ASSERT_EQ(c.size(), 76u);
    // The order every listing, the settings dialog and -a all follow: stored settings and lists
    // rely on it.
    const std::vector<std::string> order = {
        "crc32",       "crc32b",       "crc32c",       "crc16",        "crc16-ccitt", "crc64",       "crc64-xz",
        "adler32",     "fnv1-32",      "fnv1a-32",     "fnv1-64",      "fnv1a-64",    "murmur3-32",  "murmur3-128",
        "xxh32",       "xxh64",        "ed2k",         "haval-128-3",  "haval-128-4", "haval-128-5", "haval-160-3",
        "haval-160-4", "haval-160-5",  "haval-192-3",  "haval-192-4",  "haval-192-5", "haval-224-3", "haval-224-4",
        "haval-224-5", "haval-256-3",  "haval-256-4",  "haval-256-5",  "md4",         "md5",         "ripemd-128",
        "ripemd-160",  "ripemd-256",   "ripemd-320",   "sha1",         "sha2-224",    "sha2-256",    "sha2-384",
        "sha2-512",    "sha2-512-224", "sha2-512-256", "sha3-224",     "sha3-256",    "sha3-384",    "sha3-512",
        "keccak-224",  "keccak-256",   "keccak-384",   "keccak-512",   "shake-128",   "shake-256",   "blake2b-512",
        "blake2s-256", "blake3",       "sm3",          "gost",         "gost-crypto", "snefru-128",  "snefru-256",
        "tiger-128-3", "tiger-128-4",  "tiger-160-3",  "tiger-160-4",  "tiger-192-3", "tiger-192-4", "whirlpool",
        "salsa10",     "salsa20",      "streebog-256", "streebog-512", "xxh3-64",     "xxh3-128"};
    std::vector<std::string> ids;
    for (const AlgorithmInfo& info : c) ids.push_back(info.id);
    EXPECT_EQ(ids, order);
    EXPECT_STREQ(c.front().id, "crc32");
    EXPECT_STREQ(c[73].id, "streebog-512");
    // Rows added later come after the first 74, unticked, so that stored settings keep their meaning.
    EXPECT_STREQ(c[74].id, "xxh3-64");
    EXPECT_STREQ(c[75].id, "xxh3-128");
    EXPECT_STREQ(c[75].display_name, "xxHash3 128");
    EXPECT_STREQ(c[75].group, "xxHash");
    EXPECT_EQ(find_algorithm("sha1"), &c[38]);
    std::vector<std::string> defaults;
    for (const AlgorithmInfo& info : c)
        if (info.default_enabled) defaults.push_back(info.id);
    EXPECT_EQ(defaults, (std::vector<std::string>{"crc32b", "md5", "sha1", "sha2-256", "sha2-512", "sha3-256"}));
}

TEST(Catalogue, LookupIsExact) {
    for (const char* id : {"SHA1", "sha1 ", "hmac:md5", "", "md"}) EXPECT_EQ(find_algorithm(id), nullptr) << id;
}

TEST(Catalogue, BuiltOnceAcrossThreads) {
    std::vector<const std::vector<AlgorithmInfo>*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &algorithm_catalogue(); });
    for (auto& t : threads) t.join();
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

// The names of a catalogue column.
std::vector<std::string> words_of(const NameList& names) {
    return std::vector<std::string>(names.begin(), names.end());
}

// A tag as checksum lists compare it: ASCII lower case, every "-" left out.
std::string tag_key(std::string_view tag) {
    std::string key;
    for (char c : tag)
        if (c != '-') key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return key;
}

// The row a tag as a tool wrote it names: the row that lists it among its tags, else the row whose
// id it is; nullptr for neither.
const AlgorithmInfo* row_for_tag(std::string_view written) {
    const std::string key = tag_key(written);
    for (const AlgorithmInfo& info : algorithm_catalogue())
        for (const std::string& tag : words_of(info.names.tags))
            if (tag_key(tag) == key) return &info;
    for (const AlgorithmInfo& info : algorithm_catalogue())
        if (tag_key(info.id) == key) return &info;
    return nullptr;
}

TEST(Catalogue, DigestSizeIsWhatEveryDigestHas) {
    const std::vector<uint8_t> data = test::pseudo_random_bytes(1000, 7);
    for (const AlgorithmInfo& info : algorithm_catalogue()) {
        EXPECT_EQ(info.factory()->final().size(), info.digest_size) << info.id;
        HasherPtr h = info.factory();
        h->update(data.data(), data.size());
        EXPECT_EQ(h->final().size(), info.digest_size) << info.id;
    }
}

TEST(CatalogueNames, WordsAreWellFormedAndEachBelongsToOneRow) {
    std::map<std::string, std::string> id_keys;  // tag_key(id) -> id
    for (const AlgorithmInfo& info : algorithm_catalogue())
        EXPECT_TRUE(id_keys.emplace(tag_key(info.id), info.id).second) << "two ids read as one tag: " << info.id;

    // Checksum lists write "CRC32" for the CRC of zip and SFV; that tag outranks the id of the row crc32.
    const std::set<std::pair<std::string, std::string>> tag_over_id = {{"crc32", "crc32b"}};

    std::map<std::string, std::string> tags, aliases, extensions, list_names;  // word -> id
    auto claim = [](std::map<std::string, std::string>& seen, const std::string& word, const char* id) {
        auto [at, fresh] = seen.emplace(word, id);
        EXPECT_TRUE(fresh) << "'" << word << "' of " << id << " also names " << at->second;
    };
    auto lower_case = [](const std::string& word) {
        return std::none_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    };
    for (const AlgorithmInfo& info : algorithm_catalogue()) {
        const KnownNames& n = info.names;
        // Words tools and lists write: never empty, never with a blank inside.
        for (const NameList* column : {&n.tags, &n.aliases, &n.extensions, &n.list_names})
            for (const std::string& word : words_of(*column))
                EXPECT_TRUE(!word.empty() && word.find_first_of(" \t") == std::string::npos)
                    << info.id << ": '" << word << "'";
        for (const std::string& tag : words_of(n.tags)) {
            const std::string key = tag_key(tag);
            EXPECT_NE(key, tag_key(info.id)) << info.id << " lists its own id as a tag";
            auto id = id_keys.find(key);
            if (id != id_keys.end() && !tag_over_id.count({key, info.id}))
                ADD_FAILURE() << "tag " << tag << " of " << info.id << " is the id of " << id->second;
            claim(tags, key, info.id);
        }
        for (const std::string& alias : words_of(n.aliases)) {
            EXPECT_TRUE(lower_case(alias)) << alias;
            EXPECT_EQ(find_algorithm(alias), nullptr) << "alias " << alias << " of " << info.id << " is an id";
            claim(aliases, alias, info.id);
        }
        for (const std::string& ext : words_of(n.extensions)) {
            EXPECT_TRUE(ext.size() > 1 && ext[0] == '.' && lower_case(ext)) << ext;
            claim(extensions, ext, info.id);
        }
        for (const std::string& name : words_of(n.list_names)) {
            EXPECT_TRUE(lower_case(name) && name.find('.') == std::string::npos) << name;
            claim(list_names, name, info.id);
        }
    }
    // Spot checks that the words sit on the rows that compute them.
    EXPECT_EQ(extensions[".sfv"], "crc32b");
    EXPECT_EQ(extensions[".sha3-256"], "sha3-256");
    EXPECT_EQ(extensions[".b2"], "blake2b-512");
    EXPECT_EQ(list_names["sha256sums"], "sha2-256");
    EXPECT_EQ(list_names["b3sums"], "blake3");
    EXPECT_EQ(list_names.count("sha224sum") + list_names.count("sha384sum"), 0u);
}

TEST(CatalogueNames, GuessRanksOfOneDigestSizeRunFromOne) {
    std::map<size_t, std::vector<const AlgorithmInfo*>> ranked;  // digest size -> rows by rank
    for (const AlgorithmInfo& info : algorithm_catalogue())
        if (info.names.guess_rank != 0) ranked[info.digest_size].push_back(&info);
    for (auto& [size, rows] : ranked) {
        std::sort(rows.begin(), rows.end(), [](const AlgorithmInfo* a, const AlgorithmInfo* b) {
            return a->names.guess_rank < b->names.guess_rank;
        });
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(int{rows[i]->names.guess_rank}, static_cast<int>(i + 1)) << size << " bytes: " << rows[i]->id;
        // Where a hash's length alone has always named an algorithm, that one is still tried first.
        if (auto id = algorithm_for_hash_length(2 * size)) {
            EXPECT_STREQ(rows[0]->id, id->c_str()) << size;
        }
    }
    std::vector<size_t> sizes;
    for (const auto& [size, rows] : ranked) sizes.push_back(size);
    EXPECT_EQ(sizes, (std::vector<size_t>{4, 8, 16, 20, 24, 28, 32, 48, 64}));
    EXPECT_STREQ(ranked[32][1]->id, "blake3");
    EXPECT_STREQ(ranked[64][1]->id, "blake2b-512");
}

TEST(CatalogueNames, TagsRealToolsWriteNameTheRowThatComputesTheirHash) {
    // Each tag as the tools write it before "(name) = " or "(name)= ", with the start of the hash they
    // printed for the four bytes "abc\n" and how many hex digits it had; id nullptr: no row computes it.
    struct Case {
        const char* tag;
        const char* id;
        const char* hash_start;
        size_t digits;
    };
    const Case cases[] = {
        // rhash --bsd
        {"CRC32", "crc32b", "4788814e", 8},
        {"CRC32C", "crc32c", "5f762674", 8},
        {"MD4", "md4", "365383baa5e34ce9", 32},  // also openssl dgst -md4
        {"ED2K", "ed2k", "365383baa5e34ce9", 32},
        {"TIGER", "tiger-192-3", "8ddfcc96be828e11", 48},
        {"RMD160", "ripemd-160", "4646deec2f4a13ab", 40},
        {"GOST94", "gost", "fdcf63d8798f198c", 64},
        {"GOST94-CRYPTOPRO", "gost-crypto", "7083dcee67a4a157", 64},
        {"GOST12-256", "streebog-256", "ae2164f8ce1e7a38", 64},
        {"GOST12-512", "streebog-512", "bfabb7a609ed16c0", 128},
        {"SNEFRU-128", "snefru-128", "6abc5000919f9001", 32},
        {"SNEFRU-256", "snefru-256", "fa0508f559c46390", 64},
        {"WHIRLPOOL", "whirlpool", "53efa9e423f86dab", 128},  // also openssl dgst -whirlpool
        {"BLAKE2s", "blake2s-256", "e6a9ebf5e152e6f1", 64},
        {"BLAKE2b", "blake2b-512", "426526ad3aa99ac6", 128},  // also cksum -a blake2b --tag, b2sum --tag
        {"SHA3-256", "sha3-256", "855e77bb9d8fc068", 64},     // also openssl dgst -sha3-256
        {"SHA3-512", "sha3-512", "cf37ee58662b428b", 128},
        // rhash --bsd, cksum --tag, sha*sum --tag, shasum --tag
        {"MD5", "md5", "0bee89b07a248e27", 32},
        {"SHA1", "sha1", "03cfd743661f0797", 40},
        {"SHA224", "sha2-224", "f5c93b6f06f7c56d", 56},
        {"SHA256", "sha2-256", "edeaaff3f1774ad2", 64},
        {"SHA384", "sha2-384", "e8d1420b4ff41c3f", 96},
        {"SHA512", "sha2-512", "4f285d0c0cc77286", 128},
        {"SM3", "sm3", "12d4e804e1fcfdc1", 64},  // also openssl dgst -sm3
        // openssl dgst
        {"SHA2-224", "sha2-224", "f5c93b6f06f7c56d", 56},
        {"SHA2-256", "sha2-256", "edeaaff3f1774ad2", 64},
        {"SHA2-512/224", "sha2-512-224", "b8c52f5854fd0e31", 56},
        {"SHA2-512/256", "sha2-512-256", "dbd7fcfb11da0769", 64},
        {"BLAKE2B-512", "blake2b-512", "426526ad3aa99ac6", 128},
        {"BLAKE2S-256", "blake2s-256", "e6a9ebf5e152e6f1", 64},
        {"RIPEMD-160", "ripemd-160", "4646deec2f4a13ab", 40},
        {"SHAKE-128", "shake-128", "51c1a17a903c50c4", 64},   // with -xoflen 32
        {"SHAKE-256", "shake-256", "317c4d9ba52ef2f7", 128},  // with -xoflen 64
        // shasum -a 512224 / 512256 --tag
        {"SHA512/224", "sha2-512-224", "b8c52f5854fd0e31", 56},
        {"SHA512/256", "sha2-512-256", "dbd7fcfb11da0769", 64},
        // xxhsum -H0 / -H1 --tag
        {"XXH32", "xxh32", "087b3e6c", 8},
        {"XXH64", "xxh64", "e8a1523b824c6e2d", 16},
        // xxhsum -H2 --tag; xxhsum -H3 (0.8.1 writes the tag without --tag too)
        {"XXH128", "xxh3-128", "158bbebef0c159c9", 32},
        {"XXH3", "xxh3-64", "079364cbfdf9f4cb", 16},
        // Algorithms the catalogue does not have.
        {"BLAKE2b-256", nullptr, "6e25640baa7f9d41", 64},  // cksum -a blake2b -l 256, b2sum -l 256
        {"HAS-160", nullptr, "ff8b6cfb804b81c0", 40},
        {"EDON-R256", nullptr, "7869ce7665b5135f", 64},
        {"EDON-R512", nullptr, "b4c3d986d5c2b70b", 128},
        {"TTH", nullptr, "", 39},
        {"BTIH", nullptr, "", 40},
        {"AICH", nullptr, "", 32},
    };
    for (const Case& c : cases) {
        const AlgorithmInfo* row = row_for_tag(c.tag);
        if (c.id == nullptr) {
            EXPECT_EQ(row, nullptr) << c.tag << " -> " << row->id;
            continue;
        }
        ASSERT_NE(row, nullptr) << c.tag;
        EXPECT_STREQ(row->id, c.id) << c.tag;
        const std::string hash = test::digest_hex(row->id, "abc\n");
        EXPECT_EQ(hash.size(), c.digits) << c.tag;
        EXPECT_EQ(hash.substr(0, std::string_view(c.hash_start).size()), c.hash_start) << c.tag;
    }
}

// The length of a --compare value names the algorithm --check tries first for a hash of that
// length: one rule, so 16 digits (xxhsum's default) and 48 (Tiger) name one too.
TEST(HashText, AlgorithmForHashLength) {
    struct {
        size_t n;
        const char* id;
    } known[] = {{8, "crc32b"},    {16, "xxh64"},    {32, "md5"},      {40, "sha1"},     {48, "tiger-192-3"},
                 {56, "sha2-224"}, {64, "sha2-256"}, {96, "sha2-384"}, {128, "sha2-512"}};
    for (const auto& k : known) {
        EXPECT_EQ(algorithm_for_hash_length(k.n).value_or(""), k.id);
        ASSERT_FALSE(guessed_algorithms(k.n / 2).empty()) << k.n;
        EXPECT_STREQ(guessed_algorithms(k.n / 2).front()->id, k.id);
    }
    for (size_t n : {0u, 2u, 4u, 7u, 15u, 20u, 33u, 80u, 129u, 256u})
        EXPECT_FALSE(algorithm_for_hash_length(n).has_value()) << n;
}

}  // namespace
}  // namespace qln
