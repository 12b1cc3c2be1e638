#include "cli/algorithm_names.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace qln {
namespace {

// Calls `visit(alias, row)` for each further name -a takes, row by row in catalogue order, each
// row's names in the order its record lists them.
template <typename Visit>
void for_each_alias(Visit visit) {
    for (const AlgorithmInfo& info : algorithm_catalogue())
        for (const char* alias : info.names.aliases) visit(std::string_view(alias), info);
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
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
    const std::string key = lower(name);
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

bool means_all_algorithms(std::string_view list) { return lower(list) == "all"; }

std::optional<std::string> suggest_algorithm(std::string_view name) {
    const std::string key = lower(name);
    if (key.empty()) return std::nullopt;
    const auto& catalogue = algorithm_catalogue();
    // Of several rows a name may mean, the one qln computes by default, else the first.
    auto likeliest = [&](auto means) -> std::optional<std::string> {
        const AlgorithmInfo* chosen = nullptr;
        for (const AlgorithmInfo& info : catalogue)
            if (means(info) && (chosen == nullptr || (info.default_enabled && !chosen->default_enabled)))
                chosen = &info;
        return chosen ? std::optional<std::string>(chosen->id) : std::nullopt;
    };
    auto has_tag = [&](const NameList& tags) {
        return std::any_of(tags.begin(), tags.end(), [&](const char* tag) { return lower(tag) == key; });
    };

    // A family ("sha3", "blake2"), a list extension ("b3") or a tag ("rmd160") names its rows.
    if (auto found = likeliest([&](const AlgorithmInfo& info) {
            return lower(info.group) == key || info.names.extensions.holds("." + key) || has_tag(info.names.tags);
        }))
        return found;
    // The start of an id or familiar name ("whirl", "sha").
    std::vector<std::pair<std::string, std::string>> known;  // every name a user may mean, with its id
    for (const AlgorithmInfo& info : catalogue) known.emplace_back(info.id, info.id);
    for_each_alias([&](std::string_view alias, const AlgorithmInfo& info) { known.emplace_back(alias, info.id); });
    if (key.size() >= 2)
        if (auto found = likeliest([&](const AlgorithmInfo& info) {
                return std::any_of(known.begin(), known.end(),
                                   [&](const auto& k) { return k.second == info.id && k.first.rfind(key, 0) == 0; });
            }))
            return found;

    // Fewest edits; a family written out before a size that does not exist ("blake2b-256") keeps
    // its family; between names as near, one that goes on from what was typed.
    const size_t dash = key.rfind('-');
    const std::string family = dash == std::string::npos ? std::string() : key.substr(0, dash + 1);
    std::optional<std::string> best;
    std::tuple<bool, size_t, bool> best_rank{true, 3, false};  // at most two edits outside the family
    for (const auto& [known_name, id] : known) {
        const bool in_family = family.size() >= 4 && known_name.rfind(family, 0) == 0;
        const size_t edits = edit_distance(key, known_name);
        const std::tuple<bool, size_t, bool> rank{!in_family, edits, known_name.rfind(key, 0) != 0};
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
