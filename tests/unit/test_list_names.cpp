// What a list's name, a tag and a hash's length say about the algorithm of a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "services/list_names.h"

namespace qln {
namespace {

using namespace std::string_literals;

// A hash whose line names no algorithm can only be narrowed by its size, so this pins which
// algorithms a size stands for and in what order. The order is part of the result: a mismatch in a
// guessed list reports the digest of the first candidate.
TEST(ChecksumLine, GuessedAlgorithmsInTheirOrder) {
    // Turns the candidates into their ids, so that a failed comparison prints names and not
    // pointers.
    auto ids = [](size_t bytes) {
        std::vector<std::string> out;
        for (const AlgorithmInfo* info : guessed_algorithms(bytes)) out.push_back(info->id);
        return out;
    };
    // The whole list is compared here, so a 4-byte candidate added, dropped or moved fails the
    // test. For the other sizes below only the beginning is fixed.
    EXPECT_EQ(ids(4), (std::vector<std::string>{"crc32b", "xxh32", "crc32c"}));
    EXPECT_EQ(ids(16).front(), "md5");
    EXPECT_EQ(ids(20).front(), "sha1");
    const std::vector<std::string> sha256_like = ids(32);
    // Stops the test when there are fewer than five, since begin() + 5 on the next line would then
    // run past the end of the vector.
    ASSERT_GE(sha256_like.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(sha256_like.begin(), sha256_like.begin() + 5),
              (std::vector<std::string>{"sha2-256", "blake3", "sha3-256", "blake2s-256", "sm3"}));
    EXPECT_EQ(ids(64).front(), "sha2-512");
    // A size with no algorithm gives an empty list, so a caller can loop over it without a special
    // case.
    EXPECT_TRUE(ids(5).empty());
    // Sizes are in bytes, not hex digits: 64 here is a hash of 128 digits. A size without
    // candidates passes with nothing to compare.
    for (size_t bytes = 1; bytes <= 64; ++bytes)
        for (const AlgorithmInfo* info : guessed_algorithms(bytes)) EXPECT_EQ(info->digest_size, bytes);
}

TEST(ChecksumNames, ExtensionsListNamesAndTags) {
    // An empty id means the name fixes no algorithm. Case does not matter (Md5Sums gives md5), but
    // the whole name has to fit: sha256sums.txt gives sha2-256, while sha256sums.txt.bak and
    // my-manifest-sha256.txt give none.
    const std::pair<const char16_t*, const char*> lists[] = {
        // clang-format off
        {u"SHA256SUMS", "sha2-256"},    {u"sha1sums.txt", "sha1"},     {u"Md5Sums", "md5"},
        {u"SHA512SUMS.TXT", "sha2-512"}, {u"B2SUMS", "blake2b-512"},   {u"b3sums.txt", "blake3"},
        {u"BLAKE3SUMS", "blake3"},      {u"BLAKE2SUMS", "blake2b-512"}, {u"SHA3-256SUMS", "sha3-256"},
        {u"x.sha256", "sha2-256"},       {u"x.MD5", "md5"},             {u"x.sfv", "crc32b"},
        {u"x.b3", "blake3"},             {u"x.blake3", "blake3"},       {u"x.b3sum", "blake3"},
        {u"x.B2", "blake2b-512"},        {u"x.blake2b", "blake2b-512"}, {u"x.sha3-256", "sha3-256"},
        {u"x.xxh32", "xxh32"},           {u"x.xxh64", "xxh64"},         {u"x.crc", "crc32b"},
        {u"x.xxh3", "xxh3-64"},          {u"x.XXH128", "xxh3-128"},     {u"x.xxh3-128", ""},
        {u"CHECKSUMS", ""},              {u"checksums.txt", ""},        {u"notes.txt", ""},
        // BagIt's manifests name their algorithm as BagIt tools write it.
        {u"manifest-sha256.txt", "sha2-256"}, {u"tagmanifest-md5.txt", "md5"}, {u"manifest-sha512.txt", "sha2-512"},
        {u"manifest-sha1.txt", "sha1"},  {u"MANIFEST-SHA3_256.TXT", "sha3-256"}, {u"manifest-blake2b.txt", "blake2b-512"},
        {u"manifest-.txt", ""},          {u"manifest-nosuch.txt", ""},  {u"my-manifest-sha256.txt", ""},
        {u"manifest.txt", ""},
        {u"", ""},                       {u"sha256sums.txt.bak", ""},   {u"x.md5sum", ""},
        // clang-format on
    };
    // A null result is read as the empty id, so one comparison covers both names that fix an
    // algorithm and names that do not.
    for (const auto& [name, id] : lists) {
        const AlgorithmInfo* info = algorithm_for_list_name(name);
        EXPECT_EQ(info ? info->id : "", std::string(id)) << utf16_to_utf8(name);
    }

    // Whether a name is a list's is a separate question from which algorithm it fixes:
    // checksums.txt is a list here, yet has no algorithm in the table above. The names are matched
    // one by one, not by a general pattern: sha224sums is accepted and sha224sum is not.
    const std::pair<const char16_t*, bool> list_names[] = {
        // clang-format off
        {u"md5sum", true},           {u"md5sums", true},        {u"sha1sum", true},
        {u"sha224sums", true},       {u"sha256sum", true},      {u"SHA256SUMS", true},
        {u"sha384sums", true},       {u"sha512sum", true},      {u"checksums", true},
        {u"checksum", true},         {u"checksums.txt", true},  {u"SHA256SUMS.asc", true},
        {u"B3SUMS", true},           {u"B2SUMS.txt", true},     {u"SHA3-256SUMS", true},
        {u"sha224sum", false},       {u"sha384sum", false},     {u"checksums.md", false},
        {u"checksums.txt.bak", false}, {u"my-checksums", false}, {u"", false},
        {u"manifest-sha256.txt", true}, {u"tagmanifest-sha512.txt", true}, {u"manifest-nosuch.txt", false},
        {u"manifest.txt", false},
        // clang-format on
    };
    for (const auto& [name, yes] : list_names) EXPECT_EQ(is_checksum_list_name(name), yes) << utf16_to_utf8(name);

    // The tags the peer tools write: coreutils --tag, rhash --bsd, openssl dgst, xxhsum --tag.
    const std::pair<const char16_t*, const char*> tags[] = {
        // clang-format off
        {u"MD5", "md5"},            {u"sha-1", "sha1"},          {u"SHA224", "sha2-224"},
        {u"Sha-256", "sha2-256"},   {u"SHA384", "sha2-384"},     {u"SHA-512", "sha2-512"},
        {u"SHA3-256", "sha3-256"},  {u"BLAKE2b", "blake2b-512"}, {u"BLAKE2s", "blake2s-256"},
        {u"BLAKE2B-512", "blake2b-512"}, {u"BLAKE2b-256", ""},   {u"SHA 256", ""},
        {u"CRC32", "crc32b"},       {u"CRC32C", "crc32c"},       {u"  MD5  ", "md5"},
        {u"SHA2-256", "sha2-256"},  {u"SHA2-512/256", "sha2-512-256"}, {u"BLAKE3", "blake3"},
        {u"SM3", "sm3"},            {u"RMD160", "ripemd-160"},   {u"RIPEMD160", "ripemd-160"},
        {u"TIGER", "tiger-192-3"},  {u"GOST94", "gost"},         {u"GOST12-256", "streebog-256"},
        {u"GOST12-512", "streebog-512"}, {u"XXH32", "xxh32"},    {u"XXH64", "xxh64"},
        {u"XXH3", "xxh3-64"},       {u"XXH128", "xxh3-128"},     {u"XXH3-128", "xxh3-128"},
        {u"WHIRLPOOL", "whirlpool"}, {u"ED2K", "ed2k"},          {u"TTH", ""},
        {u"hmac:md5", ""},          {u"", ""},
        // clang-format on
    };
    // BLAKE2b alone means the 512-bit digest, but BLAKE2b-256 gives null and does not fall back to
    // it, as a 32-byte hash could never equal a 64-byte one. Blanks around a tag are ignored,
    // while one inside it, as in SHA 256, is not.
    for (const auto& [tag, id] : tags) {
        const AlgorithmInfo* info = algorithm_for_tag(tag);
        EXPECT_EQ(info ? info->id : "", std::string(id)) << utf16_to_utf8(tag);
    }
}

// What a pasted value names its algorithm by: a tag and a fingerprint's digest always name one (or
// one qln does not compute); a title names one only where it is an algorithm's name, for it may be
// a file's; a hash prefix names its algorithm.
TEST(PastedValues, TheAlgorithmTheTextNames) {
    // Only the number of digits matters: 32, 64 and 128 hex digits are hashes of 16, 32 and 64
    // bytes.
    const std::string md5(32, 'a'), sha256(64, 'b'), sha512(128, 'c');
    struct Case {
        std::u16string text;
        const char* algorithm;  // "" for none
        bool hmac = false;
        // Tells apart the two cases without an algorithm: the name as it was written when the text
        // names one that is not computed, and empty when the text names none at all.
        const char16_t* unknown = u"";
    } cases[] = {
        {u"BLAKE2b (f) = " + utf8_to_utf16(sha512), "blake2b-512"},
        {u"SHA2-256(c.der)= " + utf8_to_utf16(sha256), "sha2-256"},
        {u"SM3(f)= " + utf8_to_utf16(sha256), "sm3"},
        {u"CRC32 (f) = 01234567", "crc32b"},  // rhash's CRC32 is crc32b
        {u"CRC32: 01234567", "crc32"},        // qln's own line names the catalogue's crc32
        {u"sha1 Fingerprint=" + utf8_to_utf16(std::string(40, 'd')), "sha1"},
        {u"SHA512 Fingerprint=" + utf8_to_utf16(sha512), "sha2-512"},
        {u"SHA2 256: " + utf8_to_utf16(sha256), "sha2-256"},
        {u"HMAC-SHA2 256: " + utf8_to_utf16(sha256), "sha2-256", true},
        {u"HMAC-SHA2-256(f)= " + utf8_to_utf16(sha256), "sha2-256", true},
        {u"XXH3_0123456789abcdef  a.txt", "xxh3-64"},
        {u"BLAKE2b-256 (f) = " + utf8_to_utf16(sha256), "", false, u"BLAKE2b-256"},
        {u"EDON-R256 Fingerprint=" + utf8_to_utf16(sha256), "", false, u"EDON-R256"},
        {u"image.iso: " + utf8_to_utf16(md5), ""},  // gpg --print-md names the file
        {utf8_to_utf16(sha256) + u"  a.txt", ""},
        {utf8_to_utf16(md5), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16_to_utf8(c.text));
        const PastedHash pasted = read_pasted_hash(c.text);
        // Every case holds a hash, so an empty one means the text was not understood, and what it
        // names would prove nothing.
        ASSERT_FALSE(pasted.hex.empty());
        const PastedAlgorithm named = pasted_algorithm(pasted);
        EXPECT_EQ(named.algorithm ? named.algorithm->id : "", std::string(c.algorithm));
        // The HMAC mark is kept beside the algorithm: HMAC-SHA2 256 gives sha2-256 with hmac set,
        // the same id as the plain title.
        EXPECT_EQ(named.hmac, c.hmac);
        EXPECT_EQ(named.unknown, c.unknown);
    }
}

}  // namespace
}  // namespace qln
