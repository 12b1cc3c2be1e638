// The one model of an expected hash, wherever it comes from: a line of a list being checked, a
// checksum file beside a file, a row of the viewer's list check.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "services/list_names.h"

namespace qln {

// A digest some list expects, and the algorithm that judges it.
struct ExpectedHash {
    // Fixed by the line's tag or hash prefix, the list's name or the user's one algorithm; null
    // when only the digest's length suggests one (then each of candidates() may judge it).
    const AlgorithmInfo* algorithm = nullptr;
    std::vector<uint8_t> expected;  // the digest's bytes

    // The algorithms that may judge it, in the order tried: the fixed one, else those its length
    // allows (guessed_algorithms).
    std::span<const AlgorithmInfo* const> candidates() const {
        return algorithm != nullptr ? std::span<const AlgorithmInfo* const>(&algorithm, 1)
                                    : guessed_algorithms(expected.size());
    }
    bool guessed() const { return algorithm == nullptr; }
    // The expected digest as lower-case hexadecimal.
    std::string hex() const { return to_hex(expected, false); }
};

}  // namespace qln
