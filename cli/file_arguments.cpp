#include "cli/file_arguments.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "cli/shown_names.h"
#include "platform/platform.h"

namespace qln {

void expand_file_arguments(CliOptions& options) {
    std::vector<std::u16string> files;
    std::map<size_t, uint32_t> unmatched;
    // Where each list of names stands among the arguments, once they are expanded.
    std::vector<size_t> list_places(options.name_lists.size(), 0);
    const auto place_lists = [&](size_t argument) {
        for (size_t i = 0; i < options.name_lists.size(); ++i)
            if (options.name_lists[i].before == argument) list_places[i] = files.size();
    };
    for (size_t index = 0; index < options.files.size(); ++index) {
        place_lists(index);
        const std::u16string& argument = options.files[index];
        uint32_t error = 0;
        std::vector<std::u16string> names = expand_wildcards(argument, error);
        if (names.empty()) {
            unmatched[files.size()] = error;
            files.push_back(argument);
            continue;
        }
        // The matches share the pattern's folder part, so their order is that of their names.
        std::vector<std::pair<std::string, std::u16string>> sorted;
        sorted.reserve(names.size());
        for (std::u16string& name : names) sorted.emplace_back(encode_native_name(name), std::move(name));
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [bytes, name] : sorted) files.push_back(std::move(name));
    }
    place_lists(options.files.size());
    for (size_t i = 0; i < options.name_lists.size(); ++i) options.name_lists[i].before = list_places[i];
    options.files = std::move(files);
    options.unmatched = std::move(unmatched);
}

std::string unmatched_line(const std::u16string& pattern, uint32_t error) {
    return shown_line("qln: " + shown_name(pattern) + ": " +
                      (error == 0 ? std::string("no file matches") : display_utf8(system_error_text(error))));
}

}  // namespace qln
