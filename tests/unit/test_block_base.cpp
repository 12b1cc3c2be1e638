// The block engine on its own: whole blocks straight from the caller, runs of blocks in one call,
// and every ending the families use against the padded message built the plain way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/block_base.h"
#include "test_helpers.h"

namespace qln {
namespace {

// A family that records what the engine hands it.
template <size_t N, BlockRules Rules = BlockRules{}>
class Recorder : public BlockBase<Recorder<N, Rules>, N, Rules> {
public:
    struct Call {
        const uint8_t* data;
        size_t count;
    };

    void compress_blocks(const uint8_t* data, size_t count) {
        calls.push_back({data, count});
        stream.insert(stream.end(), data, data + this->block_length() * count);
    }
    // The block length, with Rules.length_from_family.
    size_t block_size() const { return chosen_length; }
    // What the engine has buffered and not compressed.
    std::vector<uint8_t> held() const { return {this->buffer_, this->buffer_ + this->fill_}; }

    template <int Pad, size_t LengthBytes, std::endian Order>
    void md_finish() {
        this->template finish<Pad, LengthBytes, Order>();
    }
    void trailer_finish(int pad, const std::vector<uint8_t>& trailer) {
        this->finish_with_trailer(pad, trailer.data(), trailer.size());
    }
    void zero_padded() { this->compress_zero_padded(); }
    // Makes the engine count `total` message bytes, as after a very long input.
    void pretend_total(uint64_t total) { this->total_ = total; }

    size_t chosen_length = N;
    std::vector<Call> calls;
    std::vector<uint8_t> stream;  // every compressed byte, in order
};

bool inside(const uint8_t* p, const std::vector<uint8_t>& v) { return p >= v.data() && p < v.data() + v.size(); }

TEST(BlockBase, WholeBlocksComeStraightFromTheInputInOneRun) {
    const std::vector<uint8_t> data = test::pseudo_random_bytes(10 * 64 + 5, 1);
    Recorder<64> r;
    r.absorb(data.data(), 10);
    EXPECT_TRUE(r.calls.empty()) << "a partial block is only buffered";
    r.absorb(data.data() + 10, 0);
    EXPECT_TRUE(r.calls.empty());
    r.absorb(data.data() + 10, data.size() - 10);
    // The buffered bytes are topped up to one block; the next nine come from the input in one call.
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_FALSE(inside(r.calls[0].data, data));
    EXPECT_EQ(r.calls[0].count, 1u);
    EXPECT_EQ(r.calls[1].data, data.data() + 64);
    EXPECT_EQ(r.calls[1].count, 9u);
    EXPECT_EQ(r.stream, std::vector<uint8_t>(data.begin(), data.begin() + 640));

    Recorder<64> bytewise;
    for (uint8_t b : data) bytewise.absorb(&b, 1);
    EXPECT_EQ(bytewise.stream, r.stream);
    EXPECT_EQ(bytewise.calls.size(), 10u);
}

// A family that flags its last block finds it buffered at the end, whole when the message ends on
// a block boundary, however the message was split; every earlier block is compressed, the whole
// ones still straight from the input. A family with a run-time block length gets blocks of it.
TEST(BlockBase, HeldLastBlockAndRunTimeLength) {
    using Holder = Recorder<64, BlockRules{.hold_last_block = true}>;
    using Chooser = Recorder<200, BlockRules{.length_from_family = true}>;
    for (size_t length : {0u, 1u, 63u, 64u, 65u, 128u, 192u, 200u}) {
        const std::vector<uint8_t> message = test::pseudo_random_bytes(length, length);
        for (size_t piece : {size_t(1), size_t(64), size_t(65), length}) {
            Holder h;
            Chooser c;
            c.chosen_length = 72;
            for (size_t at = 0; at < length; at += piece) {
                const size_t n = std::min(piece, length - at);
                h.absorb(message.data() + at, n);
                h.absorb(message.data() + at + n, 0);
                c.absorb(message.data() + at, n);
            }
            const size_t held = length == 0 ? 0 : (length - 1) % 64 + 1;
            EXPECT_EQ(h.held(), std::vector<uint8_t>(message.end() - held, message.end())) << length << "/" << piece;
            EXPECT_EQ(h.stream, std::vector<uint8_t>(message.begin(), message.end() - held)) << length << "/" << piece;
            EXPECT_EQ(c.stream, std::vector<uint8_t>(message.begin(), message.begin() + length / 72 * 72))
                << length << "/" << piece;
            EXPECT_EQ(c.held().size(), length % 72) << length << "/" << piece;
        }
    }
    Holder h;
    const std::vector<uint8_t> data = test::pseudo_random_bytes(3 * 64, 5);
    h.absorb(data.data(), data.size());
    ASSERT_EQ(h.calls.size(), 1u);
    EXPECT_EQ(h.calls[0].data, data.data());
    EXPECT_EQ(h.calls[0].count, 2u);
}

// The message as the plain definition pads it: the pad byte, zeros up to where the trailer closes a
// block, and the trailer.
std::vector<uint8_t> padded(std::vector<uint8_t> message, size_t block, int pad, const std::vector<uint8_t>& trailer) {
    if (pad != kNoPadByte) message.push_back(static_cast<uint8_t>(pad));
    while ((message.size() + trailer.size()) % block != 0) message.push_back(0);
    message.insert(message.end(), trailer.begin(), trailer.end());
    return message;
}

// The bit count of `bytes` bytes in a field of `width` bytes: a 67-bit number, truncated to the field.
std::vector<uint8_t> length_field(uint64_t bytes, size_t width, std::endian order) {
    std::vector<uint8_t> field(width, 0);
    for (size_t i = 0; i < width && i < 9; ++i) {
        const uint8_t b = i < 8 ? static_cast<uint8_t>((bytes << 3) >> (8 * i)) : static_cast<uint8_t>(bytes >> 61);
        field[order == std::endian::little ? i : width - 1 - i] = b;
    }
    return field;
}

// Messages whose last partial block leaves room for the ending, exactly fills it, or overflows it,
// after zero, one and three whole blocks.
template <size_t N, int Pad, size_t LengthBytes, std::endian Order>
void check_md_finish(const char* family) {
    const size_t room = N - LengthBytes - (Pad == kNoPadByte ? 0 : 1);
    for (size_t whole : {0u, 1u, 3u}) {
        for (size_t tail : {size_t(0), size_t(1), room - 1, room, room + 1, N - 1}) {
            if (tail >= N) continue;
            const std::vector<uint8_t> message = test::pseudo_random_bytes(whole * N + tail, tail);
            Recorder<N> r;
            r.absorb(message.data(), message.size());
            r.template md_finish<Pad, LengthBytes, Order>();
            EXPECT_EQ(r.stream, padded(message, N, Pad, length_field(message.size(), LengthBytes, Order)))
                << family << ", " << message.size() << " bytes";
        }
    }
    // The top three bits of the bit count reach the field only when it is wider than 64 bits.
    Recorder<N> r;
    r.pretend_total((uint64_t(1) << 61) + 5);
    r.template md_finish<Pad, LengthBytes, Order>();
    const std::vector<uint8_t> field = length_field((uint64_t(1) << 61) + 5, LengthBytes, Order);
    ASSERT_GE(r.stream.size(), LengthBytes);
    EXPECT_EQ(std::vector<uint8_t>(r.stream.end() - LengthBytes, r.stream.end()), field)
        << family << ", 2^61 + 5 bytes";
}

TEST(BlockBase, MerkleDamgardEndingsOfEveryFamily) {
    check_md_finish<64, 0x80, 8, std::endian::little>("MD4, MD5, RIPEMD");
    check_md_finish<64, 0x80, 8, std::endian::big>("SHA-1, SHA-256, SM3");
    check_md_finish<128, 0x80, 16, std::endian::big>("SHA-512");
    check_md_finish<64, 0x01, 8, std::endian::little>("Tiger");
    check_md_finish<64, 0x80, 32, std::endian::big>("Whirlpool");
    check_md_finish<48, kNoPadByte, 48, std::endian::big>("Snefru-128");
    check_md_finish<32, kNoPadByte, 32, std::endian::big>("Snefru-256");
}

// How many blocks the ending compresses: one when the pad byte and the trailer fit after the
// buffered bytes, two when they do not (HAVAL's 10-byte trailer after 0x01, MD's 8 bytes after 0x80).
TEST(BlockBase, EndingSpillsIntoASecondBlockOnlyWhenItMustNotFit) {
    const std::vector<uint8_t> haval_trailer = {0x01, 0x40, 1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        size_t length;
        size_t blocks;
    } haval[] = {{117, 1}, {118, 2}, {128 + 117, 1}, {128, 1}, {127, 2}};
    for (const auto& c : haval) {
        const std::vector<uint8_t> message(c.length, 'a');
        Recorder<128> r;
        r.absorb(message.data(), message.size());
        const size_t before = r.stream.size();
        r.trailer_finish(0x01, haval_trailer);
        EXPECT_EQ(r.stream.size() - before, 128 * c.blocks) << "HAVAL ending after " << c.length << " bytes";
        EXPECT_EQ(r.stream, padded(message, 128, 0x01, haval_trailer)) << c.length;
    }
    for (const auto& c : {std::pair<size_t, size_t>{55, 1}, {56, 2}, {63, 2}, {64, 1}}) {
        const std::vector<uint8_t> message(c.first, 'a');
        Recorder<64> r;
        r.absorb(message.data(), message.size());
        const size_t before = r.stream.size();
        r.md_finish<0x80, 8, std::endian::little>();
        EXPECT_EQ(r.stream.size() - before, 64 * c.second) << "MD ending after " << c.first << " bytes";
    }
}

// GOST and PHP's Salsa: zeros complete a partial block; no block at all when nothing is buffered.
TEST(BlockBase, ZeroPaddedEndingAddsNoBlockAfterAWholeOne) {
    for (size_t length : {0u, 1u, 31u, 32u, 33u, 64u}) {
        const std::vector<uint8_t> message = test::pseudo_random_bytes(length, 3);
        Recorder<32> r;
        r.absorb(message.data(), message.size());
        r.zero_padded();
        std::vector<uint8_t> expected = message;
        expected.resize((length + 31) / 32 * 32, 0);
        EXPECT_EQ(r.stream, expected) << length << " bytes";
    }
}

}  // namespace
}  // namespace qln
