#include "cli/algorithm_names.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "core/text_rules.h"

namespace qln {
namespace {

// Calls `visit(alias, row)` for each further name -a takes, row by row in catalogue order, each
// row's names in the order its record lists them.
template <typename Visit>
void for_each_alias(Visit visit) {
    for (const AlgorithmInfo& info : algorithm_catalogue())
        for (const char* alias : info.names.aliases) visit(std::string_view(alias), info);
}

// A name as a suggestion compares it: lower case, letters and digits only ("CRC-64/ECMA-182" and
// "crc64ecma182" are one name).
std::string squashed(std::string_view text) {
    std::string out;
    for (char c : ascii_lower(text))
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out.push_back(c);
    return out;
}

bool holds_squashed(const NameList& names, std::string_view key) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return squashed(name) == key; });
}

// Edits from a to b: inserting, deleting or replacing a character, or swapping two neighbours
// ("sha265" is one edit from "sha256"), each edited part edited once.
size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

const AlgorithmInfo* algorithm_by_name(std::string_view name) {
    const std::string key = ascii_lower(name);
    if (const AlgorithmInfo* info = find_algorithm(key)) return info;
    const AlgorithmInfo* found = nullptr;
    for_each_alias([&](std::string_view alias, const AlgorithmInfo& info) {
        if (found == nullptr && alias == key) found = &info;
    });
    return found;
}

std::vector<std::string> familiar_algorithm_names() {
    std::vector<std::string> names;
    for_each_alias([&](std::string_view alias, const AlgorithmInfo&) { names.emplace_back(alias); });
    return names;
}

bool means_all_algorithms(std::string_view list) { return ascii_lower(list) == "all"; }

std::optional<std::string> suggest_algorithm(std::string_view name) {
    const std::string key = ascii_lower(name);
    const std::string bare = squashed(key);
    if (bare.empty()) return std::nullopt;
    const auto& catalogue = algorithm_catalogue();
    // Of several rows a name may mean, the one qln computes by default, else the first.
    auto likeliest = [&](auto means) -> std::optional<std::string> {
        const AlgorithmInfo* chosen = nullptr;
        for (const AlgorithmInfo& info : catalogue)
            if (means(info) && (chosen == nullptr || (info.default_enabled && !chosen->default_enabled)))
                chosen = &info;
        return chosen ? std::optional<std::string>(chosen->id) : std::nullopt;
    };

    // What people call a row or its family ("gost2012", "crc-64/ecma-182"); then an id or familiar
    // name written with other marks ("sha2_256"); then a family ("sha-3", "blake2"), a list
    // extension ("b3") or a tag ("rmd160"), each naming its rows.
    if (auto found =
            likeliest([&](const AlgorithmInfo& info) { return holds_squashed(info.names.common_names, bare); }))
        return found;
    if (auto found = likeliest([&](const AlgorithmInfo& info) {
            return squashed(info.id) == bare || holds_squashed(info.names.aliases, bare);
        }))
        return found;
    if (auto found = likeliest([&](const AlgorithmInfo& info) {
            return squashed(info.group) == bare || holds_squashed(info.names.extensions, bare) ||
                   holds_squashed(info.names.tags, bare);
        }))
        return found;
    // The start of an id or familiar name ("whirl", "sha").
    std::vector<std::pair<std::string, std::string>> known;  // every name a user may mean, with its id
    for (const AlgorithmInfo& info : catalogue) known.emplace_back(info.id, info.id);
    for_each_alias([&](std::string_view alias, const AlgorithmInfo& info) { known.emplace_back(alias, info.id); });
    for (const AlgorithmInfo& info : catalogue)
        for (const char* common : info.names.common_names) known.emplace_back(ascii_lower(common), info.id);
    if (bare.size() >= 2)
        if (auto found = likeliest([&](const AlgorithmInfo& info) {
                return std::any_of(known.begin(), known.end(), [&](const auto& k) {
                    return k.second == info.id && squashed(k.first).rfind(bare, 0) == 0;
                });
            }))
            return found;

    // Fewest edits; a family written out before a size that does not exist ("blake2b-256") keeps
    // its family; between names as near, one that goes on from what was typed, then one computed by
    // default ("md6": md5, not md4).
    const size_t dash = key.rfind('-');
    const std::string family = dash == std::string::npos ? std::string() : key.substr(0, dash + 1);
    std::optional<std::string> best;
    std::tuple<bool, size_t, bool, bool> best_rank{true, 3, false, false};  // at most two edits outside the family
    for (const auto& [known_name, id] : known) {
        const bool in_family = family.size() >= 4 && known_name.rfind(family, 0) == 0;
        const size_t edits = edit_distance(key, known_name);
        const std::tuple<bool, size_t, bool, bool> rank{!in_family, edits, known_name.rfind(key, 0) != 0,
                                                        !find_algorithm(id)->default_enabled};
        if ((edits <= 2 || in_family) && rank < best_rank) {
            best_rank = rank;
            best = id;
        }
    }
    if (best) return best;
    if (key.size() < 3) return std::nullopt;
    for (const auto& [known_name, id] : known)
        if (key.rfind(known_name, 0) == 0) return id;
    return std::nullopt;
}

}  // namespace qln
