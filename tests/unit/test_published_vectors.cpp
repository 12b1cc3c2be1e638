// Published digests as data: one table per source, read by one driver that checks every row in one
// update on every code path the processor offers, and in uneven pieces on the default path.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/algorithms/hmac.h"
#include "test_helpers.h"

namespace qln {
namespace {

using namespace std::string_view_literals;

// Messages built at start-up live here for the whole run, so rows can refer to them; equal texts
// are kept once, and the nodes of a set never move.
std::string_view kept(std::string text) {
    static std::set<std::string> pool;
    return *pool.insert(std::move(text)).first;
}

std::string_view repeated(char c, size_t n) { return kept(std::string(n, c)); }

// The bytes 0, 1, ..., n - 1.
std::string_view counting(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i);
    return kept(std::move(s));
}

// The input of the BLAKE3 test-vector set: byte i is i mod 251.
std::string_view mod251(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
    return kept(std::move(s));
}

// The input of xxHash's own sanity checks: byte i is the top byte of g_i, where g_0 = 0x9E3779B1
// and g_{i+1} = g_i * 0x9E3779B185EBCA8D modulo 2^64.
std::string_view xxhash_sanity(size_t n) {
    std::string s(n, '\0');
    uint64_t g = 0x9E3779B1u;
    for (size_t i = 0; i < n; ++i, g *= 0x9E3779B185EBCA8Dull) s[i] = static_cast<char>(g >> 56);
    return kept(std::move(s));
}

std::string_view bytes_1_to_25() { return counting(26).substr(1); }

const std::string_view kMillionA = repeated('a', 1000000);
const std::string_view kFox = "The quick brown fox jumps over the lazy dog";
const std::string_view kSha448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string_view kSha896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

// One published digest.
struct KnownDigest {
    const char* id;  // the catalogue row
    std::string_view message;
    const char* hex;                                     // lower-case
    std::optional<std::string_view> key = std::nullopt;  // set for HMAC over the row
    bool truncated = false;                              // the source gives only the leading digits
};

struct VectorTable {
    const char* name;    // names the test
    const char* source;  // where the digests are published
    std::vector<KnownDigest> rows;
};

const VectorTable kTables[] = {
    // ---- MD4, MD5, eD2k ----
    {"Md4Rfc1320",
     "RFC 1320 appendix A.5",
     {
         {"md4", "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
         {"md4", "a", "bde52cb31de33e46245e05fbdbd6fb24"},
         {"md4", "abc", "a448017aaf21d8525fc10ae87aa6729d"},
         {"md4", "message digest", "d9130a8164549fe818874806e1c7014b"},
         {"md4", "abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
         {"md4", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
          "e33b4ddc9c38f2199c3e7b164fcc0536"},
         // Below one chunk, eD2k is the plain MD4.
         {"ed2k", "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
         {"ed2k", "abc", "a448017aaf21d8525fc10ae87aa6729d"},
     }},
    {"Md5Rfc1321",
     "RFC 1321 appendix A.5",
     {
         {"md5", "", "d41d8cd98f00b204e9800998ecf8427e"},
         {"md5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
         {"md5", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
         {"md5", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
          "57edf4a22be3c955ac49da2e2107b67a"},
     }},
    {"Md5Hashlib",
     "Python hashlib: either side of the length field, and one million 'a'",
     {
         {"md5", repeated('a', 55), "ef1772b6dff9a122358552954ad0df65"},
         {"md5", repeated('a', 56), "3b0c8ac703f828b04c6c197006d17218"},
         {"md5", repeated('a', 64), "014842d480b571495a4a0363793f7367"},
         {"md5", kMillionA, "7707d6ae4e027c70eea2a935c2296f21"},
     }},

    // ---- SHA-1, SHA-2, SM3 ----
    {"Sha1Fips180",
     "FIPS 180-4 and the NIST CSRC example values",
     {
         {"sha1", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
         {"sha1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
         {"sha1", kSha448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
         {"sha1", kMillionA, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
     }},
    {"Sha2Fips180",
     "FIPS 180-4 and the NIST CSRC example values",
     {
         {"sha2-224", "", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
         {"sha2-224", "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
         {"sha2-224", kSha448, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
         {"sha2-256", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
         {"sha2-256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
         {"sha2-256", kSha448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
         {"sha2-256", kMillionA, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
         {"sha2-384", "",
          "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
         {"sha2-384", "abc",
          "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
         {"sha2-384", kSha896,
          "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
         {"sha2-512", "",
          "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
          "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
         {"sha2-512", "abc",
          "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
          "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
         {"sha2-512", kSha896,
          "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
          "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
         {"sha2-512", kMillionA,
          "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
          "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
         {"sha2-512-224", "", "6ed0dd02806fa89e25de060c19d3ac86cabb87d6a0ddd05c333b84f4"},
         {"sha2-512-224", "abc", "4634270f707b6a54daae7530460842e20e37ed265ceee9a43e8924aa"},
         {"sha2-512-224", kSha896, "23fec5bb94d60b23308192640b0c453335d664734fe40e7268674af9"},
         {"sha2-512-256", "", "c672b8d1ef56ed28ab87c3622c5114069bdd3ad7b8f9737498d0c01ecef0967a"},
         {"sha2-512-256", "abc", "53048e2681941ef99b2e29b76b4c7dabe4c2d0c634fc6d46e0e2f13107e7af23"},
         {"sha2-512-256", kSha896, "3928e184fb8690f840da3988121d31be65cb9d3ef83ee6146feac861e19b563a"},
     }},
    {"Sm3GbT32905",
     "GB/T 32905-2016 appendix A",
     {
         {"sm3", "abc", "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0"},
         {"sm3", "abcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcd",
          "debe9ff92275b8a138604889c18e5a4d6fdb70e5387e5765293dcba39c0c5732"},
     }},
    {"Sm3OpenSsl",
     "OpenSSL 3 dgst -sm3",
     {
         {"sm3", "", "1ab21d8355cfa17f8e61194831e81a8f22bec8c728fefb747ed035eb5082aa2b"},
         {"sm3", kMillionA, "c8aaf89429554029e231941a2acc0ad61ff2a5acd8fadd25847a3a732b3b02c3"},
     }},

    // ---- Adler-32, FNV, MurmurHash3, xxHash (all with seed 0, written big-endian) ----
    {"FastAuthors",
     "the authors' definitions: RFC 1950, the FNV offset bases, the MurmurHash3 and xxHash reference code",
     {
         {"adler32", "", "00000001"},
         {"adler32", "abc", "024d0127"},
         {"fnv1-32", "", "811c9dc5"},
         {"fnv1-32", "abc", "439c2f4b"},
         {"fnv1a-32", "", "811c9dc5"},
         {"fnv1a-32", "abc", "1a47e90b"},
         {"fnv1-64", "", "cbf29ce484222325"},
         {"fnv1-64", "abc", "d8dcca186bafadcb"},
         {"fnv1a-64", "", "cbf29ce484222325"},
         {"fnv1a-64", "abc", "e71fa2190541574b"},
         {"murmur3-32", "", "00000000"},
         {"murmur3-32", "abc", "b3dd93fa"},
         {"murmur3-128", "", "00000000000000000000000000000000"},
         {"murmur3-128", "abc", "b4963f3f3fad78673ba2744126ca2d52"},
         {"xxh32", "", "02cc5d05"},
         {"xxh32", "abc", "32d153ff"},
         {"xxh64", "", "ef46db3751d8e999"},
         {"xxh64", "abc", "44bc2cf5ad770999"},
     }},
    {"FastPhp",
     "PHP hash(): adler32, fnv132, fnv1a32, fnv164, fnv1a64, murmur3a, murmur3f, xxh32, xxh64",
     {
         {"adler32", "Wikipedia", "11e60398"},
         // All-0xFF input drives Adler-32's b to its largest value in every 5,552-byte run.
         {"adler32", repeated('\xff', 6000), "a49759ea"},
         {"adler32", repeated('\xff', 1 << 20), "8e88ef11"},
         {"fnv1-32", "a", "050c5d7e"},
         {"fnv1a-32", "a", "e40c292c"},
         {"fnv1a-32", kFox, "048fff90"},
         {"fnv1-64", "a", "af63bd4c8601b7be"},
         {"fnv1-64", kFox, "a8b2f3117de37ace"},
         {"fnv1a-64", "a", "af63dc4c8601ec8c"},
         {"murmur3-32", kFox, "2e4ff723"},
         // Tails of 1, 2 and 3 bytes, a whole block, and a block plus one.
         {"murmur3-32", counting(1), "514e28b7"},
         {"murmur3-32", counting(2), "70e1a2c0"},
         {"murmur3-32", counting(3), "51d4d0d7"},
         {"murmur3-32", counting(4), "f4c0ec39"},
         {"murmur3-32", counting(5), "cca4dccb"},
         {"murmur3-128", kFox, "e34bbc7bbc071b6c7a433ca9c49a9347"},
         // Tails that end in k1, start k2 and fill k2; a whole block; a block plus one.
         {"murmur3-128", counting(8), "47a7e1bdd68e2fc860e6ee02ec31dcc7"},
         {"murmur3-128", counting(9), "fbb4cb0f6e812d3278de751d0200ffb9"},
         {"murmur3-128", counting(15), "47231598fd4925e9cd846dee88c67de9"},
         {"murmur3-128", counting(16), "444924b591903f30ab906456762fe845"},
         {"murmur3-128", counting(17), "5c76f40f9fe7c20ec15f026b9edaa824"},
         {"xxh32", kFox, "e85ea4de"},
         // Either side of the first whole stripe: start value P5 below it, lane convergence from it.
         {"xxh32", counting(15), "57c01ece"},
         {"xxh32", counting(16), "b72837f4"},
         {"xxh32", counting(17), "7c77adc2"},
         {"xxh64", kFox, "0b242d361fda71bc"},
         {"xxh64", counting(31), "c346d2b59b4d8ee1"},
         {"xxh64", counting(32), "cbf59c5116ff32b4"},
         {"xxh64", counting(33), "0c535d1acafb8ead"},
     }},
    // Lengths in every class XXH3 treats apart: none, 1-3, 4-8, 9-16, 17-128, 129-240, then whole
    // 1 KiB blocks and past them, where the final stripe reaches back over a block's end.
    {"Xxh3Sanity",
     "xxHash's sanity-check vectors for XXH3_64bits and XXH3_128bits with seed 0 (xsum_sanity_check.c)",
     {
         {"xxh3-64", "", "2d06800538d394c2"},
         {"xxh3-64", xxhash_sanity(1), "c44bdff4074eecdb"},
         {"xxh3-64", xxhash_sanity(6), "27b56a84cd2d7325"},
         {"xxh3-64", xxhash_sanity(12), "a713daf0dfbb77e7"},
         {"xxh3-64", xxhash_sanity(24), "a3fe70bf9d3510eb"},
         {"xxh3-64", xxhash_sanity(48), "397da259ecba1f11"},
         {"xxh3-64", xxhash_sanity(80), "bcdefbbb2c47c90a"},
         {"xxh3-64", xxhash_sanity(195), "cd94217ee362ec3a"},
         {"xxh3-64", xxhash_sanity(403), "cdeb804d65c6dea4"},
         {"xxh3-64", xxhash_sanity(512), "617e49599013cb6b"},
         {"xxh3-64", xxhash_sanity(2048), "dd59e2c3a5f038e0"},
         {"xxh3-64", xxhash_sanity(2240), "6e73a90539cf2948"},
         {"xxh3-64", xxhash_sanity(2367), "cb37aeb9e5d361ed"},
         {"xxh3-128", "", "99aa06d3014798d86001c324468d497f"},
         {"xxh3-128", xxhash_sanity(1), "a6cd5e9392000f6ac44bdff4074eecdb"},
         {"xxh3-128", xxhash_sanity(6), "082afe0b8162d12a3e7039bdda43cfc6"},
         {"xxh3-128", xxhash_sanity(12), "6e3efd8fc7802b18061a192713f69ad9"},
         {"xxh3-128", xxhash_sanity(24), "0ce966e4678d37611e7044d28b1b901d"},
         {"xxh3-128", xxhash_sanity(48), "a002ac4e5478227ef942219aed80f67b"},
         {"xxh3-128", xxhash_sanity(80), "fdf2cefde9eaac8a454ae6bf7a8a532d"},
         {"xxh3-128", xxhash_sanity(195), "7729543a26b207ee3fb593c086a66075"},
         {"xxh3-128", xxhash_sanity(403), "1b6de21e332dd73dcdeb804d65c6dea4"},
         {"xxh3-128", xxhash_sanity(512), "18d2d110dcc9bca1617e49599013cb6b"},
         {"xxh3-128", xxhash_sanity(2048), "f736557fd47073a5dd59e2c3a5f038e0"},
         {"xxh3-128", xxhash_sanity(2240), "ccb134fbfa7ce49d6e73a90539cf2948"},
         {"xxh3-128", xxhash_sanity(2367), "e89c0f6ff369b427cb37aeb9e5d361ed"},
     }},

    // ---- RIPEMD, HAVAL ----
    {"RipemdAuthors",
     "Bosselaers, \"The hash function RIPEMD-160\", the authors' test vectors",
     {
         {"ripemd-128", "", "cdf26213a150dc3ecb610f18f6b38b46"},
         {"ripemd-128", "abc", "c14a12199c66e4ba84636b0f69144c77"},
         {"ripemd-128", kMillionA, "4a7f5723f954eba1216c9d8f6320431f"},
         {"ripemd-160", "", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
         {"ripemd-160", "abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
         {"ripemd-160", kMillionA, "52783243c1697bdbe16d37f97f68f08325dc1528"},
         {"ripemd-256", "", "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
         {"ripemd-256", "abc", "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
         {"ripemd-256", kMillionA, "ac953744e10e31514c150d4d8d7b677342e33399788296e43ae4850ce4f97978"},
         {"ripemd-320", "", "22d65d5661536cdc75c1fdf5c6de7b41b9f27325ebc61e8557177d705a0ec880151c3a32a00899b8"},
         {"ripemd-320", "abc", "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d"},
         {"ripemd-320", kMillionA, "bdee37f4371e20646b8b0d862dda16292ae36f40965e8c8509e63d1dbddecc503e2b63eb9245bb66"},
     }},
    {"HavalReference",
     "the test output shipped with the HAVAL reference code (Zheng)",
     {
         {"haval-128-3", "abc", "9e40ed883fb63e985d299b40cda2b8f2"},
         {"haval-160-3", "a", "4da08f514a7275dbc4cece4a347385983983a830"},
         {"haval-224-4", "0123456789", "bebd7816f09baeecf8903b1b9bc672d9fa428e462ba699f814841529"},
         {"haval-256-5", "abc", "976cd6254c337969e5913b158392a2921af16fca51f5601d486e0a9de01156e7"},
         {"haval-256-5", "abcdefghijklmnopqrstuvwxyz",
          "c9c7d8afa159fd9e965cb83ff5ee6f58aeda352c0eff005548153a61551c38ee"},
     }},
    {"HavalPhp",
     "PHP 8 hash()",
     {
         {"haval-128-3", "", "c68f39913f901f3ddf44c707357a7d70"},
         {"haval-128-4", "", "ee6bbf4d6a46a679b3a856c88538bb98"},
         {"haval-128-5", "", "184b8482a0c050dca54b59c7f05bf5dd"},
         {"haval-160-3", "", "d353c3ae22a25401d257643836d7231a9a95f953"},
         {"haval-160-4", "", "1d33aae1be4146dbaaca0b6e70d7a11f10801525"},
         {"haval-160-5", "", "255158cfc1eed1a7be7c55ddd64d9790415b933b"},
         {"haval-192-3", "", "e9c48d7903eaf2a91c5b350151efcb175c0fc82de2289a4e"},
         {"haval-192-4", "", "4a8372945afa55c7dead800311272523ca19d42ea47b72da"},
         {"haval-192-5", "", "4839d0626f95935e17ee2fc4509387bbe2cc46cb382ffe85"},
         {"haval-224-3", "", "c5aae9d47bffcaaf84a8c6e7ccacd60a0dd1932be7b1a192b9214b6d"},
         {"haval-224-4", "", "3e56243275b3b81561750550e36fcd676ad2f5dd9e15f2e89e6ed78e"},
         {"haval-224-5", "", "4a0513c032754f5582a758d35917ac9adf3854219b39e3ac77d1837e"},
         {"haval-256-3", "", "4f6938531f0bc8991f62da7bbd6f7de3fad44562b8c6f4ebf146d5b4e46f7c17"},
         {"haval-256-4", "", "c92b2e23091e80e375dadce26982482d197b1a2521be82da819f8ca2c579b99b"},
         {"haval-256-5", "", "be417bb4dd5cfb76c7126f4f8eeb1553a449039307b1a3cd451dbfdc0fbbe330"},
         // 117 bytes end in one block with the 0x01 pad byte and the trailer; 118 need two.
         {"haval-256-3", repeated('a', 117), "3973ff8c2014d772f2999001c0a264543d1e1e8a968a5e32f81e37650583f639"},
         {"haval-256-3", repeated('a', 118), "712f49ede266ce71c1421c5c90b898d20d96ee712b2c139fc7ff1830919f44f9"},
         {"haval-192-4", repeated('a', 117), "e782e65f2d5775662583643eb97d797703fab1f101e1a0c0"},
         {"haval-192-4", repeated('a', 118), "5f6401d3845f254e3e62462bbf178ed86d5a13831d3ed900"},
         {"haval-160-5", repeated('a', 117), "5bf719110345cade348e23846b367dee1c0a2fff"},
         {"haval-160-5", repeated('a', 118), "7e02e58c80c983c143df0fa048dde7bfb64db9a9"},
     }},

    // ---- SHA-3, SHAKE, Keccak ----
    {"Sha3Fips202",
     "FIPS 202 and the NIST example values (SHAKE read out to 256 and 512 bits)",
     {
         {"sha3-224", "abc", "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf"},
         {"sha3-256", "abc", "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
         {"sha3-384", "abc",
          "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf228376d25"},
         {"sha3-512", "abc",
          "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e"
          "10e116e9192af3c91a7ec57647e3934057340b4cf408d5a56592f8274eec53f0"},
         {"shake-128", "abc", "5881092dd818bf5cf8a3ddb793fbcba74097d5c526a6d35f97b83351940f2cc8"},
         {"shake-256", "abc",
          "483366601360a8771c6863080cc4114d8db44530f8f1e1ee4f94ea37e78b5739"
          "d5a15bef186a5386c75744c0527e1faa9f8726e462a12a4feb06bd8801e751e4"},
         {"sha3-224", "", "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7"},
         {"sha3-256", "", "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"},
         {"sha3-512", "",
          "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a6"
          "15b2123af1f5f94c11e3e9402c3ac558f500199d95b6d3e301758586281dcd26"},
         {"shake-128", "", "7f9c2ba4e88f827d616045507605853ed73b8093f6efbc88eb1a6eacfa66ef26"},
         {"shake-256", "",
          "46b9dd2b0ba88d13233b3feb743eeb243fcd52ea62b81b82b50c27646ed5762f"
          "d75dc4ddd8c0f200cb05019d67b592f6fc821c49479ab48640292eacb3b7c4be"},
         {"sha3-256", kMillionA, "5c8875ae474a3634ba4fd55ec85bffd661f32aca75c6d699d0cdcb6c115891c1"},
     }},
    {"KeccakSubmission",
     "the Keccak team's submission values",
     {
         {"keccak-224", "abc", "c30411768506ebe1c2871b1ee2e87d38df342317300a9b97a95ec6a8"},
         {"keccak-256", "abc", "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45"},
         {"keccak-384", "abc",
          "f7df1165f033337be098e7d288ad6a2f74409d7a60b49c36642218de161b1f99f8c681e4afaf31a34db29fb763e3c28e"},
         {"keccak-512", "abc",
          "18587dc2ea106b9a1563e32b3312421ca164c7f1f07bc922a9c83d77cea3a1e5"
          "d0c69910739025372dc14ac9642629379540c17e2a65b19d77aa511a9d00bb96"},
         {"keccak-256", "", "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"},
     }},
    // rate - 1 bytes: the domain byte and the final 0x80 share the block's last byte (0x86, 0x81,
    // 0x9F); rate bytes: the whole block is absorbed by update and final() absorbs padding alone.
    {"KeccakRateBoundaries",
     "Python hashlib (SHA-3, SHAKE) and js-sha3 (Keccak)",
     {
         {"sha3-256", repeated('a', 135), "8094bb53c44cfb1e67b7c30447f9a1c33696d2463ecc1d9c92538913392843c9"},
         {"sha3-256", repeated('a', 136), "3fc5559f14db8e453a0a3091edbd2bc25e11528d81c66fa570a4efdcc2695ee1"},
         {"keccak-256", repeated('a', 135), "34367dc248bbd832f4e3e69dfaac2f92638bd0bbd18f2912ba4ef454919cf446"},
         {"keccak-256", repeated('a', 136), "a6c4d403279fe3e0af03729caada8374b5ca54d8065329a3ebcaeb4b60aa386e"},
         {"keccak-512", repeated('a', 71),
          "a57dce7da8ec781665705f3d69310beaaa5b0cae0c9c34c9b1c5b7238bbd2ce3"
          "85bbe2f37694d2b8e9a55eb889eecb80d74ff4f9086067b47fd3f43c16c0b506"},
         {"keccak-512", repeated('a', 72),
          "4cb1cecbc96415025c7a9d6fb89f82a8482773fd9664c378691a05323ff4700f"
          "a3e60414e6064814f98b36a61a87f62dffa7c56a2371355868dd37b8a654cf50"},
         {"shake-128", repeated('a', 167), "4f5c6c53ae8190a8ff8a55b2125d28703052d10278570960c2066a905d916c34"},
         {"shake-128", repeated('a', 168), "c22e11586c22b713bde373fce93314d76829de2c21d940a28eb659b8dec953a2"},
     }},

    // ---- BLAKE2, BLAKE3 ----
    {"Blake2Rfc7693",
     "RFC 7693 appendices A and B",
     {
         {"blake2b-512", "abc",
          "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533cc95"
          "18d38aa8dbf1925ab92386edd4009923"},
         {"blake2s-256", "abc", "508c5e8c327c14e2e1a72ba34eeb452f37458b209ed63a294d999b4c86675982"},
     }},
    {"Blake2Kat",
     "the BLAKE2 reference known-answer tests, unkeyed",
     {
         {"blake2b-512", "",
          "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419d25e1031afee585313896444934eb04b"
          "903a685b1448b755d56f701afe9be2ce"},
         {"blake2s-256", "", "69217a3079908094e11121d042354a7c1f55b6482ca1a51e1b250dfd1ed0eef9"},
     }},
    // One below, at and one above one and two blocks: a full last block is compressed only by
    // final(), with the final flag.
    {"Blake2Boundaries",
     "Python hashlib (the BLAKE2 authors' code) on the i mod 251 pattern; openssl dgst agrees",
     {
         {"blake2b-512", mod251(127),
          "b6292669ccd38d5f01caae96ba272c76a879a45743afa0725d83b9ebb26665b731f1848c52f11972b6644f554c064fa9"
          "0780dbbbf3a89d4fc31f67df3e5857ef"},
         {"blake2b-512", mod251(128),
          "2319e3789c47e2daa5fe807f61bec2a1a6537fa03f19ff32e87eecbfd64b7e0e8ccff439ac333b040f19b0c4ddd11a61"
          "e24ac1fe0f10a039806c5dcc0da3d115"},
         {"blake2b-512", mod251(129),
          "f59711d44a031d5f97a9413c065d1e614c417ede998590325f49bad2fd444d3e4418be19aec4e11449ac1a57207898bc"
          "57d76a1bcf3566292c20c683a5c4648f"},
         {"blake2b-512", mod251(256),
          "93463ac058b6163eb43be3f5bb32b28541498f4e3366f1effe253ad44e1e076e41c3616046027c82a7124f8f4746668a"
          "d10b12e8e25a95ac8f3151df01cd5a93"},
         {"blake2b-512", mod251(257),
          "9ca40e2ddee9436dbbd08efc65dbaf4870059f5eb3d76efd20241ae5bf13c60f250b882ea5c564838257a3fc95c49681"
          "9ace2c6490b55b268535208dfc31822c"},
         {"blake2s-256", mod251(63), "e57cb79487dd57902432b250733813bd96a84efce59f650fac26e6696aefafc3"},
         {"blake2s-256", mod251(64), "56f34e8b96557e90c1f24b52d0c89d51086acf1b00f634cf1dde9233b8eaaa3e"},
         {"blake2s-256", mod251(65), "1b53ee94aaf34e4b159d48de352c7f0661d0a40edff95a0b1639b4090e974472"},
         {"blake2s-256", mod251(128), "1fa877de67259d19863a2a34bcc6962a2b25fcbf5cbecd7ede8f1fa36688a796"},
         {"blake2s-256", mod251(129), "5bd169e67c82c2c2e98ef7008bdf261f2ddf30b1c00f9e7f275bb3e8a28dc9a2"},
     }},
    // The lengths cover one block, a chunk kept open at 1,024 bytes, every parent merge pattern up
    // to eight chunks, and stacks several entries deep (31 and 100 chunks).
    {"Blake3TestVectors",
     "the BLAKE3 team's test_vectors.json, hash mode, first 32 bytes",
     {
         {"blake3", mod251(0), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
         {"blake3", mod251(1), "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
         {"blake3", mod251(1023), "10108970eeda3eb932baac1428c7a2163b0e924c9a9e25b35bba72b28f70bd11"},
         {"blake3", mod251(1024), "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7"},
         {"blake3", mod251(1025), "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
         {"blake3", mod251(2048), "e776b6028c7cd22a4d0ba182a8bf62205d2ef576467e838ed6f2529b85fba24a"},
         {"blake3", mod251(2049), "5f4d72f40d7a5f82b15ca2b2e44b1de3c2ef86c426c95c1af0b6879522563030"},
         {"blake3", mod251(3072), "b98cb0ff3623be03326b373de6b9095218513e64f1ee2edd2525c7ad1e5cffd2"},
         {"blake3", mod251(3073), "7124b49501012f81cc7f11ca069ec9226cecb8a2c850cfe644e327d22d3e1cd3"},
         {"blake3", mod251(4096), "015094013f57a5277b59d8475c0501042c0b642e531b0a1c8f58d2163229e969"},
         {"blake3", mod251(4097), "9b4052b38f1c5fc8b1f9ff7ac7b27cd242487b3d890d15c96a1c25b8aa0fb995"},
         {"blake3", mod251(5120), "9cadc15fed8b5d854562b26a9536d9707cadeda9b143978f319ab34230535833"},
         {"blake3", mod251(5121), "628bd2cb2004694adaab7bbd778a25df25c47b9d4155a55f8fbd79f2fe154cff"},
         {"blake3", mod251(6144), "3e2e5b74e048f3add6d21faab3f83aa44d3b2278afb83b80b3c35164ebeca205"},
         {"blake3", mod251(6145), "f1323a8631446cc50536a9f705ee5cb619424d46887f3c376c695b70e0f0507f"},
         {"blake3", mod251(7168), "61da957ec2499a95d6b8023e2b0e604ec7f6b50e80a9678b89d2628e99ada77a"},
         {"blake3", mod251(7169), "a003fc7a51754a9b3c7fae0367ab3d782dccf28855a03d435f8cfe74605e7817"},
         {"blake3", mod251(8192), "aae792484c8efe4f19e2ca7d371d8c467ffb10748d8a5a1ae579948f718a2a63"},
         {"blake3", mod251(8193), "bab6c09cb8ce8cf459261398d2e7aef35700bf488116ceb94a36d0f5f1b7bc3b"},
         {"blake3", mod251(16384), "f875d6646de28985646f34ee13be9a576fd515f76b5b0a26bb324735041ddde4"},
         {"blake3", mod251(31744), "62b6960e1a44bcc1eb1a611a8d6235b6b4b78f32e7abc4fb4c6cdcce94895c47"},
         {"blake3", mod251(102400), "bc3e3d41a1146b069abffad3c0d44860cf664390afce4d9661f7902e7943e085"},
     }},
    {"Blake3B3sum",
     "the BLAKE3 team's b3sum",
     {
         {"blake3", "abc", "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85"},
     }},

    // ---- Tiger, Snefru, Whirlpool ----
    {"TigerAuthors",
     "Anderson and Biham's Tiger page, NESSIE-format test vectors",
     {
         {"tiger-192-3", "", "3293ac630c13f0245f92bbb1766e16167a4e58492dde73f3"},
         {"tiger-192-3", "abc", "2aab1484e8c158f2bfb8c5ff41b57a525129131c957b5f93"},
         {"tiger-192-3", "a", "77befbef2e7ef8ab2ec8f93bf587a7fc613e247f5f247809"},
         {"tiger-192-3", "message digest", "d981f8cb78201a950dcf3048751e441c517fca1aa55a29f6"},
         {"tiger-192-3", "abcdefghijklmnopqrstuvwxyz", "1714a472eee57d30040412bfcc55032a0b11602ff37beee9"},
         {"tiger-192-3", kMillionA, "6db0e2729cbead93d715c6a7d36302e9b3cee0d2bc314b41"},
     }},
    {"WhirlpoolIso",
     "the ISO/IEC 10118-3 test vectors shipped with Barreto and Rijmen's reference",
     {
         {"whirlpool", "",
          "19fa61d75522a4669b44e39c1d2e1726c530232130d407f89afee0964997f7a73e83be698b288febcf88e3e03c4f0757"
          "ea8964e59b63d93708b138cc42a66eb3"},
         {"whirlpool", "abc",
          "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c7181eebdb6c57e277d0e34957114cbd6"
          "c797fc9d95d8b582d225292076d4eef5"},
         {"whirlpool", "a",
          "8aca2602792aec6f11a67206531fb7d7f0dff59413145e6973c45001d0087b42d11bc645413aeff63a42391a39145a59"
          "1a92200d560195e53b478584fdae231a"},
         {"whirlpool", "message digest",
          "378c84a4126e2dc6e56dcc7458377aac838d00032230f53ce1f5700c0ffb4d3b8421557659ef55c106b4b52ac5a4aaa6"
          "92ed920052838f3362e86dbd37a8903e"},
         {"whirlpool", kMillionA,
          "0c99005beb57eff50a7cf005560ddf5d29057fd86b20bfd62deca0f1ccea4af51fc15490eddc47af32bb2b66c34ff9ad"
          "8c6008ad677f77126953b226e4ed8b01"},
     }},
    {"TigerSnefruPhpRhash",
     "PHP hash() and RHash, which agree (Tiger/4, the shorter Tigers, Snefru)",
     {
         {"tiger-192-4", "", "24cc78a7f6ff3546e7984e59695ca13d804e0b686e255194"},
         {"tiger-192-4", "abc", "538883c8fc5f28250299018e66bdf4fdb5ef7b65f2e91753"},
         {"tiger-192-4", "message digest", "a310058241bab4fd815e08a5afef648874b91fc8be4ed87d"},
         {"tiger-192-4", kMillionA, "a6e3ba7ec6fac919b0aaf9dc2c4d1adc7da6fd4ea8d0fb21"},
         {"tiger-128-3", "", "3293ac630c13f0245f92bbb1766e1616"},
         {"tiger-128-3", "abc", "2aab1484e8c158f2bfb8c5ff41b57a52"},
         {"tiger-160-3", "", "3293ac630c13f0245f92bbb1766e16167a4e5849"},
         {"tiger-160-3", "abc", "2aab1484e8c158f2bfb8c5ff41b57a525129131c"},
         {"tiger-128-4", "", "24cc78a7f6ff3546e7984e59695ca13d"},
         {"tiger-128-4", "abc", "538883c8fc5f28250299018e66bdf4fd"},
         {"tiger-160-4", "", "24cc78a7f6ff3546e7984e59695ca13d804e0b68"},
         {"tiger-160-4", "abc", "538883c8fc5f28250299018e66bdf4fdb5ef7b65"},
         {"snefru-256", "", "8617f366566a011837f4fb4ba5bedea2b892f3ed8b894023d16ae344b2be5881"},
         {"snefru-256", "abc", "7d033205647a2af3dc8339f6cb25643c33ebc622d32979c4b612b02c4903031b"},
         {"snefru-256", "message digest", "c5d4ce38daa043bdd59ed15db577500c071b917c1a46cd7b4d30b44a44c86df8"},
         {"snefru-256", kMillionA, "4a02811f28c121f2162abb251a01a2a58e6cfc27534aab10ea6af0a8df17ffbf"},
         {"snefru-128", "", "8617f366566a011837f4fb4ba5bedea2"},
         {"snefru-128", "abc", "553d0648928299a0f22a275a02c83b10"},
         {"snefru-128", "message digest", "96d6f2f4112c4baf29f653f1594e2d5d"},
         {"snefru-128", "abcdefghijklmnopqrstuvwxyz", "7840148a66b91c219c36f127a0929606"},
     }},
    // n times 'a', putting the padding on either side of the length field, so a one-off in the
    // "does the length still fit" test shows.
    {"LengthFieldPhpRhash",
     "PHP hash() (Tiger, Whirlpool, Snefru-256) and RHash (Snefru-128)",
     {
         // Tiger: 55 buffered bytes leave room for 0x01 and the length; 56 need a second block.
         {"tiger-192-3", repeated('a', 55), "ec03564f7ff39bfba848b5ab3ecdf21a1ea371549a7a62e3"},
         {"tiger-192-3", repeated('a', 56), "45fdd791e96900f7ec26c2923a86f8109a67fb45e50c16c9"},
         {"tiger-192-3", repeated('a', 57), "c6b54b166ac10f0903d8f90c7fefa68317139a9388339d54"},
         {"tiger-192-3", repeated('a', 63), "9366604ea109e48ed763caabb2d5633b4946eb295ef5781a"},
         {"tiger-192-3", repeated('a', 64), "7503f313bbea92eddca90c5d3fcc4368237457df366fb76e"},
         {"tiger-192-4", repeated('a', 55), "e862bbc0ebb68d34240f18f1b1f65d19d3733b953e4da5c8"},
         {"tiger-192-4", repeated('a', 56), "5bfae3fcd687a1835c27cce47c5df02dabeb3d788860067d"},
         // Whirlpool: the length field is 32 bytes, so 31 buffered bytes fit and 32 do not.
         {"whirlpool", repeated('a', 31),
          "698d25826e50bfd1f4e67a1ddbe0d40fac00c4b8f49bd17f706e2f4c5c813249a8a2b771acec2a7425c20406acbc672a"
          "2bc83a62150af78f0d804d382658af05"},
         {"whirlpool", repeated('a', 32),
          "661fe85e302a100bc85048438a734d219e0c006c8464f10eb2281194db21d3b236fabb497818f63511a63be7e1c5ea40"
          "09a0f937040f4bc080a68a2fff589dab"},
         {"whirlpool", repeated('a', 33),
          "d547ada2351b1985947133a7a638ddd9d7fe0efd3838c9aef606be5e6a86b72bc356e4c66d0a53556685bd825b8c60c4"
          "acdd437dacbf69ac35fc946d30c66c48"},
         {"whirlpool", repeated('a', 64),
          "3ab1400670b9c37bc24274578aac331eb7150167c598c6c247bcdd8ae54be548470fcdc3718f276cebc324d2c9b35b6b"
          "4748d9a26985d9b79563f7e2890da38a"},
         // Snefru: a whole last block is followed by the length block and nothing else.
         {"snefru-256", repeated('a', 31), "96bb2b81b3aff11a4d672b23f600f6965c138276ead7d089369deaa9258988e7"},
         {"snefru-256", repeated('a', 32), "dbc6238cc321aecba8f057213c3a605d74f21ec352e2183bc3b3853064ffa732"},
         {"snefru-256", repeated('a', 33), "7a1133846080dd68d6842df39c86f961925605679bad4ffae07118482b6031fa"},
         {"snefru-128", repeated('a', 47), "69c786f67c0ad37df59d6c8f06b327f2"},
         {"snefru-128", repeated('a', 48), "eef38987a435351ab540e0bd15296c6a"},
         {"snefru-128", repeated('a', 49), "3a12aa920df53ce683b7133f5e0d2dff"},
     }},

    // ---- GOST R 34.11-94, Streebog, PHP Salsa ----
    // Digest bytes in output order; the 32-byte message is exactly one block, the 50-byte one needs
    // a zero-padded block.
    {"Gost94Standard",
     "GOST R 34.11-94 examples (test parameter set) and RFC 5831 section 10",
     {
         {"gost", "", "ce85b99cc46752fffee35cab9a7b0278abb4c2d2055cff685af4912c49490f8d"},
         {"gost", "abc", "f3134348c44fb1b2a277729e2285ebb5cb5e0f29c975bc753b70497c06a4d51d"},
         {"gost", "This is message, length=32 bytes",
          "b1c466d37519b82e8319819ff32595e047a28cb6f83eff1c6916a815a637fffa"},
         {"gost", "Suppose the original message has length = 50 bytes",
          "471aba57a60a770d3a76130635c1fbea4ef14de51f78b4ae57dd893b62f55208"},
     }},
    {"Gost94Php",
     "PHP hash(\"gost\") and hash(\"gost-crypto\") (CryptoPro parameter set of RFC 4357)",
     {
         // Carries through every word of the 256-bit control sum.
         {"gost", repeated('\xff', 96), "1fd385e758e22055ad1512e634b269673eec03ec046a8846d53444957891aee6"},
         {"gost-crypto", "", "981e5f3ca30c841487830f84fb433e13ac1101569b9c13584ac483234cd656c0"},
         {"gost-crypto", "abc", "b285056dbf18d7392d7677369524dd14747459ed8143997e163b2986f92fd42c"},
         {"gost-crypto", kFox, "9004294a361a508c586fe53d1f1b02746765e71b765472786e4770d565830a76"},
         {"gost-crypto", "This is message, length=32 bytes",
          "2cefc2f7b7bdc514e18ea57fa74ff357e7fa17d652c75f69cb1be7893ede48eb"},
     }},
    // RFC 6986 writes messages and digests as numbers, most significant byte first; these are the
    // same bytes in input and output order.
    {"StreebogRfc6986",
     "RFC 6986 section 10",
     {
         {"streebog-512", "012345678901234567890123456789012345678901234567890123456789012",
          "1b54d01a4af5b9d5cc3d86d68d285462b19abc2475222f35c085122be4ba1ffa00ad30f8767b3a82384c6574f024c311"
          "e2a481332b08ef7f41797891c1646f48"},
         {"streebog-256", "012345678901234567890123456789012345678901234567890123456789012",
          "9d151eefd8590b89daa6ba6cb74af9275dd051026bb149a452fd84e5e57b5500"},
         {"streebog-512",
          "\xd1\xe5\x20\xe2\xe5\xf2\xf0\xe8\x2c\x20\xd1\xf2\xf0\xe8\xe1\xee\xe6\xe8\x20\xe2\xed\xf3\xf6\xe8"
          "\x2c\x20\xe2\xe5\xfe\xf2\xfa\x20\xf1\x20\xec\xee\xf0\xff\x20\xf1\xf2\xf0\xe5\xeb\xe0\xec\xe8\x20"
          "\xed\xe0\x20\xf5\xf0\xe0\xe1\xf0\xfb\xff\x20\xef\xeb\xfa\xea\xfb\x20\xc8\xe3\xee\xf0\xe5\xe2\xfb",
          "1e88e62226bfca6f9994f1f2d51569e0daf8475a3b0fe61a5300eee46d961376035fe83549ada2b8620fcd7c496ce5b3"
          "3f0cb9dddc2b6460143b03dabac9fb28"},
         {"streebog-256",
          "\xd1\xe5\x20\xe2\xe5\xf2\xf0\xe8\x2c\x20\xd1\xf2\xf0\xe8\xe1\xee\xe6\xe8\x20\xe2\xed\xf3\xf6\xe8"
          "\x2c\x20\xe2\xe5\xfe\xf2\xfa\x20\xf1\x20\xec\xee\xf0\xff\x20\xf1\xf2\xf0\xe5\xeb\xe0\xec\xe8\x20"
          "\xed\xe0\x20\xf5\xf0\xe0\xe1\xf0\xfb\xff\x20\xef\xeb\xfa\xea\xfb\x20\xc8\xe3\xee\xf0\xe5\xe2\xfb",
          "9dd2fe4e90409e5da87f53976d7405b0c0cac628fc669a741d50063c557e8f50"},
     }},
    // The empty message, exact one- and two-block inputs, and carries through the 512-bit block sum.
    {"StreebogRhash",
     "rhash 1.4.3 --gost12-256 and --gost12-512",
     {
         {"streebog-512", "",
          "8e945da209aa869f0455928529bcae4679e9873ab707b55315f56ceb98bef0a7362f715528356ee83cda5f2aac4c6ad2"
          "ba3a715c1bcd81cb8e9f90bf4c1c1a8a"},
         {"streebog-256", "", "3f539a213e97c802cc229d474c6aa32a825a360b2a933a949fd925208d9ce1bb"},
         {"streebog-512", "abc",
          "28156e28317da7c98f4fe2bed6b542d0dab85bb224445fcedaf75d46e26d7eb8d5997f3e0915dd6b7f0aab08d9c8beb0"
          "d8c64bae2ab8b3c8c6bc53b3bf0db728"},
         {"streebog-256", "abc", "4e2919cf137ed41ec4fb6270c61826cc4fffb660341e0af3688cd0626d23b481"},
         {"streebog-512", repeated('a', 64),
          "613852076ca11156cf7d00f4feef0d5e3198e638f8e20eb02da2f5f7dca5b62dd9fb88e22e825f727ed6f25e4145dc86"
          "8d0ef41e3e451e34b780e5547ade0d43"},
         {"streebog-256", repeated('a', 64), "c2ce0969b6e468445ecfaed89f614178f89cc37ab59523528a58745007f33ab2"},
         {"streebog-256", repeated('a', 128), "cb8dedf5f959023c061dc6bc233b38e799be507a503ed26ee82c8ae3f340981f"},
         {"streebog-512", repeated('\xff', 128),
          "90a161d12ad309498d3fe5d48202d8a4e9c406d6a264aeab258ac5ecc37a7962aaf9587a5abb09b6bb81ec4b3752a3ff"
          "5a838ef175be5772056bc5fe54fcfc7e"},
         {"streebog-256", repeated('\xff', 128), "4749bfc37b7ddad7c745dc2da1fb22619f70154c064ae3b6cb34bc2b2c0827c1"},
     }},
    // The empty input takes no block at all.
    {"SalsaPhp",
     "PHP's hash() before 5.4 (salsa10, salsa20)",
     {
         {"salsa10", "",
          "0000000000000000000000000000000000000000000000000000000000000000"
          "0000000000000000000000000000000000000000000000000000000000000000"},
         {"salsa20", "",
          "0000000000000000000000000000000000000000000000000000000000000000"
          "0000000000000000000000000000000000000000000000000000000000000000"},
         {"salsa10", "abc",
          "78d8f4628d1cae731228fba547a5028796b6ad392f889a8b14202faecbff78f63b65c10d4d2943b927e8c364b6095ca9"
          "ce18e902ce18254b5b7ffbdeb832a4dd"},
         {"salsa20", "abc",
          "ad13e3ff108a06943d3b2c526bb64668dd49e87d71c03a92c8792d7aa5f2d7e33bd1d7ee3735cf64c1b828373263bd23"
          "895822ebf9df1aaf8708406bf6da0397"},
     }},

    // ---- HMAC ----
    {"HmacRfc2202",
     "RFC 2202 sections 2 and 3",
     {
         {"md5", "Hi There", "9294727a3638bb1c13f48ef8158bfc9d", repeated('\x0b', 16)},
         {"md5", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738", "Jefe"},
         {"md5", repeated('\xdd', 50), "56be34521d144c88dbb8c733f0e8b3f6", repeated('\xaa', 16)},
         {"md5", repeated('\xcd', 50), "697eaf0aca3a3aea3a75164746ffaa79", bytes_1_to_25()},
         {"md5", "Test With Truncation", "56461ef2342edc00f9bab995690efd4c", repeated('\x0c', 16)},
         {"md5", "Test Using Larger Than Block-Size Key - Hash Key First", "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd",
          repeated('\xaa', 80)},
         {"md5", "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
          "6f630fad67cda0ee1fb1f562db3aa53e", repeated('\xaa', 80)},
         {"sha1", "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00", repeated('\x0b', 20)},
         {"sha1", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79", "Jefe"},
         {"sha1", repeated('\xdd', 50), "125d7342b9ac11cd91a39af48aa17b4f63f175d3", repeated('\xaa', 20)},
         {"sha1", repeated('\xcd', 50), "4c9007f4026250c6bc8414f9bf50c86c2d7235da", bytes_1_to_25()},
         {"sha1", "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04", repeated('\x0c', 20)},
         {"sha1", "Test Using Larger Than Block-Size Key - Hash Key First", "aa4ae5e15272d00e95705637ce8a3b55ed402112",
          repeated('\xaa', 80)},
         {"sha1", "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
          "e8e99d0f45237d786d6bbaa7965c7808bbff1a91", repeated('\xaa', 80)},
     }},
    // Case 4.6 publishes only the leading 128 bits.
    {"HmacRfc4231",
     "RFC 4231 section 4",
     {
         {"sha2-224", "Hi There", "896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22", repeated('\x0b', 20)},
         {"sha2-224", "what do ya want for nothing?", "a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44",
          "Jefe"},
         {"sha2-224", repeated('\xdd', 50), "7fb3cb3588c6c1f6ffa9694d7d6ad2649365b0c1f65d69d1ec8333ea",
          repeated('\xaa', 20)},
         {"sha2-224", repeated('\xcd', 50), "6c11506874013cac6a2abc1bb382627cec6a90d86efc012de7afec5a",
          bytes_1_to_25()},
         {"sha2-224", "Test With Truncation", "0e2aea68a90c8d37c988bcdb9fca6fa8", repeated('\x0c', 20), true},
         {"sha2-224", "Test Using Larger Than Block-Size Key - Hash Key First",
          "95e9a0db962095adaebe9b2d6f0dbce2d499f112f2d2b7273fa6870e", repeated('\xaa', 131)},
         {"sha2-224",
          "This is a test using a larger than block-size key and a larger than block-size data. The key needs "
          "to be hashed before being used by the HMAC algorithm.",
          "3a854166ac5d9f023f54d517d0b39dbd946770db9c2b95c9f6f565d1", repeated('\xaa', 131)},
         {"sha2-256", "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
          repeated('\x0b', 20)},
         {"sha2-256", "what do ya want for nothing?",
          "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843", "Jefe"},
         {"sha2-256", repeated('\xdd', 50), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe",
          repeated('\xaa', 20)},
         {"sha2-256", repeated('\xcd', 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b",
          bytes_1_to_25()},
         {"sha2-256", "Test With Truncation", "a3b6167473100ee06e0c796c2955552b", repeated('\x0c', 20), true},
         {"sha2-256", "Test Using Larger Than Block-Size Key - Hash Key First",
          "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54", repeated('\xaa', 131)},
         {"sha2-256",
          "This is a test using a larger than block-size key and a larger than block-size data. The key needs "
          "to be hashed before being used by the HMAC algorithm.",
          "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2", repeated('\xaa', 131)},
         {"sha2-384", "Hi There",
          "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6",
          repeated('\x0b', 20)},
         {"sha2-384", "what do ya want for nothing?",
          "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649", "Jefe"},
         {"sha2-384", repeated('\xdd', 50),
          "88062608d3e6ad8a0aa2ace014c8a86f0aa635d947ac9febe83ef4e55966144b2a5ab39dc13814b94e3ab6e101a34f27",
          repeated('\xaa', 20)},
         {"sha2-384", repeated('\xcd', 50),
          "3e8a69b7783c25851933ab6290af6ca77a9981480850009cc5577c6e1f573b4e6801dd23c4a7d679ccf8a386c674cffb",
          bytes_1_to_25()},
         {"sha2-384", "Test With Truncation", "3abf34c3503b2a23a46efc619baef897", repeated('\x0c', 20), true},
         {"sha2-384", "Test Using Larger Than Block-Size Key - Hash Key First",
          "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163f44952",
          repeated('\xaa', 131)},
         {"sha2-384",
          "This is a test using a larger than block-size key and a larger than block-size data. The key needs "
          "to be hashed before being used by the HMAC algorithm.",
          "6617178e941f020d351e2f254e8fd32c602420feb0b8fb9adccebb82461e99c5a678cc31e799176d3860e6110c46523e",
          repeated('\xaa', 131)},
         {"sha2-512", "Hi There",
          "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
          "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854",
          repeated('\x0b', 20)},
         {"sha2-512", "what do ya want for nothing?",
          "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
          "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737",
          "Jefe"},
         {"sha2-512", repeated('\xdd', 50),
          "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39"
          "bf3e848279a722c806b485a47e67c807b946a337bee8942674278859e13292fb",
          repeated('\xaa', 20)},
         {"sha2-512", repeated('\xcd', 50),
          "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3db"
          "a91ca5c11aa25eb4d679275cc5788063a5f19741120c4f2de2adebeb10a298dd",
          bytes_1_to_25()},
         {"sha2-512", "Test With Truncation", "415fad6271580a531d4179bc891d87a6", repeated('\x0c', 20), true},
         {"sha2-512", "Test Using Larger Than Block-Size Key - Hash Key First",
          "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
          "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598",
          repeated('\xaa', 131)},
         {"sha2-512",
          "This is a test using a larger than block-size key and a larger than block-size data. The key needs "
          "to be hashed before being used by the HMAC algorithm.",
          "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944"
          "b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0446065c97440fa8c6a58",
          repeated('\xaa', 131)},
     }},
    // SHA-3 takes its rate as the HMAC block size; an empty key is a block of zeros.
    {"HmacPython",
     "Python's hmac with hashlib; PHP hash_hmac() agrees on the empty key",
     {
         {"sha3-224", kFox, "ff6fa8447ce10fb1efdccfe62caf8b640fe46c4fb1007912bf85100f", "key"},
         {"sha3-256", kFox, "8c6e0683409427f8931711b10ca92a506eb1fafa48fadd66d76126f47ac2c333", "key"},
         {"sha3-384", kFox,
          "aa739ad9fcdf9be4a04f06680ade7a1bd1e01a0af64accb04366234cf9f6934a0f8589772f857681fcde8acc256091a2", "key"},
         {"sha3-512", kFox,
          "237a35049c40b3ef5ddd960b3dc893d8284953b9a4756611b1b61bffcf53edd9"
          "79f93547db714b06ef0a692062c609b70208ab8d4a280ceee40ed8100f293063",
          "key"},
         {"sha2-256", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad", ""sv},
     }},
};

// The row's digest in lower-case hex, the input fed in pieces whose sizes cycle through `pieces`.
std::string hex_of(const KnownDigest& row, const std::vector<size_t>& pieces) {
    const AlgorithmInfo* info = find_algorithm(row.id);
    if (info == nullptr) return std::string("<no row ") + row.id + ">";
    HasherPtr h = row.key ? make_hmac(*info, *row.key) : info->factory();
    if (h == nullptr) return std::string("<no HMAC over ") + row.id + ">";
    const auto* data = reinterpret_cast<const uint8_t*>(row.message.data());
    size_t at = 0;
    for (size_t k = 0; at < row.message.size(); ++k) {
        const size_t n = std::min(pieces[k % pieces.size()], row.message.size() - at);
        h->update(data + at, n);
        at += n;
    }
    const std::string hex = to_hex(h->final(), false);
    return row.truncated ? hex.substr(0, std::strlen(row.hex)) : hex;
}

std::string describe(const VectorTable& table, const KnownDigest& row) {
    bool printable = row.message.size() <= 40;
    for (char c : row.message) printable = printable && c >= ' ' && c <= '~';
    std::string out = row.key ? "HMAC over " : "";
    out.append(row.id).append(" of ");
    if (printable)
        out.append("'").append(row.message).append("'");
    else
        out.append(std::to_string(row.message.size())).append(" bytes");
    return out.append(" (").append(table.source).append(")");
}

class PublishedVectors : public testing::TestWithParam<const VectorTable*> {
protected:
    void TearDown() override { limit_cpu_features(kCpuAllFeatures); }
};

TEST_P(PublishedVectors, EveryRow) {
    const VectorTable& table = *GetParam();
    // Pieces that land on, just before and just after block and chunk boundaries, and an empty update.
    const std::vector<size_t> uneven = {1, 63, 0, 64, 65, 1023, 1024, 1025, 960};
    for (const KnownDigest& row : table.rows)
        EXPECT_EQ(hex_of(row, uneven), row.hex) << describe(table, row) << ", in pieces";
    for (uint32_t path : test::paths_to_test()) {
        limit_cpu_features(path);
        for (const KnownDigest& row : table.rows)
            EXPECT_EQ(hex_of(row, {row.message.size() + 1}), row.hex)
                << describe(table, row) << " on " << cpu_feature_names(path);
    }
}

std::vector<const VectorTable*> all_tables() {
    std::vector<const VectorTable*> tables;
    for (const VectorTable& t : kTables) tables.push_back(&t);
    return tables;
}

INSTANTIATE_TEST_SUITE_P(Sources, PublishedVectors, testing::ValuesIn(all_tables()),
                         [](const testing::TestParamInfo<const VectorTable*>& info) { return info.param->name; });

// A new catalogue row comes with published digests. The CRC group's rows are walked in
// test_crc.cpp instead, each against a model with its check values, and a row without one fails there.
TEST(VectorTables, CoverEveryCatalogueRow) {
    std::set<std::string> covered;
    for (const VectorTable& t : kTables)
        for (const KnownDigest& row : t.rows)
            if (!row.key) covered.insert(row.id);
    for (const AlgorithmInfo& info : algorithm_catalogue()) {
        if (std::string(info.group) == "CRC") continue;
        EXPECT_EQ(covered.count(info.id), 1u) << info.id;
    }
}

}  // namespace
}  // namespace qln
