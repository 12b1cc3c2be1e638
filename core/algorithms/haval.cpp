#include "core/algorithms/haval.h"

#include "core/algorithms/bytes.h"

namespace qln {
namespace {

// The first 136 32-bit words of the fraction of pi, as HAVAL (Zheng, Pieprzyk, Seberry, AUSCRYPT
// 1992) takes them: words 0-7 are the initial chaining value, then 32 constants for each of passes
// 2 to 5 (pass 1 adds none).
const uint32_t kPi[136] = {
    0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344, 0xA4093822, 0x299F31D0, 0x082EFA98, 0xEC4E6C89, 0x452821E6,
    0x38D01377, 0xBE5466CF, 0x34E90C6C, 0xC0AC29B7, 0xC97C50DD, 0x3F84D5B5, 0xB5470917, 0x9216D5D9, 0x8979FB1B,
    0xD1310BA6, 0x98DFB5AC, 0x2FFD72DB, 0xD01ADFB7, 0xB8E1AFED, 0x6A267E96, 0xBA7C9045, 0xF12C7F99, 0x24A19947,
    0xB3916CF7, 0x0801F2E2, 0x858EFC16, 0x636920D8, 0x71574E69, 0xA458FEA3, 0xF4933D7E, 0x0D95748F, 0x728EB658,
    0x718BCD58, 0x82154AEE, 0x7B54A41D, 0xC25A59B5, 0x9C30D539, 0x2AF26013, 0xC5D1B023, 0x286085F0, 0xCA417918,
    0xB8DB38EF, 0x8E79DCB0, 0x603A180E, 0x6C9E0E8B, 0xB01E8A3E, 0xD71577C1, 0xBD314B27, 0x78AF2FDA, 0x55605C60,
    0xE65525F3, 0xAA55AB94, 0x57489862, 0x63E81440, 0x55CA396A, 0x2AAB10B6, 0xB4CC5C34, 0x1141E8CE, 0xA15486AF,
    0x7C72E993, 0xB3EE1411, 0x636FBC2A, 0x2BA9C55D, 0x741831F6, 0xCE5C3E16, 0x9B87931E, 0xAFD6BA33, 0x6C24CF5C,
    0x7A325381, 0x28958677, 0x3B8F4898, 0x6B4BB9AF, 0xC4BFE81B, 0x66282193, 0x61D809CC, 0xFB21A991, 0x487CAC60,
    0x5DEC8032, 0xEF845D5D, 0xE98575B1, 0xDC262302, 0xEB651B88, 0x23893E81, 0xD396ACC5, 0x0F6D6FF3, 0x83F44239,
    0x2E0B4482, 0xA4842004, 0x69C8F04A, 0x9E1F9B5E, 0x21C66842, 0xF6E96C9A, 0x670C9C61, 0xABD388F0, 0x6A51A0D2,
    0xD8542F68, 0x960FA728, 0xAB5133A3, 0x6EEF0B6C, 0x137A3BE4, 0xBA3BF050, 0x7EFB2A98, 0xA1F1651D, 0x39AF0176,
    0x66CA593E, 0x82430E88, 0x8CEE8619, 0x456F9FB4, 0x7D84A5C3, 0x3B8B5EBE, 0xE06F75D8, 0x85C12073, 0x401A449F,
    0x56C16AA6, 0x4ED3AA62, 0x363F7706, 0x1BFEDF72, 0x429B023D, 0x37D0D724, 0xD00A1248, 0xDB0FEAD3, 0x49F1C09B,
    0x075372C9, 0x80991B7B, 0x25D479D8, 0xF6E8DEF7, 0xE3FE501A, 0xB6794C3B, 0x976CE0BD, 0x04C006BA, 0xC1A94FB6,
    0x409F60C4,
};

// The five Boolean functions of the paper, in the reference code's reduced forms.
inline uint32_t f1(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
    return (x1 & (x0 ^ x4)) ^ (x2 & x5) ^ (x3 & x6) ^ x0;
}
inline uint32_t f2(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
    return (x2 & ((x1 & ~x3) ^ (x4 & x5) ^ x6 ^ x0)) ^ (x4 & (x1 ^ x5)) ^ (x3 & x5) ^ x0;
}
inline uint32_t f3(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
    return (x3 & ((x1 & x2) ^ x6 ^ x0)) ^ (x1 & x4) ^ (x2 & x5) ^ x0;
}
inline uint32_t f4(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
    return (x4 & ((x5 & ~x2) ^ (x3 & ~x6) ^ x1 ^ x6 ^ x0)) ^ (x3 & ((x1 & x2) ^ x5 ^ x6)) ^ (x2 & x6) ^ x0;
}
inline uint32_t f5(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
    return (x0 & ~((x1 & x2 & x3) ^ x5)) ^ (x1 & x4) ^ (x2 & x5) ^ (x3 & x6);
}

// The function of pass `Pass` with its input permutation, which depends on the pass count P.
template <int P, int Pass>
inline uint32_t phi(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0) {
    if constexpr (P == 3) {
        if constexpr (Pass == 1) return f1(x1, x0, x3, x5, x6, x2, x4);
        if constexpr (Pass == 2) return f2(x4, x2, x1, x0, x5, x3, x6);
        if constexpr (Pass == 3) return f3(x6, x1, x2, x3, x4, x5, x0);
    } else if constexpr (P == 4) {
        if constexpr (Pass == 1) return f1(x2, x6, x1, x4, x5, x3, x0);
        if constexpr (Pass == 2) return f2(x3, x5, x2, x0, x1, x6, x4);
        if constexpr (Pass == 3) return f3(x1, x4, x3, x6, x0, x2, x5);
        if constexpr (Pass == 4) return f4(x6, x4, x0, x5, x2, x1, x3);
    } else {
        if constexpr (Pass == 1) return f1(x3, x4, x1, x0, x5, x2, x6);
        if constexpr (Pass == 2) return f2(x6, x2, x1, x0, x3, x4, x5);
        if constexpr (Pass == 3) return f3(x2, x6, x0, x4, x3, x1, x5);
        if constexpr (Pass == 4) return f4(x1, x5, x3, x2, x0, x4, x6);
        if constexpr (Pass == 5) return f5(x2, x5, x0, x6, x4, x3, x1);
    }
}

// One step: the word that leaves the register window is replaced; wk is message word + constant.
template <int P, int Pass>
inline void step(uint32_t& x7, uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1,
                 uint32_t x0, uint32_t wk) {
    x7 = std::rotr(phi<P, Pass>(x6, x5, x4, x3, x2, x1, x0), 7) + std::rotr(x7, 11) + wk;
}

// Eight consecutive steps; the register window turns by one word each step and is back in place after eight.
// The octets and the passes are forced inline: only in one body do the eight words stay in registers.
template <int P, int Pass>
[[gnu::always_inline]] inline void octet(uint32_t* t, uint32_t wk0, uint32_t wk1, uint32_t wk2, uint32_t wk3,
                                         uint32_t wk4, uint32_t wk5, uint32_t wk6, uint32_t wk7) {
    step<P, Pass>(t[7], t[6], t[5], t[4], t[3], t[2], t[1], t[0], wk0);
    step<P, Pass>(t[6], t[5], t[4], t[3], t[2], t[1], t[0], t[7], wk1);
    step<P, Pass>(t[5], t[4], t[3], t[2], t[1], t[0], t[7], t[6], wk2);
    step<P, Pass>(t[4], t[3], t[2], t[1], t[0], t[7], t[6], t[5], wk3);
    step<P, Pass>(t[3], t[2], t[1], t[0], t[7], t[6], t[5], t[4], wk4);
    step<P, Pass>(t[2], t[1], t[0], t[7], t[6], t[5], t[4], t[3], wk5);
    step<P, Pass>(t[1], t[0], t[7], t[6], t[5], t[4], t[3], t[2], wk6);
    step<P, Pass>(t[0], t[7], t[6], t[5], t[4], t[3], t[2], t[1], wk7);
}

// The five passes with the paper's message-word orders (pass 1 takes the words in order).
template <int P>
[[gnu::always_inline]] inline void pass1(uint32_t* t, const uint32_t* w) {
    octet<P, 1>(t, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    octet<P, 1>(t, w[8], w[9], w[10], w[11], w[12], w[13], w[14], w[15]);
    octet<P, 1>(t, w[16], w[17], w[18], w[19], w[20], w[21], w[22], w[23]);
    octet<P, 1>(t, w[24], w[25], w[26], w[27], w[28], w[29], w[30], w[31]);
}

template <int P>
[[gnu::always_inline]] inline void pass2(uint32_t* t, const uint32_t* w) {
    const uint32_t* k = kPi + 8;
    octet<P, 2>(t, w[5] + k[0], w[14] + k[1], w[26] + k[2], w[18] + k[3], w[11] + k[4], w[28] + k[5], w[7] + k[6],
                w[16] + k[7]);
    octet<P, 2>(t, w[0] + k[8], w[23] + k[9], w[20] + k[10], w[22] + k[11], w[1] + k[12], w[10] + k[13], w[4] + k[14],
                w[8] + k[15]);
    octet<P, 2>(t, w[30] + k[16], w[3] + k[17], w[21] + k[18], w[9] + k[19], w[17] + k[20], w[24] + k[21],
                w[29] + k[22], w[6] + k[23]);
    octet<P, 2>(t, w[19] + k[24], w[12] + k[25], w[15] + k[26], w[13] + k[27], w[2] + k[28], w[25] + k[29],
                w[31] + k[30], w[27] + k[31]);
}

template <int P>
[[gnu::always_inline]] inline void pass3(uint32_t* t, const uint32_t* w) {
    const uint32_t* k = kPi + 40;
    octet<P, 3>(t, w[19] + k[0], w[9] + k[1], w[4] + k[2], w[20] + k[3], w[28] + k[4], w[17] + k[5], w[8] + k[6],
                w[22] + k[7]);
    octet<P, 3>(t, w[29] + k[8], w[14] + k[9], w[25] + k[10], w[12] + k[11], w[24] + k[12], w[30] + k[13],
                w[16] + k[14], w[26] + k[15]);
    octet<P, 3>(t, w[31] + k[16], w[15] + k[17], w[7] + k[18], w[3] + k[19], w[1] + k[20], w[0] + k[21], w[18] + k[22],
                w[27] + k[23]);
    octet<P, 3>(t, w[13] + k[24], w[6] + k[25], w[21] + k[26], w[10] + k[27], w[23] + k[28], w[11] + k[29],
                w[5] + k[30], w[2] + k[31]);
}

template <int P>
[[gnu::always_inline]] inline void pass4(uint32_t* t, const uint32_t* w) {
    const uint32_t* k = kPi + 72;
    octet<P, 4>(t, w[24] + k[0], w[4] + k[1], w[0] + k[2], w[14] + k[3], w[2] + k[4], w[7] + k[5], w[28] + k[6],
                w[23] + k[7]);
    octet<P, 4>(t, w[26] + k[8], w[6] + k[9], w[30] + k[10], w[20] + k[11], w[18] + k[12], w[25] + k[13], w[19] + k[14],
                w[3] + k[15]);
    octet<P, 4>(t, w[22] + k[16], w[11] + k[17], w[31] + k[18], w[21] + k[19], w[8] + k[20], w[27] + k[21],
                w[12] + k[22], w[9] + k[23]);
    octet<P, 4>(t, w[1] + k[24], w[29] + k[25], w[5] + k[26], w[15] + k[27], w[17] + k[28], w[10] + k[29],
                w[16] + k[30], w[13] + k[31]);
}

template <int P>
[[gnu::always_inline]] inline void pass5(uint32_t* t, const uint32_t* w) {
    const uint32_t* k = kPi + 104;
    octet<P, 5>(t, w[27] + k[0], w[3] + k[1], w[21] + k[2], w[26] + k[3], w[17] + k[4], w[11] + k[5], w[20] + k[6],
                w[29] + k[7]);
    octet<P, 5>(t, w[19] + k[8], w[0] + k[9], w[12] + k[10], w[7] + k[11], w[13] + k[12], w[8] + k[13], w[31] + k[14],
                w[10] + k[15]);
    octet<P, 5>(t, w[5] + k[16], w[9] + k[17], w[14] + k[18], w[30] + k[19], w[18] + k[20], w[6] + k[21], w[28] + k[22],
                w[24] + k[23]);
    octet<P, 5>(t, w[2] + k[24], w[23] + k[25], w[16] + k[26], w[22] + k[27], w[4] + k[28], w[1] + k[29], w[25] + k[30],
                w[15] + k[31]);
}

template <int P>
void compress_passes(uint32_t* state, const uint8_t* data, size_t count) {
    for (; count != 0; --count, data += 128) {
        uint32_t w[32];
        for (int i = 0; i < 32; ++i) w[i] = load_le32(data + 4 * i);
        uint32_t t[8];
        for (int i = 0; i < 8; ++i) t[i] = state[i];
        pass1<P>(t, w);
        pass2<P>(t, w);
        pass3<P>(t, w);
        if constexpr (P >= 4) pass4<P>(t, w);
        if constexpr (P == 5) pass5<P>(t, w);
        for (int i = 0; i < 8; ++i) state[i] += t[i];
    }
}

}  // namespace

Haval::Haval(int32_t passes, int32_t bits) : passes_(passes), bits_(bits) {
    for (int i = 0; i < 8; ++i) state_[i] = kPi[i];
}

void Haval::compress_blocks(const uint8_t* data, size_t count) {
    switch (passes_) {
        case 3: compress_passes<3>(state_, data, count); break;
        case 4: compress_passes<4>(state_, data, count); break;
        default: compress_passes<5>(state_, data, count); break;
    }
}

// Folds the eight words into the shorter digests, as the HAVAL reference code tailors them.
void Haval::fold() {
    uint32_t* s = state_;
    uint32_t t;
    switch (bits_) {
        case 128:
            t = (s[7] & 0x000000FF) | (s[6] & 0xFF000000) | (s[5] & 0x00FF0000) | (s[4] & 0x0000FF00);
            s[0] += std::rotr(t, 8);
            t = (s[7] & 0x0000FF00) | (s[6] & 0x000000FF) | (s[5] & 0xFF000000) | (s[4] & 0x00FF0000);
            s[1] += std::rotr(t, 16);
            t = (s[7] & 0x00FF0000) | (s[6] & 0x0000FF00) | (s[5] & 0x000000FF) | (s[4] & 0xFF000000);
            s[2] += std::rotr(t, 24);
            t = (s[7] & 0xFF000000) | (s[6] & 0x00FF0000) | (s[5] & 0x0000FF00) | (s[4] & 0x000000FF);
            s[3] += t;
            break;
        case 160:
            t = (s[7] & 0x3Fu) | (s[6] & (0x7Fu << 25)) | (s[5] & (0x3Fu << 19));
            s[0] += std::rotr(t, 19);
            t = (s[7] & (0x3Fu << 6)) | (s[6] & 0x3Fu) | (s[5] & (0x7Fu << 25));
            s[1] += std::rotr(t, 25);
            t = (s[7] & (0x7Fu << 12)) | (s[6] & (0x3Fu << 6)) | (s[5] & 0x3Fu);
            s[2] += t;
            t = (s[7] & (0x3Fu << 19)) | (s[6] & (0x7Fu << 12)) | (s[5] & (0x3Fu << 6));
            s[3] += t >> 6;
            t = (s[7] & (0x7Fu << 25)) | (s[6] & (0x3Fu << 19)) | (s[5] & (0x7Fu << 12));
            s[4] += t >> 12;
            break;
        case 192:
            t = (s[7] & 0x1Fu) | (s[6] & (0x3Fu << 26));
            s[0] += std::rotr(t, 26);
            t = (s[7] & (0x1Fu << 5)) | (s[6] & 0x1Fu);
            s[1] += t;
            t = (s[7] & (0x3Fu << 10)) | (s[6] & (0x1Fu << 5));
            s[2] += t >> 5;
            t = (s[7] & (0x1Fu << 16)) | (s[6] & (0x3Fu << 10));
            s[3] += t >> 10;
            t = (s[7] & (0x1Fu << 21)) | (s[6] & (0x1Fu << 16));
            s[4] += t >> 16;
            t = (s[7] & (0x3Fu << 26)) | (s[6] & (0x1Fu << 21));
            s[5] += t >> 21;
            break;
        case 224:
            s[0] += (s[7] >> 27) & 0x1F;
            s[1] += (s[7] >> 22) & 0x1F;
            s[2] += (s[7] >> 18) & 0x0F;
            s[3] += (s[7] >> 13) & 0x1F;
            s[4] += (s[7] >> 9) & 0x0F;
            s[5] += (s[7] >> 4) & 0x1F;
            s[6] += s[7] & 0x0F;
            break;
        default: break;
    }
}

std::vector<uint8_t> Haval::final() {
    // Version 1 trailer: digest length and pass count, then the 64-bit little-endian bit count.
    uint8_t trailer[10];
    trailer[0] = static_cast<uint8_t>(((bits_ & 3) << 6) | (passes_ << 3) | 1);
    trailer[1] = static_cast<uint8_t>(bits_ >> 2);
    store_le64(trailer + 2, total_ * 8);
    // HAVAL pads with 0x01 (not MD's 0x80).
    finish_with_trailer(0x01, trailer, sizeof trailer);
    fold();
    std::vector<uint8_t> out(static_cast<size_t>(bits_ / 8));
    store_words<std::endian::little>(out.data(), state_, out.size() / 4);
    return out;
}

}  // namespace qln
