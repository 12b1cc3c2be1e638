// The catalogue's shape, many threads building it at once, and the text forms of hashes. What every
// row must show as a hash is in test_conformance.cpp.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "core/catalogue.h"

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
    ASSERT_EQ(c.size(), 74u);
    EXPECT_STREQ(c.front().id, "crc32");
    EXPECT_STREQ(c.back().id, "streebog-512");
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

TEST(HashText, HexAndBase64) {
    EXPECT_EQ(to_hex({0x0F, 0xA0}, false), "0fa0");
    EXPECT_EQ(to_hex({0x0F, 0xA0}, true), "0FA0");
    EXPECT_EQ(to_hex({}, false), "");
    // clang-format off
    struct { std::vector<uint8_t> in; const char* out; } cases[] = {
        {{}, ""}, {{0x00}, "AA=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"},
        {{'f', 'o', 'o', 'b', 'a', 'r'}, "Zm9vYmFy"}, {{0xFF, 0xFE, 0xFD, 0xFC}, "//79/A=="},
        // clang-format on
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_base64(c.in), c.out);
        EXPECT_EQ(from_base64(c.out), c.in) << c.out;
    }
    // Reading back: the padding may be missing; anything outside the alphabet is no Base64.
    EXPECT_EQ(from_base64("Zm8"), (std::vector<uint8_t>{'f', 'o'}));
    EXPECT_EQ(from_base64("//79/A"), (std::vector<uint8_t>{0xFF, 0xFE, 0xFD, 0xFC}));
    for (const char* bad : {"Zm9v YmFy", "Zm9v\nYmFy", "Zm9-", "Zm9_", "Zm=v", "\xC3\xA9"})
        EXPECT_FALSE(from_base64(bad).has_value()) << bad;
    EXPECT_FALSE(from_base64(std::string_view("Zm\0v", 4)).has_value());
    EXPECT_EQ(hash_text({0xAB}, true, true), hash_text({0xAB}, true, false));
    EXPECT_EQ(hash_text({0xAB}, false, true), "AB");
}

TEST(HashText, NormalizeExpectedHash) {
    struct {
        const char16_t* in;
        const char* out;
    } cases[] = {
        {u"", ""},
        {u"   \t ", ""},
        {u"  ABCDEF  ", "abcdef"},
        {u"abcd ef01", "abcd"},
        {u"abc def01", "def01"},
        {u"AB:CD:EF", "ab"},
        {u"AB-CD-EF", "abcdef"},
        {u"quick fox", ""},
        {u"0x1234", ""},
        {u"d41d8cd98f00b204e9800998ecf8427e *empty.txt", "d41d8cd98f00b204e9800998ecf8427e"},
        {u"MD5 (empty.txt) = D41D8CD98F00B204E9800998ECF8427E", "d41d8cd98f00b204e9800998ecf8427e"},
        {u"\u00e9\u00e9", ""},
        // byte groups, as openssl dgst -c and certificate fingerprints print them
        {u"AB:CD:EF:01", "abcdef01"},
        {u" 90:01:50:98:3c:d2:4f:b0:d6:96:3f:7d:28:e1:7f:72 ", "900150983cd24fb0d6963f7d28e17f72"},
        {u"ab cd ef 01 23", "abcdef0123"},
        {u"ab  cd\tef 01", "abcdef01"},
        {u"AB:CD EF:01", "ab"},  // one kind of joint only
        {u"AB::CD:EF:01", "ab"},
        {u"AB:CD:EF:01:", "ab"},
        {u"AB:CD:EF:0", "ab"},
        {u"ABC:DE:F0:12", "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_expected_hash(c.in), c.out) << std::string(c.out);
}

TEST(HashText, AlgorithmForHashLength) {
    struct {
        size_t n;
        const char* id;
    } known[] = {{8, "crc32b"},    {32, "md5"},      {40, "sha1"},     {56, "sha2-224"},
                 {64, "sha2-256"}, {96, "sha2-384"}, {128, "sha2-512"}};
    for (const auto& k : known) EXPECT_EQ(algorithm_for_hash_length(k.n).value_or(""), k.id);
    for (size_t n : {0u, 7u, 16u, 48u, 129u}) EXPECT_FALSE(algorithm_for_hash_length(n).has_value()) << n;
}

}  // namespace
}  // namespace qln
