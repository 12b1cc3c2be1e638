#include "core/running_state.h"

#include <algorithm>
#include <iterator>
#include <typeinfo>

#include "core/algorithms/haval.h"
#include "core/algorithms/keccak.h"
#include "core/algorithms/tiger.h"

namespace qln {

// The one place that looks inside the three families; each declares it a friend.
struct RunningStateAccess {
    static bool same(const Tiger& a, const Tiger& b) { return a.extra_passes_ == b.extra_passes_; }
    static bool same(const Haval& a, const Haval& b) { return a.passes_ == b.passes_; }
    static bool same(const Keccak& a, const Keccak& b) { return a.rate_ == b.rate_; }

    // The buffered block, its fill and the message length travel with the engine base; the
    // chaining words are the family's own.
    static void copy(const Tiger& from, Tiger& to) {
        static_cast<BlockBase<Tiger, 64>&>(to) = from;
        to.a_ = from.a_;
        to.b_ = from.b_;
        to.c_ = from.c_;
    }
    static void copy(const Haval& from, Haval& to) {
        static_cast<BlockBase<Haval, 128>&>(to) = from;
        std::copy(std::begin(from.state_), std::end(from.state_), std::begin(to.state_));
    }
    static void copy(const Keccak& from, Keccak& to) {
        std::copy(std::begin(from.state_), std::end(from.state_), std::begin(to.state_));
        std::copy(std::begin(from.buffer_), std::end(from.buffer_), std::begin(to.buffer_));
        to.fill_ = from.fill_;
    }
};

namespace {

template <typename T>
bool same_as(const Hasher& a, const Hasher& b) {
    const T* x = dynamic_cast<const T*>(&a);
    const T* y = dynamic_cast<const T*>(&b);
    return x != nullptr && y != nullptr && RunningStateAccess::same(*x, *y);
}

template <typename T>
bool copy_as(const Hasher& from, Hasher& to) {
    const T* x = dynamic_cast<const T*>(&from);
    T* y = dynamic_cast<T*>(&to);
    if (x == nullptr || y == nullptr) return false;
    RunningStateAccess::copy(*x, *y);
    return true;
}

}  // namespace

bool same_running_state(const Hasher& a, const Hasher& b) {
    // A run asks this for every pair of its jobs, so unrelated classes are turned away first.
    if (typeid(a) != typeid(b)) return false;
    return same_as<Tiger>(a, b) || same_as<Haval>(a, b) || same_as<Keccak>(a, b);
}

void copy_running_state(const Hasher& from, Hasher& to) {
    if (!copy_as<Tiger>(from, to) && !copy_as<Haval>(from, to)) copy_as<Keccak>(from, to);
}

}  // namespace qln
