// The patterns --exclude takes, and what a walk through a folder leaves out by them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qln {

// How a pattern is matched, as fnmatch() takes it.
struct GlobRules {
    bool pathname = false;  // FNM_PATHNAME: "*", "?" and "[...]" never match "/"
    bool escapes = true;    // "\" takes the next character literally (off: FNM_NOESCAPE)
};

// Whether `text` matches the glob `pattern` by fnmatch()'s rules: "*" any run of characters, "?" one
// character, "[...]" one of a set ("[a-z]", "[!0-9]" or "[^0-9]" for any other, "]" first stands
// for itself, "[:digit:]" and the other POSIX classes as the C locale has them), "\x" the character x (with `escapes`;
// a "\" that ends the pattern matches nothing, as glibc has it); every other character itself. A "[" that is not closed
// stands for itself. Characters are code points: a pair of surrogates is one. A leading dot gets no special treatment
// (no FNM_PERIOD). Letter case counts; callers fold it where the system ignores it.
bool glob_match(std::u16string_view pattern, std::u16string_view text, GlobRules rules = {});

// The entries a walk leaves out. A pattern without "/" is matched with the name of each file and
// folder, at any depth ("*.tmp", ".git"); a pattern with one with the entry's path below the walked
// folder, "/" between its parts and "*" never crossing one ("build/*.o"; a leading "/" only says
// so: "/out"). A pattern that ends in "/" matches folders only. On Windows "\" separates folders in
// patterns as in paths (it escapes nothing there) and letter case is ignored, as the file system
// ignores it; on POSIX "\" escapes, and case counts.
class WalkExclusions {
public:
    WalkExclusions() = default;
    explicit WalkExclusions(const std::vector<std::u16string>& patterns);
    bool empty() const { return patterns_.empty(); }
    // Whether the entry at `relative_path` below the walked folder (its parts joined with "/" or,
    // on Windows, "\"), whose own name is the last part, is left out.
    bool excludes(std::u16string_view relative_path, bool folder) const;

private:
    struct Pattern {
        std::u16string glob;  // "\" as "/" on Windows, the case folded there
        bool whole_path;      // it holds a "/": matched with the path
        bool folders_only;    // it ended in "/"
    };
    std::vector<Pattern> patterns_;
};

}  // namespace qln
