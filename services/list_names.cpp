#include "services/list_names.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/text_rules.h"

namespace qln {
namespace {

// A tag as the tag table compares it: ASCII lower case, without any "-".
std::u16string tag_key(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
        if (c != u'-') out.push_back(ascii_fold(c));
    return out;
}
std::u16string widened(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The catalogue's columns, turned into lookup tables once.
struct NameTables {
    std::map<std::u16string, const AlgorithmInfo*> tags, extensions, list_names, display_names;
    std::vector<std::pair<std::u16string, const AlgorithmInfo*>> hash_prefixes;  // lower case

    NameTables() {
        // The tags tools write come first: "CRC32" is crc32b, as rhash and SFV mean it, not the
        // catalogue's crc32.
        for (const AlgorithmInfo& info : algorithm_catalogue())
            for (const char* tag : info.names.tags) tags.emplace(tag_key(widened(tag)), &info);
        for (const AlgorithmInfo& info : algorithm_catalogue()) {
            tags.emplace(tag_key(widened(info.id)), &info);
            display_names.emplace(widened(info.display_name), &info);
            for (const char* extension : info.names.extensions) extensions.emplace(widened(extension), &info);
            for (const char* name : info.names.list_names) list_names.emplace(widened(name), &info);
            if (*info.names.hash_prefix != 0)
                hash_prefixes.emplace_back(ascii_lower(widened(info.names.hash_prefix)), &info);
        }
    }
};

const NameTables& tables() {
    static const NameTables t;
    return t;
}

// A list name without ".txt" or ".asc", in lower case.
std::u16string list_stem(std::u16string_view name) {
    std::u16string lower = ascii_lower(name);
    const size_t dot = lower.rfind(u'.');
    if (dot != std::u16string::npos) {
        const std::u16string_view suffix = std::u16string_view(lower).substr(dot);
        if (suffix == u".txt" || suffix == u".asc") lower.erase(dot);
    }
    return lower;
}

// BagIt's payload and tag manifests, "manifest-<algorithm>.txt" and "tagmanifest-<algorithm>.txt",
// name their algorithm as BagIt tools write it ("md5", "sha1", "sha256", "sha512"; bagit-python
// takes Python's names, "sha3_256", "blake2b"): the algorithm of that tag, or null. `stem` as
// list_stem gives it.
const AlgorithmInfo* bagit_manifest_algorithm(std::u16string_view stem) {
    for (std::u16string_view prefix : {std::u16string_view(u"manifest-"), std::u16string_view(u"tagmanifest-")}) {
        if (!stem.starts_with(prefix)) continue;
        std::u16string name(stem.substr(prefix.size()));
        std::replace(name.begin(), name.end(), u'_', u'-');
        return name.empty() ? nullptr : algorithm_for_tag(name);
    }
    return nullptr;
}

}  // namespace

const AlgorithmInfo* algorithm_for_extension(std::u16string_view extension) {
    const auto& t = tables().extensions;
    auto found = t.find(ascii_lower(extension));
    return found == t.end() ? nullptr : found->second;
}

const AlgorithmInfo* algorithm_for_list_name(std::u16string_view name) {
    const std::u16string lower = ascii_lower(name);
    const size_t dot = lower.rfind(u'.');
    if (dot != std::u16string::npos)
        if (const AlgorithmInfo* info = algorithm_for_extension(std::u16string_view(lower).substr(dot))) return info;
    const auto& t = tables().list_names;
    const std::u16string stem = list_stem(name);
    auto found = t.find(stem);
    return found == t.end() ? bagit_manifest_algorithm(stem) : found->second;
}

bool is_checksum_list_name(std::u16string_view name) {
    const std::u16string stem = list_stem(name);
    return stem == u"checksums" || stem == u"checksum" || tables().list_names.count(stem) != 0 ||
           bagit_manifest_algorithm(stem) != nullptr;
}

const AlgorithmInfo* algorithm_for_tag(std::u16string_view tag) {
    const auto& t = tables().tags;
    auto found = t.find(tag_key(trim_white_space(tag)));
    return found == t.end() ? nullptr : found->second;
}

const AlgorithmInfo* algorithm_for_display_name(std::u16string_view name) {
    const auto& t = tables().display_names;
    auto found = t.find(std::u16string(name));
    return found == t.end() ? nullptr : found->second;
}

const AlgorithmInfo* algorithm_for_hash_prefix(std::u16string_view word, size_t& prefix_length) {
    for (const auto& [prefix, info] : tables().hash_prefixes) {
        if (word.size() > prefix.size() && ascii_lower(word.substr(0, prefix.size())) == prefix) {
            prefix_length = prefix.size();
            return info;
        }
    }
    prefix_length = 0;
    return nullptr;
}

PastedAlgorithm pasted_algorithm(const PastedHash& pasted) {
    using Label = PastedHash::Label;
    PastedAlgorithm found;
    std::u16string_view name = pasted.name;
    if (pasted.label == Label::none || name.empty()) return found;
    if (pasted.label == Label::prefix) {
        for (const auto& [prefix, info] : tables().hash_prefixes)
            if (ascii_lower(name) == prefix) found.algorithm = info;
        return found;
    }
    constexpr std::u16string_view kHmac = u"hmac-";
    const bool hmac = name.size() > kHmac.size() && ascii_lower(name.substr(0, kHmac.size())) == kHmac;
    const std::u16string_view algorithm = hmac ? name.substr(kHmac.size()) : name;
    // A tag is what tools write ("CRC32" is crc32b, as rhash means it); a title may be qln's own
    // display name ("CRC32: ...", the catalogue's crc32).
    const bool title = pasted.label == Label::title;
    const AlgorithmInfo* info = title ? algorithm_for_display_name(algorithm) : algorithm_for_tag(algorithm);
    if (info == nullptr) info = title ? algorithm_for_tag(algorithm) : algorithm_for_display_name(algorithm);
    if (info != nullptr) {
        found.algorithm = info;
        found.hmac = hmac;
    } else if (pasted.label != Label::title) {
        // Before "(name) =" and "Fingerprint=" stands an algorithm's name and nothing else.
        found.unknown = std::u16string(name);
    }
    return found;
}

ListRules list_rules(std::u16string_view file_name, const AlgorithmInfo* chosen) {
    ListRules rules;
    rules.chosen = chosen;
    if (file_name.empty()) return rules;
    rules.fixed = algorithm_for_list_name(file_name);
    const std::u16string lower = ascii_lower(file_name);
    rules.sfv = lower.size() >= 4 && std::u16string_view(lower).substr(lower.size() - 4) == u".sfv";
    return rules;
}

}  // namespace qln
