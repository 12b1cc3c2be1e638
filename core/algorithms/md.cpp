#include "core/algorithms/md.h"

#include "core/algorithms/bytes.h"

namespace qln {
namespace {

std::vector<uint8_t> words_le(const uint32_t (&words)[4]) {
    std::vector<uint8_t> out(16);
    store_words<std::endian::little>(out.data(), words, 4);
    return out;
}

constexpr uint32_t kMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kMd5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

}  // namespace

void Md4Core::compress_blocks(const uint8_t* data, size_t count) {
    for (; count != 0; --count, data += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i) x[i] = load_le32(data + 4 * i);
        // Four working words renamed instead of moved: step i overwrites word (-i mod 4), its "a".
        uint32_t v[4] = {a, b, c, d};
        unroll<48>([&](auto step) {
            constexpr int i = decltype(step)::value;
            constexpr int round = i / 16, j = i % 16;
            constexpr int wa = (64 - i) % 4, wb = (65 - i) % 4, wc = (66 - i) % 4, wd = (67 - i) % 4;
            constexpr int order2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
            constexpr int order3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
            constexpr int shifts[3][4] = {{3, 7, 11, 19}, {3, 5, 9, 13}, {3, 9, 11, 15}};
            const uint32_t vb = v[wb], vc = v[wc], vd = v[wd];
            uint32_t t;
            if constexpr (round == 0)
                t = v[wa] + x[j] + (vd ^ (vb & (vc ^ vd)));
            else if constexpr (round == 1)
                t = v[wa] + (x[order2[j]] + 0x5a827999u) + ((vb & vc) | (vd & (vb | vc)));
            else
                t = v[wa] + (x[order3[j]] + 0x6ed9eba1u) + (vb ^ vc ^ vd);
            v[wa] = std::rotl(t, shifts[round][j % 4]);
        });
        a += v[0];
        b += v[1];
        c += v[2];
        d += v[3];
    }
}

std::vector<uint8_t> Md4Core::digest() {
    finish<0x80, 8, std::endian::little>();
    return words_le({a, b, c, d});
}

void Md4Core::reset() { *this = Md4Core(); }

void Md5::compress_blocks(const uint8_t* data, size_t count) {
    for (; count != 0; --count, data += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i) x[i] = load_le32(data + 4 * i);
        // Renamed working words as in MD4. Each step is latency-bound on b, the word the previous step
        // produced, so everything that does not need b is summed first and the boolean functions are
        // written to touch b last: G's two disjoint terms are added separately, and H and I take the
        // c-and-d part ahead of b.
        uint32_t v[4] = {a_, b_, c_, d_};
        unroll<64>([&](auto step) {
            constexpr int i = decltype(step)::value;
            constexpr int round = i / 16;
            constexpr int wa = (64 - i) % 4, wb = (65 - i) % 4, wc = (66 - i) % 4, wd = (67 - i) % 4;
            constexpr int g = round == 0   ? i
                              : round == 1 ? (5 * i + 1) & 15
                              : round == 2 ? (3 * i + 5) & 15
                                           : (7 * i) & 15;
            const uint32_t vb = v[wb], vc = v[wc], vd = v[wd];
            uint32_t t = v[wa] + (x[g] + kMd5K[i]);
            if constexpr (round == 0)
                t += vd ^ (vb & (vc ^ vd));
            else if constexpr (round == 1)
                t = t + (vc & ~vd) + (vb & vd);
            else if constexpr (round == 2)
                t += (vc ^ vd) ^ vb;
            else
                t += vc ^ (vb | ~vd);
            v[wa] = vb + std::rotl(t, kMd5Shift[round][i % 4]);
        });
        a_ += v[0];
        b_ += v[1];
        c_ += v[2];
        d_ += v[3];
    }
}

std::vector<uint8_t> Md5::final() {
    finish<0x80, 8, std::endian::little>();
    return words_le({a_, b_, c_, d_});
}

void Ed2k::update(const uint8_t* data, uint64_t length) {
    while (length != 0) {
        uint64_t take = chunk_size - chunk_fill_ < length ? chunk_size - chunk_fill_ : length;
        chunk_.absorb(data, take);
        chunk_fill_ += take;
        data += take;
        length -= take;
        if (chunk_fill_ == chunk_size) {
            std::vector<uint8_t> d = chunk_.digest();
            outer_.absorb(d.data(), d.size());
            ++chunk_count_;
            chunk_.reset();
            chunk_fill_ = 0;
        }
    }
}

std::vector<uint8_t> Ed2k::final() {
    std::vector<uint8_t> last = chunk_.digest();
    if (chunk_count_ == 0) return last;
    outer_.absorb(last.data(), last.size());
    return outer_.digest();
}

}  // namespace qln
