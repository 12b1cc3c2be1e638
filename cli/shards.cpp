/*
 * Assigns files to machines from their paths alone. parse_shard yields a checked Shard, whose
 * count goes into shard_of; in_shard then compares the number that comes back with the Shard's
 * index. Nothing is stored between calls.
 */
#include "cli/shards.h"

#include "core/algorithms/xxhash.h"
#include "platform/platform.h"
#include "platform/system_text.h"

namespace qln {

std::optional<Shard> parse_shard(std::u16string_view text) {
    const size_t slash = text.find(u'/');
    if (slash == std::u16string_view::npos) return std::nullopt;
    auto number = [](std::u16string_view digits) -> std::optional<uint64_t> {
        // Eighteen digits stay below 10^18, so value cannot overflow 64 bits; leading zeros count
        // towards the limit.
        if (digits.empty() || digits.size() > 18) return std::nullopt;
        uint64_t value = 0;
        for (char16_t c : digits) {
            if (c < u'0' || c > u'9') return std::nullopt;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const std::optional<uint64_t> index = number(text.substr(0, slash));
    // A second slash lands in these digits and fails: "1/2/3" gives nothing.
    const std::optional<uint64_t> count = number(text.substr(slash + 1));
    // Also rules out a zero count, since 1 <= index <= count.
    if (!index || !count || *index < 1 || *index > *count) return std::nullopt;
    return Shard{*index, *count};
}

uint64_t shard_of(std::u16string_view path, uint64_t count) {
    if (count <= 1) return 1;
    std::u16string written(path);
    // The same tree named on Windows and on POSIX belongs to the same shards.
    if (backslash_separates())
        for (char16_t& c : written)
            if (c == u'\\') c = u'/';
    const std::string bytes = encode_native_name(written);
    Xxh64 hasher;
    hasher.update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    uint64_t value = 0;
    for (uint8_t b : hasher.final()) value = value << 8 | b;  // the digest is big-endian
    return value % count + 1;
}

}  // namespace qln
