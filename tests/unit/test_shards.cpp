// --shard: which shard a path belongs to, the same everywhere.
#include <gtest/gtest.h>

#include <map>

#include "cli/shards.h"
#include "platform/platform.h"
#include "platform/system_text.h"

namespace qln {
namespace {

// XXH64 of the path's bytes as `printf %s PATH | xxhsum -H64` prints it, modulo N, plus 1.
TEST(Shards, XxHash64OfThePathModuloTheCount) {
    struct Case {
        const char16_t* path;
        uint64_t xxh64;
    } cases[] = {
        {u"tree/a.txt", 0x41f1d0e7ac15d488ull},
        {u"photos/2024/IMG_0001.JPG", 0xa57d3363c5664063ull},
        {u"", 0xef46db3751d8e999ull},
        {u"\u00e9/\u00fc.bin", 0xc0de3a284cbdd113ull},  // UTF-8 bytes
    };
    for (const Case& c : cases)
        for (uint64_t count : {2ull, 3ull, 4ull, 7ull, 1000ull, 0xFFFFFFFFFFull})
            EXPECT_EQ(shard_of(c.path, count), c.xxh64 % count + 1) << utf16_to_utf8(c.path) << " " << count;
    EXPECT_EQ(shard_of(u"tree/a.txt", 1), 1u);
    // Windows writes a tree's folders with "\" or "/"; both give the shard of the "/" path.
    EXPECT_EQ(shard_of(u"tree\\a.txt", 1000) == shard_of(u"tree/a.txt", 1000), backslash_separates());
}

TEST(Shards, EveryPathInExactlyOneShardAndTheShardsShareTheWork) {
    const Shard whole;
    EXPECT_TRUE(whole.whole_run());
    std::map<uint64_t, int> sizes;
    for (int i = 0; i < 4000; ++i) {
        const std::u16string path = utf8_to_utf16("tree/" + std::to_string(i) + ".bin");
        int owners = 0;
        for (uint64_t k = 1; k <= 4; ++k) owners += in_shard(path, Shard{k, 4}) ? 1 : 0;
        EXPECT_EQ(owners, 1);
        ++sizes[shard_of(path, 4)];
        EXPECT_TRUE(in_shard(path, whole));
    }
    ASSERT_EQ(sizes.size(), 4u);
    for (const auto& [shard, size] : sizes) EXPECT_GT(size, 800) << shard;  // of 1000 each, near enough
}

TEST(Shards, ParsedFromKOverN) {
    EXPECT_EQ(parse_shard(u"1/4")->index, 1u);
    EXPECT_EQ(parse_shard(u"4/4")->count, 4u);
    EXPECT_EQ(parse_shard(u"12/100")->index, 12u);
    for (const char16_t* bad :
         {u"0/4", u"5/4", u"1/0", u"/4", u"1/", u"1", u"a/b", u"1/4/2", u" 1/4", u"-1/4", u"1/99999999999999999999"})
        EXPECT_FALSE(parse_shard(bad).has_value()) << utf16_to_utf8(bad);
}

}  // namespace
}  // namespace qln
