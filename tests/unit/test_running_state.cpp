// Variants that share a running state (Tiger and HAVAL lengths, SHA-3/Keccak/SHAKE rates): which
// pairs are recognised, that a copied state finishes like a fed one, and that a hashing run of
// every algorithm, which feeds each shared state once, gives every digest a lone object gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/algorithms/hmac.h"
#include "core/running_state.h"
#include "services/file_hashing.h"
#include "test_helpers.h"

namespace qln {
namespace {

using test::pseudo_random_bytes;

// The groups whose members run through the same states: one pass count of Tiger or HAVAL, one
// Keccak rate in bytes (224: 144, 256: 136, 384: 104, 512: 72, SHAKE128: 168).
const std::vector<std::set<std::string>> kGroups = {
    {"tiger-128-3", "tiger-160-3", "tiger-192-3"},
    {"tiger-128-4", "tiger-160-4", "tiger-192-4"},
    {"haval-128-3", "haval-160-3", "haval-192-3", "haval-224-3", "haval-256-3"},
    {"haval-128-4", "haval-160-4", "haval-192-4", "haval-224-4", "haval-256-4"},
    {"haval-128-5", "haval-160-5", "haval-192-5", "haval-224-5", "haval-256-5"},
    {"sha3-224", "keccak-224"},
    {"sha3-256", "keccak-256", "shake-256"},
    {"sha3-384", "keccak-384"},
    {"sha3-512", "keccak-512"},
    {"shake-128"},
};

bool grouped(const std::string& a, const std::string& b) {
    for (const auto& g : kGroups)
        if (g.count(a) != 0 && g.count(b) != 0) return true;
    return false;
}

TEST(RunningState, RecognisesExactlyTheSharingPairs) {
    const auto& rows = algorithm_catalogue();
    for (const AlgorithmInfo& a : rows)
        for (const AlgorithmInfo& b : rows)
            EXPECT_EQ(same_running_state(a, b), grouped(a.id, b.id)) << a.id << " / " << b.id;
}

// HMAC results of sharing rows are fed each on their own: their inner hashers start from different
// keys. A run that shared them would give one HMAC the other's value.
TEST(RunningState, HmacNeverShares) {
    const std::vector<uint8_t> data = pseudo_random_bytes(3000, 5);
    HashRequest request;
    for (const char* id : {"tiger-192-3", "tiger-160-3", "sha3-256", "keccak-256"})
        request.algorithms.push_back(find_algorithm(id));
    request.hmac_key = "key";
    request.hmac_enabled = true;
    HashOutcome outcome = compute_file_hashes(request, nullptr, nullptr, test::memory_opener(data));
    ASSERT_TRUE(outcome.ok);
    ASSERT_EQ(outcome.entries.size(), 2 * request.algorithms.size());
    for (size_t i = 0; i < request.algorithms.size(); ++i) {
        HasherPtr lone = make_hmac(*request.algorithms[i], "key");
        ASSERT_TRUE(lone);
        lone->update(data.data(), data.size());
        const HashEntry& entry = outcome.entries[request.algorithms.size() + i];
        EXPECT_EQ(to_hex(entry.digest, false), to_hex(lone->final(), false)) << entry.id;
    }
}

// The copied state must carry the partial block and the length as well as the chaining words,
// so the lengths end inside a block, on a block boundary and right after one.
TEST(RunningState, CopiedStateFinishesLikeAFedOne) {
    const std::vector<uint8_t> data = pseudo_random_bytes(5000, 31);
    for (const auto& group : kGroups) {
        for (const std::string& leader_id : group) {
            for (const std::string& follower_id : group) {
                for (size_t length : {size_t(0), size_t(1), size_t(63), size_t(64), size_t(71), size_t(72), size_t(136),
                                      size_t(137), size_t(1000), size_t(5000)}) {
                    const AlgorithmInfo& leader_row = *find_algorithm(leader_id);
                    const AlgorithmInfo& follower_row = *find_algorithm(follower_id);
                    HasherPtr leader = leader_row.factory();
                    HasherPtr follower = follower_row.factory();
                    HasherPtr lone = follower_row.factory();
                    leader->update(data.data(), length / 3);
                    leader->update(data.data() + length / 3, length - length / 3);
                    lone->update(data.data(), length);
                    copy_running_state(follower_row, *leader, *follower);
                    EXPECT_EQ(to_hex(follower->final(), false), to_hex(lone->final(), false))
                        << follower_id << " from " << leader_id << ", " << length << " bytes";
                }
            }
        }
    }
}

// Every row, some twice, over several chunks and with helper threads: each digest equals the one
// an object fed on its own produces.
TEST(RunningState, RunOfEveryAlgorithmMatchesLoneObjects) {
    const std::vector<uint8_t> data = pseudo_random_bytes(2 * kChunkSize + 4099, 7);
    HashRequest request;
    for (const AlgorithmInfo& info : algorithm_catalogue()) request.algorithms.push_back(&info);
    for (const char* again : {"tiger-160-3", "haval-256-5", "sha3-256"})
        request.algorithms.push_back(find_algorithm(again));
    HashOutcome outcome = compute_file_hashes(request, nullptr, nullptr, test::memory_opener(data));
    ASSERT_TRUE(outcome.ok);
    ASSERT_EQ(outcome.entries.size(), request.algorithms.size());
    for (size_t i = 0; i < request.algorithms.size(); ++i) {
        HasherPtr lone = request.algorithms[i]->factory();
        lone->update(data.data(), data.size());
        EXPECT_EQ(to_hex(outcome.entries[i].digest, false), to_hex(lone->final(), false)) << outcome.entries[i].id;
    }
}

}  // namespace
}  // namespace qln
