#include "core/algorithms/sha.h"

#include "core/algorithms/bytes.h"
#include "core/algorithms/kernels.h"
#include "core/algorithms/sha_constants.h"

namespace qln {
namespace {

// ---- SHA-1 ----

constexpr uint32_t kSha1Iv[5] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u, 0xc3d2e1f0u};

// One SHA-1 step with the five working variables renamed rather than shifted: the caller rotates
// the argument order, so no copies are made between steps. From step 16 on the message word is
// expanded in place in the 16-word ring `w`.
template <int I>
inline void sha1_step(uint32_t a, uint32_t& b, uint32_t c, uint32_t d, uint32_t& e, uint32_t* w) {
    uint32_t x;
    if constexpr (I < 16) {
        x = w[I];
    } else {
        x = std::rotl(w[(I - 3) & 15] ^ w[(I - 8) & 15] ^ w[(I - 14) & 15] ^ w[I & 15], 1);
        w[I & 15] = x;
    }
    uint32_t f, k;
    if constexpr (I < 20) {
        f = d ^ (b & (c ^ d));
        k = 0x5a827999u;
    } else if constexpr (I < 40) {
        f = b ^ c ^ d;
        k = 0x6ed9eba1u;
    } else if constexpr (I < 60) {
        f = (b & c) | (d & (b | c));
        k = 0x8f1bbcdcu;
    } else {
        f = b ^ c ^ d;
        k = 0xca62c1d6u;
    }
    e += std::rotl(a, 5) + f + k + x;
    b = std::rotl(b, 30);
}

// ---- SHA-256 ----

constexpr Sha256::Words kSha224Iv = {0xc1059ed8u, 0x367cd507u, 0x3070dd17u, 0xf70e5939u,
                                     0xffc00b31u, 0x68581511u, 0x64f98fa7u, 0xbefa4fa4u};
constexpr Sha256::Words kSha256Iv = {0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au,
                                     0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u};

// One SHA-256 round; as with SHA-1 the caller renames the variables instead of shifting them, and
// the schedule lives in a 16-word ring.
template <int I>
inline void sha256_round(uint32_t a, uint32_t b, uint32_t c, uint32_t& d, uint32_t e, uint32_t f, uint32_t g,
                         uint32_t& h, uint32_t* w) {
    if constexpr (I >= 16) {
        uint32_t w15 = w[(I - 15) & 15], w2 = w[(I - 2) & 15];
        uint32_t s0 = std::rotr(w15, 7) ^ std::rotr(w15, 18) ^ (w15 >> 3);
        uint32_t s1 = std::rotr(w2, 17) ^ std::rotr(w2, 19) ^ (w2 >> 10);
        w[I & 15] += s0 + w[(I - 7) & 15] + s1;
    }
    uint32_t t1 =
        h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + (g ^ (e & (f ^ g))) + kSha256K[I] + w[I & 15];
    uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) | (c & (a | b)));
    d += t1;
    h = t1 + t2;
}

// ---- SHA-512 ----

constexpr Sha512::Words kSha384Iv = {0xcbbb9d5dc1059ed8ull, 0x629a292a367cd507ull, 0x9159015a3070dd17ull,
                                     0x152fecd8f70e5939ull, 0x67332667ffc00b31ull, 0x8eb44a8768581511ull,
                                     0xdb0c2e0d64f98fa7ull, 0x47b5481dbefa4fa4ull};
constexpr Sha512::Words kSha512Iv = {0x6a09e667f3bcc908ull, 0xbb67ae8584caa73bull, 0x3c6ef372fe94f82bull,
                                     0xa54ff53a5f1d36f1ull, 0x510e527fade682d1ull, 0x9b05688c2b3e6c1full,
                                     0x1f83d9abfb41bd6bull, 0x5be0cd19137e2179ull};

template <int I>
inline void sha512_round(uint64_t a, uint64_t b, uint64_t c, uint64_t& d, uint64_t e, uint64_t f, uint64_t g,
                         uint64_t& h, uint64_t* w) {
    if constexpr (I >= 16) {
        uint64_t w15 = w[(I - 15) & 15], w2 = w[(I - 2) & 15];
        uint64_t s0 = std::rotr(w15, 1) ^ std::rotr(w15, 8) ^ (w15 >> 7);
        uint64_t s1 = std::rotr(w2, 19) ^ std::rotr(w2, 61) ^ (w2 >> 6);
        w[I & 15] += s0 + w[(I - 7) & 15] + s1;
    }
    uint64_t t1 =
        h + (std::rotr(e, 14) ^ std::rotr(e, 18) ^ std::rotr(e, 41)) + (g ^ (e & (f ^ g))) + kSha512K[I] + w[I & 15];
    uint64_t t2 = (std::rotr(a, 28) ^ std::rotr(a, 34) ^ std::rotr(a, 39)) + ((a & b) | (c & (a | b)));
    d += t1;
    h = t1 + t2;
}

}  // namespace

// ---- Sha1 ----

Sha1::Sha1() {
    for (int i = 0; i < 5; ++i) state_[i] = kSha1Iv[i];
}

void Sha1::compress(uint32_t state[5], const uint8_t* data, size_t blocks) {
    if (const auto kernel = kernels().sha1) return kernel(state, data, blocks);
    for (; blocks != 0; --blocks, data += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) w[i] = load_be32(data + 4 * i);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        unroll<16>([&](auto step) {
            constexpr int i = 5 * decltype(step)::value;
            sha1_step<i>(a, b, c, d, e, w);
            sha1_step<i + 1>(e, a, b, c, d, w);
            sha1_step<i + 2>(d, e, a, b, c, w);
            sha1_step<i + 3>(c, d, e, a, b, w);
            sha1_step<i + 4>(b, c, d, e, a, w);
        });
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

std::vector<uint8_t> Sha1::final() {
    finish<0x80, 8, std::endian::big>();
    std::vector<uint8_t> out(20);
    store_words<std::endian::big>(out.data(), state_, 5);
    return out;
}

// ---- Sha256 ----

Sha256::Sha256(const Words& iv, size_t digest_length) : digest_length_(digest_length) {
    for (int i = 0; i < 8; ++i) state_[i] = iv[i];
}

Sha256::Sha256(size_t digest_length) : Sha256(digest_length == 28 ? kSha224Iv : kSha256Iv, digest_length) {}

void Sha256::compress(uint32_t state[8], const uint8_t* data, size_t blocks) {
    if (const auto kernel = kernels().sha256) return kernel(state, data, blocks);
    for (; blocks != 0; --blocks, data += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) w[i] = load_be32(data + 4 * i);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        unroll<8>([&](auto step) {
            constexpr int i = 8 * decltype(step)::value;
            sha256_round<i>(a, b, c, d, e, f, g, h, w);
            sha256_round<i + 1>(h, a, b, c, d, e, f, g, w);
            sha256_round<i + 2>(g, h, a, b, c, d, e, f, w);
            sha256_round<i + 3>(f, g, h, a, b, c, d, e, w);
            sha256_round<i + 4>(e, f, g, h, a, b, c, d, w);
            sha256_round<i + 5>(d, e, f, g, h, a, b, c, w);
            sha256_round<i + 6>(c, d, e, f, g, h, a, b, w);
            sha256_round<i + 7>(b, c, d, e, f, g, h, a, w);
        });
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

std::vector<uint8_t> Sha256::final() {
    finish<0x80, 8, std::endian::big>();
    uint8_t full[32];
    store_words<std::endian::big>(full, state_, 8);
    return std::vector<uint8_t>(full, full + digest_length_);
}

// ---- Sha512 ----

Sha512::Sha512(const Words& iv, size_t digest_length) : state_(iv), digest_length_(digest_length) {}

Sha512::Sha512(size_t digest_length)
    : Sha512(digest_length == 28   ? sha512_224_iv()
             : digest_length == 32 ? sha512_256_iv()
             : digest_length == 48 ? kSha384Iv
                                   : kSha512Iv,
             digest_length) {}

void Sha512::compress(uint64_t state[8], const uint8_t* data, size_t blocks) {
    if (const auto kernel = kernels().sha512) return kernel(state, data, blocks);
    for (; blocks != 0; --blocks, data += 128) {
        uint64_t w[16];
        for (int i = 0; i < 16; ++i) w[i] = load_be64(data + 8 * i);
        uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
        unroll<10>([&](auto step) {
            constexpr int i = 8 * decltype(step)::value;
            sha512_round<i>(a, b, c, d, e, f, g, h, w);
            sha512_round<i + 1>(h, a, b, c, d, e, f, g, w);
            sha512_round<i + 2>(g, h, a, b, c, d, e, f, w);
            sha512_round<i + 3>(f, g, h, a, b, c, d, e, w);
            sha512_round<i + 4>(e, f, g, h, a, b, c, d, w);
            sha512_round<i + 5>(d, e, f, g, h, a, b, c, w);
            sha512_round<i + 6>(c, d, e, f, g, h, a, b, w);
            sha512_round<i + 7>(b, c, d, e, f, g, h, a, w);
        });
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

const Sha512::Words& Sha512::finish_words() {
    // A 128-bit length field: the byte count's top three bits spill into its upper half.
    finish<0x80, 16, std::endian::big>();
    return state_;
}

std::vector<uint8_t> Sha512::final() {
    finish_words();
    uint8_t full[64];
    store_words<std::endian::big>(full, state_.data(), 8);
    return std::vector<uint8_t>(full, full + digest_length_);
}

Sha512::Words sha512t_iv(std::string_view text) {
    Sha512::Words iv = kSha512Iv;
    for (uint64_t& word : iv) word ^= 0xa5a5a5a5a5a5a5a5ull;
    Sha512 generator(iv, 64);
    generator.update(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return generator.finish_words();
}

const Sha512::Words& sha512_224_iv() {
    static const Sha512::Words iv = sha512t_iv("SHA-512/224");
    return iv;
}

const Sha512::Words& sha512_256_iv() {
    static const Sha512::Words iv = sha512t_iv("SHA-512/256");
    return iv;
}

}  // namespace qln
