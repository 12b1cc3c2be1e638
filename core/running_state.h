// Variants that differ only in their last step. Tiger at one pass count, whatever its output
// length; HAVAL at one pass count, whatever its output length (the length enters only the trailer
// and the final folding); and SHA-3, Keccak and SHAKE at one rate (the domain bits enter only the
// padding): two such objects fed the same input go through the same states until final(). A
// hashing run can therefore feed one of them and copy its running state into the others just
// before their final(). Which rows share is a column of the catalogue (RunFacts::shares_state).
#pragma once

#include "core/catalogue.h"

namespace qln {

class Tiger;
class Haval;
class Keccak;

// Makes `to` continue from where `from` stands, as if it had been fed the same input. Both are
// objects of `Family`, and `to` is fresh; the catalogue's rows name it for the rows that share.
template <class Family>
void take_running_state(const Hasher& from, Hasher& to);
extern template void take_running_state<Tiger>(const Hasher&, Hasher&);
extern template void take_running_state<Haval>(const Hasher&, Hasher&);
extern template void take_running_state<Keccak>(const Hasher&, Hasher&);

// True when fresh objects of the two rows (or of one row selected twice) go through the same
// states until final(); false for every other pair.
bool same_running_state(const AlgorithmInfo& a, const AlgorithmInfo& b);

// Makes `to`, a fresh object of `row`, continue from where `from` stands, an object of a row that
// same_running_state() pairs with `row`, as if `to` had been fed the same input.
void copy_running_state(const AlgorithmInfo& row, const Hasher& from, Hasher& to);

}  // namespace qln
