#include "core/running_state.h"

#include <algorithm>
#include <iterator>

#include "core/algorithms/haval.h"
#include "core/algorithms/keccak.h"
#include "core/algorithms/tiger.h"

namespace qln {

// The one place that looks inside the three families; each declares it a friend.
struct RunningStateAccess {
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

template <class Family>
void take_running_state(const Hasher& from, Hasher& to) {
    RunningStateAccess::copy(static_cast<const Family&>(from), static_cast<Family&>(to));
}
template void take_running_state<Tiger>(const Hasher&, Hasher&);
template void take_running_state<Haval>(const Hasher&, Hasher&);
template void take_running_state<Keccak>(const Hasher&, Hasher&);

bool same_running_state(const AlgorithmInfo& a, const AlgorithmInfo& b) {
    const SharedRunningState &x = a.run.shares_state, &y = b.run.shares_state;
    return x.take != nullptr && x.take == y.take && x.key == y.key;
}

void copy_running_state(const AlgorithmInfo& row, const Hasher& from, Hasher& to) {
    row.run.shares_state.take(from, to);
}

}  // namespace qln
