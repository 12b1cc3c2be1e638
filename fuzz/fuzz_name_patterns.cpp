// The glob --exclude takes, against the C library's fnmatch on ASCII patterns and names, with and
// without FNM_PATHNAME; and on any UTF-16 text, that a name escaped into a pattern matches itself
// and "*" matches every name.
#include <fnmatch.h>

#include "cli/name_patterns.h"
#include "fuzz_support.h"

using namespace qln;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string_view> parts = fuzz::split_nul(fuzz::as_view(data, size));
    if (parts.size() < 2) return 0;
    const std::string pattern(parts[0]), text(parts[1]);
    const bool ascii = std::all_of(data, data + size, [](uint8_t c) { return c < 0x80; });
    // Where glibc differs, in patterns no one writes: its "*" never tries the rest of a pattern at a
    // "/" unless that rest starts with a plain "/" (an escaped "/"), and a "[" left open by a range
    // cut short at the end ("[a-") matches nothing there, where here it is a "[" like any left open.
    // The collating forms "[.a.]" and "[=a=]" are not taken at all, nor a "[:" that is no class.
    const bool glibc_quirk = pattern.find("\\/") != std::string::npos ||
                             (pattern.find('[') != std::string::npos && pattern.ends_with('-')) ||
                             pattern.find("[.") != std::string::npos || pattern.find("[=") != std::string::npos ||
                             pattern.find("[:") != std::string::npos;
    if (ascii && pattern.size() <= 64 && text.size() <= 64 && !glibc_quirk) {
        for (const int flags : {0, FNM_PATHNAME}) {
            const bool expected = fnmatch(pattern.c_str(), text.c_str(), flags) == 0;
            FUZZ_CHECK(glob_match(utf8_to_utf16(pattern), utf8_to_utf16(text), {.pathname = flags != 0}) == expected);
        }
    }
    const std::u16string name = fuzz::as_utf16(parts[1]);
    std::u16string escaped;
    for (char16_t c : name) {
        if (c == u'*' || c == u'?' || c == u'[' || c == u'\\') escaped.push_back(u'\\');
        escaped.push_back(c);
    }
    FUZZ_CHECK(glob_match(escaped, name));
    FUZZ_CHECK(glob_match(escaped, name, {.pathname = true}));
    FUZZ_CHECK(glob_match(u"*", name));
    // Any pattern, any name: no crash, and a walk's exclusions decide.
    glob_match(fuzz::as_utf16(parts[0]), name, {.pathname = true});
    WalkExclusions({fuzz::as_utf16(parts[0])}).excludes(name, parts.size() > 2);
    return 0;
}
