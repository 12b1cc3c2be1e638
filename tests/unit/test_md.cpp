// The eD2k chunk rule (the MD4 and MD5 vectors are in test_published_vectors.cpp).
#include <gtest/gtest.h>

#include "core/algorithms/md.h"
#include "test_helpers.h"

namespace qln {
namespace {

std::vector<uint8_t> md4_of(const std::vector<uint8_t>& data) {
    Md4 h;
    h.update(data.data(), data.size());
    return h.final();
}

std::vector<uint8_t> ed2k_of(const std::vector<uint8_t>& data, size_t piece) {
    Ed2k h;
    for (size_t at = 0; at < data.size(); at += piece) h.update(data.data() + at, std::min(piece, data.size() - at));
    return h.final();
}

TEST(MdFamily, Ed2kChunkBoundaries) {
    const size_t chunk = Ed2k::chunk_size;
    std::vector<uint8_t> data = test::pseudo_random_bytes(chunk + 1, 7);
    const std::vector<uint8_t> empty_md4 = md4_of({});

    std::vector<uint8_t> below(data.begin(), data.begin() + chunk - 1);
    EXPECT_EQ(ed2k_of(below, below.size()), md4_of(below));

    std::vector<uint8_t> exact(data.begin(), data.begin() + chunk);
    std::vector<uint8_t> outer = md4_of(exact);
    outer.insert(outer.end(), empty_md4.begin(), empty_md4.end());
    EXPECT_EQ(ed2k_of(exact, exact.size()), md4_of(outer));
    EXPECT_EQ(ed2k_of(exact, 1000003), md4_of(outer)) << "boundary inside an update";

    std::vector<uint8_t> over = md4_of(exact);
    std::vector<uint8_t> last_byte = md4_of({data.back()});
    over.insert(over.end(), last_byte.begin(), last_byte.end());
    EXPECT_EQ(ed2k_of(data, data.size()), md4_of(over));
    EXPECT_EQ(ed2k_of(data, chunk), md4_of(over)) << "boundary between updates";
}

}  // namespace
}  // namespace qln
