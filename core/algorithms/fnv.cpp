#include "core/algorithms/fnv.h"

#include <memory>

#include "core/algorithms/factories.h"

namespace qln {

HasherPtr make_fnv1_32() { return std::make_unique<Fnv<uint32_t, 0>>(); }
HasherPtr make_fnv1a_32() { return std::make_unique<Fnv<uint32_t, 1>>(); }
HasherPtr make_fnv1_64() { return std::make_unique<Fnv<uint64_t, 0>>(); }
HasherPtr make_fnv1a_64() { return std::make_unique<Fnv<uint64_t, 1>>(); }

}  // namespace qln
