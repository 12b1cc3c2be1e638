// Byte-order loads and stores, and the compile-time unrolling, that every algorithm family shares.
// Rotations are std::rotl and std::rotr from <bit>, which this header includes.
//
// Files built with instruction-set flags of their own (accel.h) take only `unroll` from here: its
// instantiations are over lambdas local to that file, so none is shared with code built without
// the flags. They keep any other helper in an unnamed namespace of their own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace qln {

// `value` with its bytes in reverse order; for unsigned integers of 1, 2, 4 or 8 bytes.
template <typename Word>
constexpr Word byteswap(Word value) {
    static_assert(std::is_unsigned_v<Word>, "byteswap is for unsigned words");
#if defined(__cpp_lib_byteswap)
    return std::byteswap(value);
#elif defined(__GNUC__)
    if constexpr (sizeof(Word) == 1)
        return value;
    else if constexpr (sizeof(Word) == 2)
        return __builtin_bswap16(value);
    else if constexpr (sizeof(Word) == 4)
        return __builtin_bswap32(value);
    else
        return __builtin_bswap64(value);
#else
    Word out = 0;
    for (size_t i = 0; i < sizeof(Word); ++i, value >>= 8) out = Word((out << 8) | (value & 0xFF));
    return out;
#endif
}

// The word whose bytes in `Order` are p[0 .. sizeof(Word) - 1]; `p` need not be aligned.
template <std::endian Order, typename Word>
inline Word load_word(const uint8_t* p) {
    Word value;
    std::memcpy(&value, p, sizeof value);
    if constexpr (Order != std::endian::native) value = byteswap(value);
    return value;
}

// Writes `value` to p[0 .. sizeof(Word) - 1] in `Order`; `p` need not be aligned.
template <std::endian Order, typename Word>
inline void store_word(uint8_t* p, Word value) {
    if constexpr (Order != std::endian::native) value = byteswap(value);
    std::memcpy(p, &value, sizeof value);
}

// Writes `count` words one after another, each in `Order`: the usual way a digest leaves its state.
template <std::endian Order, typename Word>
inline void store_words(uint8_t* out, const Word* words, size_t count) {
    for (size_t i = 0; i < count; ++i) store_word<Order>(out + sizeof(Word) * i, words[i]);
}

inline uint32_t load_le32(const uint8_t* p) { return load_word<std::endian::little, uint32_t>(p); }
inline uint64_t load_le64(const uint8_t* p) { return load_word<std::endian::little, uint64_t>(p); }
inline uint32_t load_be32(const uint8_t* p) { return load_word<std::endian::big, uint32_t>(p); }
inline uint64_t load_be64(const uint8_t* p) { return load_word<std::endian::big, uint64_t>(p); }
inline void store_le32(uint8_t* p, uint32_t v) { store_word<std::endian::little>(p, v); }
inline void store_le64(uint8_t* p, uint64_t v) { store_word<std::endian::little>(p, v); }
inline void store_be32(uint8_t* p, uint32_t v) { store_word<std::endian::big>(p, v); }
inline void store_be64(uint8_t* p, uint64_t v) { store_word<std::endian::big>(p, v); }

template <typename F, size_t... I>
inline void unroll_impl(F&& f, std::index_sequence<I...>) {
    (f(std::integral_constant<int, int(I)>{}), ...);
}

// Calls f(std::integral_constant<int, 0>{}) ... f(std::integral_constant<int, N - 1>{}) in order, so
// each step's word index, rotation amount and constant are compile-time constants and the steps
// are spelled out without a loop.
template <int N, typename F>
inline void unroll(F&& f) {
    unroll_impl(f, std::make_index_sequence<N>{});
}

}  // namespace qln
