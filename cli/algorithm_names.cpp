#include "cli/algorithm_names.h"

#include <algorithm>
#include <vector>

namespace qln {
namespace {

// Calls `visit(alias, row)` for each further name -a takes, row by row in catalogue order, each
// row's names in the order its record lists them.
template <typename Visit>
void for_each_alias(Visit visit) {
    for (const AlgorithmInfo& info : algorithm_catalogue()) {
        std::string_view words = info.names.aliases;
        while (!words.empty()) {
            const size_t blank = words.find(' ');
            visit(words.substr(0, blank), info);
            words = blank == std::string_view::npos ? std::string_view() : words.substr(blank + 1);
        }
    }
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

bool means_all_algorithms(std::string_view list) { return lower(list) == "all"; }

std::optional<std::string> suggest_algorithm(std::string_view name) {
    const std::string key = lower(name);
    // Every name a user may mean, with the id it stands for: the ids first, in catalogue order.
    std::vector<std::pair<std::string, std::string>> known;
    for (const AlgorithmInfo& info : algorithm_catalogue()) known.emplace_back(info.id, info.id);
    for_each_alias([&](std::string_view alias, const AlgorithmInfo& info) { known.emplace_back(alias, info.id); });

    // Fewest edits first; between names as near, one that goes on from what was typed.
    std::optional<std::string> best;
    std::pair<size_t, bool> best_rank{3, false};  // at most two edits
    for (const auto& [known_name, id] : known) {
        const std::pair<size_t, bool> rank{edit_distance(key, known_name), known_name.rfind(key, 0) != 0};
        if (rank < best_rank) {
            best_rank = rank;
            best = id;
        }
    }
    if (best) return best;
    if (key.size() < 3) return std::nullopt;
    for (const auto& [known_name, id] : known)
        if (known_name.rfind(key, 0) == 0 || key.rfind(known_name, 0) == 0) return id;
    return std::nullopt;
}

}  // namespace qln
