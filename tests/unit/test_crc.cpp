// Every CRC row of the catalogue against its model's check values and a bit-by-bit register run
// from the model's parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <latch>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/algorithms/crc.h"
#include "test_helpers.h"

namespace qln {
namespace {

using test::digest_hex;

// The parameters of a CRC model in the usual catalogue form, and how its digest bytes are ordered.
struct Model {
    const char* id;
    int width;
    uint64_t poly;  // normal form
    bool reflected;
    uint64_t init;
    uint64_t xor_out;
    bool little_endian_digest;
    const char* check;  // digest of "123456789"
    const char* empty;  // digest of no bytes
};

// One model per CRC row of the catalogue. Check values from the CRC catalogue of Greg Cook (reveng);
// crc32 is PHP's hash('crc32'), the bzip2 CRC with its bytes reversed.
const Model kModels[] = {
    {"crc32", 32, 0x04C11DB7, false, 0xFFFFFFFF, 0xFFFFFFFF, true, "181989fc", "00000000"},
    {"crc32b", 32, 0x04C11DB7, true, 0xFFFFFFFF, 0xFFFFFFFF, false, "cbf43926", "00000000"},
    {"crc32c", 32, 0x1EDC6F41, true, 0xFFFFFFFF, 0xFFFFFFFF, false, "e3069283", "00000000"},
    {"crc16", 16, 0x8005, true, 0, 0, false, "bb3d", "0000"},
    {"crc16-ccitt", 16, 0x1021, false, 0xFFFF, 0, false, "29b1", "ffff"},
    {"crc64", 64, 0x42F0E1EBA9EA3693ull, false, 0, 0, false, "6c40df5f0b497347", "0000000000000000"},
    {"crc64-xz", 64, 0x42F0E1EBA9EA3693ull, true, ~0ull, ~0ull, false, "995dc9bbdf1939fa", "0000000000000000"},
};

// The model of each CRC row of the catalogue, in catalogue order. A CRC row with no model here fails
// the calling test, so no row of the group goes unchecked.
std::vector<Model> catalogue_models() {
    std::vector<Model> models;
    for (const AlgorithmInfo& row : algorithm_catalogue()) {
        if (std::string_view(row.group) != "CRC") continue;
        const Model* m = std::find_if(std::begin(kModels), std::end(kModels),
                                      [&row](const Model& k) { return std::string_view(k.id) == row.id; });
        if (m == std::end(kModels)) {
            ADD_FAILURE() << "the CRC row " << row.id << " has no model";
            continue;
        }
        models.push_back(*m);
    }
    return models;
}

uint64_t reflect(uint64_t v, int bits) {
    uint64_t r = 0;
    for (int i = 0; i < bits; ++i, v >>= 1) r = (r << 1) | (v & 1);
    return r;
}

// The textbook register: MSB first, one polynomial step per bit, reflection applied to the input
// bytes and the result. Deliberately unlike the table-driven code under test.
std::vector<uint8_t> reference_crc(const Model& m, const std::vector<uint8_t>& data) {
    const uint64_t mask = m.width == 64 ? ~0ull : (1ull << m.width) - 1;
    const uint64_t top = 1ull << (m.width - 1);
    uint64_t reg = m.init;
    for (uint8_t byte : data) {
        uint64_t in = m.reflected ? reflect(byte, 8) : byte;
        reg ^= in << (m.width - 8);
        for (int bit = 0; bit < 8; ++bit) reg = ((reg & top) ? (reg << 1) ^ m.poly : reg << 1) & mask;
    }
    if (m.reflected) reg = reflect(reg, m.width);
    reg ^= m.xor_out;
    const int n = m.width / 8;
    std::vector<uint8_t> out(n);
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(reg >> (m.little_endian_digest ? 8 * i : 8 * (n - 1 - i)));
    return out;
}

std::vector<uint8_t> crc_of(const char* id, const uint8_t* data, size_t length) {
    HasherPtr h = find_algorithm(id)->factory();
    h->update(data, length);
    return h->final();
}

// Each model belongs to a CRC row, of its width; the rows give the check values.
TEST(CrcFamily, CheckValuesAndEmptyInput) {
    const std::vector<Model> models = catalogue_models();
    EXPECT_EQ(models.size(), std::size(kModels)) << "a model without its CRC row";
    for (const Model& m : models) {
        EXPECT_EQ(find_algorithm(m.id)->digest_size * 8, size_t(m.width)) << m.id;
        EXPECT_EQ(digest_hex(m.id, "123456789"), m.check) << m.id;
        EXPECT_EQ(digest_hex(m.id, ""), m.empty) << m.id;
        EXPECT_EQ(to_hex(reference_crc(m, test::bytes_of("123456789")), false), m.check) << m.id << " reference";
    }
}

TEST(CrcFamily, MatchesTheBitwiseModelAtEveryLength) {
    // Lengths around the eight-byte stride (7, 8, 9, 16, ...) and a long run of random bytes.
    const std::vector<uint8_t> data = test::pseudo_random_bytes(1031, 3);
    for (const Model& m : catalogue_models()) {
        for (size_t n = 0; n <= 40; ++n) {
            std::vector<uint8_t> part(data.begin(), data.begin() + n);
            EXPECT_EQ(crc_of(m.id, part.data(), n), reference_crc(m, part)) << m.id << " length " << n;
        }
        EXPECT_EQ(crc_of(m.id, data.data(), data.size()), reference_crc(m, data)) << m.id << " length 1031";
    }
}

TEST(CrcFamily, SplitAtEveryOffset) {
    const std::vector<uint8_t> data = test::pseudo_random_bytes(40, 9);
    for (const Model& m : catalogue_models()) {
        const std::vector<uint8_t> expected = reference_crc(m, data);
        for (size_t cut = 0; cut <= data.size(); ++cut) {
            HasherPtr h = find_algorithm(m.id)->factory();
            h->update(data.data(), cut);
            h->update(data.data() + cut, data.size() - cut);
            EXPECT_EQ(h->final(), expected) << m.id << " cut at " << cut;
        }
        HasherPtr h = find_algorithm(m.id)->factory();
        for (size_t i = 0; i < data.size(); ++i) h->update(data.data() + i, 1);
        EXPECT_EQ(h->final(), expected) << m.id << " byte by byte";
    }
}

// A model that no catalogue row uses, so its tables are certainly built for the first time inside
// the concurrency test: CRC-32/MPEG-2 (normal, no final XOR), check value 0376e6e7.
struct Crc32Mpeg2Model {
    using Word = uint32_t;
    static constexpr int width = 32;
    static constexpr Word poly = 0x04C11DB7u;
    static constexpr bool reflected = false;
    static constexpr Word init = 0xFFFFFFFFu;
    static constexpr Word xor_out = 0;
    static constexpr bool little_endian_digest = false;
};

TEST(CrcFamily, ConcurrentFirstUseBuildsOneTable) {
    constexpr int kThreads = 8;
    const std::vector<uint8_t> data = test::pseudo_random_bytes(4099, 17);
    const Model mpeg2 = {"", 32, 0x04C11DB7, false, 0xFFFFFFFF, 0, false, "0376e6e7", ""};
    const std::vector<Model> models = catalogue_models();
    std::vector<const void*> tables(kThreads);
    std::vector<std::vector<std::vector<uint8_t>>> results(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            CrcHasher<Crc32Mpeg2Model> h;
            h.update(data.data(), data.size());
            results[t].push_back(h.final());
            tables[t] = &crc_tables<Crc32Mpeg2Model>();
            for (const Model& m : models) results[t].push_back(crc_of(m.id, data.data(), data.size()));
        });
    }
    for (std::thread& th : threads) th.join();

    std::vector<std::vector<uint8_t>> expected = {reference_crc(mpeg2, data)};
    for (const Model& m : models) expected.push_back(reference_crc(m, data));
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(tables[t], tables[0]) << "thread " << t;
        EXPECT_EQ(results[t], expected) << "thread " << t;
    }

    CrcHasher<Crc32Mpeg2Model> check;
    check.update(reinterpret_cast<const uint8_t*>("123456789"), 9);
    EXPECT_EQ(to_hex(check.final(), false), mpeg2.check);
}

}  // namespace
}  // namespace qln
