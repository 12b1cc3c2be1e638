// Table-driven CRCs: one class template over a parameter record per model.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/algorithms/bytes.h"
#include "core/algorithms/kernels.h"
#include "core/hasher.h"

namespace qln {

// Model parameters. The polynomial is always given in normal (MSB-first) form; reflected models
// derive the bit-reversed form from it.
struct Crc32PhpModel {  // CRC-32/BZIP2 with its result bytes reversed, as PHP's hash('crc32')
    using Word = uint32_t;
    static constexpr int width = 32;
    static constexpr Word poly = 0x04C11DB7u;
    static constexpr bool reflected = false;
    static constexpr Word init = 0xFFFFFFFFu;
    static constexpr Word xor_out = 0xFFFFFFFFu;
    static constexpr bool little_endian_digest = true;
};

struct Crc32bModel {  // CRC-32/ISO-HDLC (zip, PNG, Ethernet)
    using Word = uint32_t;
    static constexpr int width = 32;
    static constexpr Word poly = 0x04C11DB7u;
    static constexpr bool reflected = true;
    static constexpr Word init = 0xFFFFFFFFu;
    static constexpr Word xor_out = 0xFFFFFFFFu;
    static constexpr bool little_endian_digest = false;
};

struct Crc32cModel {  // CRC-32C (Castagnoli, iSCSI)
    using Word = uint32_t;
    static constexpr int width = 32;
    static constexpr Word poly = 0x1EDC6F41u;
    static constexpr bool reflected = true;
    static constexpr Word init = 0xFFFFFFFFu;
    static constexpr Word xor_out = 0xFFFFFFFFu;
    static constexpr bool little_endian_digest = false;
};

struct Crc16ArcModel {  // CRC-16/ARC
    using Word = uint16_t;
    static constexpr int width = 16;
    static constexpr Word poly = 0x8005u;
    static constexpr bool reflected = true;
    static constexpr Word init = 0x0000u;
    static constexpr Word xor_out = 0x0000u;
    static constexpr bool little_endian_digest = false;
};

struct Crc16CcittModel {  // CRC-16/CCITT-FALSE (IBM-3740)
    using Word = uint16_t;
    static constexpr int width = 16;
    static constexpr Word poly = 0x1021u;
    static constexpr bool reflected = false;
    static constexpr Word init = 0xFFFFu;
    static constexpr Word xor_out = 0x0000u;
    static constexpr bool little_endian_digest = false;
};

struct Crc64EcmaModel {  // CRC-64/ECMA-182
    using Word = uint64_t;
    static constexpr int width = 64;
    static constexpr Word poly = 0x42F0E1EBA9EA3693ull;
    static constexpr bool reflected = false;
    static constexpr Word init = 0;
    static constexpr Word xor_out = 0;
    static constexpr bool little_endian_digest = false;
};

struct Crc64XzModel {  // CRC-64/XZ
    using Word = uint64_t;
    static constexpr int width = 64;
    static constexpr Word poly = 0x42F0E1EBA9EA3693ull;
    static constexpr bool reflected = true;
    static constexpr Word init = ~0ull;
    static constexpr Word xor_out = ~0ull;
    static constexpr bool little_endian_digest = false;
};

namespace crc_detail {

template <typename Word>
constexpr Word reverse_bits(Word v, int width) {
    Word r = 0;
    for (int i = 0; i < width; ++i) {
        r = static_cast<Word>((r << 1) | (v & 1));
        v = static_cast<Word>(v >> 1);
    }
    return r;
}

template <typename Model>
constexpr typename Model::Word reflected_poly = reverse_bits<typename Model::Word>(Model::poly, Model::width);

static_assert(reflected_poly<Crc32bModel> == 0xEDB88320u);
static_assert(reflected_poly<Crc32cModel> == 0x82F63B78u);
static_assert(reflected_poly<Crc16ArcModel> == 0xA001u);
static_assert(reflected_poly<Crc64XzModel> == 0xC96C5795D7870F42ull);

// Slicing by eight for the 32- and 64-bit models; the 16-bit models run byte by byte.
template <typename Model>
constexpr size_t table_count = Model::width >= 32 ? 8 : 1;

template <typename Model>
using Tables = std::array<std::array<typename Model::Word, 256>, table_count<Model>>;

template <typename Model>
Tables<Model> build_tables() {
    using Word = typename Model::Word;
    constexpr int top_shift = Model::width - 8;
    constexpr Word top_bit = Word(Word(1) << (Model::width - 1));
    Tables<Model> t{};
    for (unsigned i = 0; i < 256; ++i) {
        Word r;
        if constexpr (Model::reflected) {
            r = Word(i);
            for (int k = 0; k < 8; ++k) r = Word((r & 1) ? Word(r >> 1) ^ reflected_poly<Model> : Word(r >> 1));
        } else {
            r = Word(Word(i) << top_shift);
            for (int k = 0; k < 8; ++k) r = Word((r & top_bit) ? Word(r << 1) ^ Model::poly : Word(r << 1));
        }
        t[0][i] = r;
    }
    for (size_t k = 1; k < table_count<Model>; ++k) {
        for (unsigned i = 0; i < 256; ++i) {
            Word prev = t[k - 1][i];
            if constexpr (Model::reflected)
                t[k][i] = Word(Word(prev >> 8) ^ t[0][prev & 0xFF]);
            else
                t[k][i] = Word(Word(prev << 8) ^ t[0][prev >> top_shift]);
        }
    }
    return t;
}

// x^n modulo the model's polynomial, as a width-bit value with the coefficient of x^j in bit j.
template <typename Model>
constexpr uint64_t x_power_mod(unsigned n) {
    constexpr uint64_t top = uint64_t(1) << (Model::width - 1);
    constexpr uint64_t mask = Model::width == 64 ? ~uint64_t(0) : (uint64_t(1) << Model::width) - 1;
    uint64_t r = 1;
    for (unsigned i = 0; i < n; ++i) r = ((r << 1) & mask) ^ ((r & top) ? uint64_t(Model::poly) : 0);
    return r;
}

// The multipliers that fold a 128-bit accumulator across `distance` bits (see crc_x86.cpp). A
// reflected model keeps the high-order half in the low lane and gains a factor x in every
// carry-less product, so its exponents are one lower and its constants bit-reversed.
template <typename Model>
constexpr void fold_pair(uint64_t (&pair)[2], unsigned distance) {
    if constexpr (Model::reflected) {
        pair[0] = reverse_bits<uint64_t>(x_power_mod<Model>(distance + 63), 64);
        pair[1] = reverse_bits<uint64_t>(x_power_mod<Model>(distance - 1), 64);
    } else {
        pair[0] = x_power_mod<Model>(distance);
        pair[1] = x_power_mod<Model>(distance + 64);
    }
}

template <typename Model>
constexpr accel::CrcFoldKeys make_fold_keys() {
    accel::CrcFoldKeys k{};
    fold_pair<Model>(k.k128, 128);
    fold_pair<Model>(k.k256, 256);
    fold_pair<Model>(k.k384, 384);
    fold_pair<Model>(k.k512, 512);
    return k;
}

template <typename Model>
inline constexpr accel::CrcFoldKeys fold_keys = make_fold_keys<Model>();

// Below this many bytes an update is not worth the folding set-up.
inline constexpr uint64_t kFoldThreshold = 256;

}  // namespace crc_detail

// The lookup tables of a model, built on the first request in the process under the run time's
// thread-safe initialisation of a function-local static; hashers on any thread then share them.
template <typename Model>
const crc_detail::Tables<Model>& crc_tables() {
    static const crc_detail::Tables<Model> tables = crc_detail::build_tables<Model>();
    return tables;
}

template <typename Model>
class CrcHasher : public Hasher {
public:
    using Word = typename Model::Word;

    CrcHasher() : tables_(&crc_tables<Model>()) {}

    void update(const uint8_t* data, uint64_t length) override {
        const auto& t = *tables_;
        Word r = reg_;
        if (const auto fold = length >= crc_detail::kFoldThreshold ? kernels().crc_fold : nullptr) {
            // Fold all whole 16-byte blocks; the block that stands for them and the tail then
            // take the byte-wise path below, from a zero register.
            uint8_t folded[16];
            const uint64_t blocks = length / 16;
            fold(crc_detail::fold_keys<Model>, Model::reflected, Model::width, r, data, static_cast<size_t>(blocks),
                 folded);
            data += blocks * 16;
            length -= blocks * 16;
            reg_ = 0;
            update(folded, 16);
            r = reg_;
        } else if constexpr (std::is_same_v<Model, Crc32cModel>) {
            if (const auto hardware = kernels().crc32c) {
                reg_ = hardware(r, data, static_cast<size_t>(length));
                return;
            }
        }
        if constexpr (Model::width == 32) {
            for (; length >= 8; data += 8, length -= 8) {
                if constexpr (Model::reflected) {
                    uint32_t x = r ^ load_le32(data);
                    r = t[7][x & 0xFF] ^ t[6][(x >> 8) & 0xFF] ^ t[5][(x >> 16) & 0xFF] ^ t[4][x >> 24] ^
                        t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
                } else {
                    uint32_t x = r ^ load_be32(data);
                    r = t[7][x >> 24] ^ t[6][(x >> 16) & 0xFF] ^ t[5][(x >> 8) & 0xFF] ^ t[4][x & 0xFF] ^
                        t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
                }
            }
        } else if constexpr (Model::width == 64) {
            for (; length >= 8; data += 8, length -= 8) {
                if constexpr (Model::reflected) {
                    uint64_t x = r ^ load_le64(data);
                    r = t[7][x & 0xFF] ^ t[6][(x >> 8) & 0xFF] ^ t[5][(x >> 16) & 0xFF] ^ t[4][(x >> 24) & 0xFF] ^
                        t[3][(x >> 32) & 0xFF] ^ t[2][(x >> 40) & 0xFF] ^ t[1][(x >> 48) & 0xFF] ^ t[0][x >> 56];
                } else {
                    uint64_t x = r ^ load_be64(data);
                    r = t[7][x >> 56] ^ t[6][(x >> 48) & 0xFF] ^ t[5][(x >> 40) & 0xFF] ^ t[4][(x >> 32) & 0xFF] ^
                        t[3][(x >> 24) & 0xFF] ^ t[2][(x >> 16) & 0xFF] ^ t[1][(x >> 8) & 0xFF] ^ t[0][x & 0xFF];
                }
            }
        }
        for (; length != 0; ++data, --length) {
            if constexpr (Model::reflected)
                r = Word(Word(r >> 8) ^ t[0][(r ^ *data) & 0xFF]);
            else
                r = Word(Word(r << 8) ^ t[0][((r >> (Model::width - 8)) ^ *data) & 0xFF]);
        }
        reg_ = r;
    }

    // Leaves the register as it was.
    std::vector<uint8_t> final() override {
        constexpr int n = Model::width / 8;
        const Word value = Word(reg_ ^ Model::xor_out);
        std::vector<uint8_t> out(n);
        for (int i = 0; i < n; ++i) {
            int shift = Model::little_endian_digest ? 8 * i : 8 * (n - 1 - i);
            out[i] = static_cast<uint8_t>(value >> shift);
        }
        return out;
    }

    size_t digest_size() const override { return Model::width / 8; }
    size_t block_size() const override { return 1; }

private:
    const crc_detail::Tables<Model>* tables_;
    Word reg_ = Model::init;
};

}  // namespace qln
