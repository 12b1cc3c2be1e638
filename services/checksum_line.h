// One checksum line: every line form the common tools write (sha256sum and the coreutils family,
// BSD tags, openssl dgst, SFV, rhash, b3sum, xxhsum), how it is laid out, and the algorithm that
// judges it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/catalogue.h"
#include "services/expected_hash.h"
#include "services/list_names.h"

namespace qln {

enum class LineKind {
    usable,
    blank,              // empty, white space or a comment ("#", ";")
    unknown_algorithm,  // well formed, but its tag names an algorithm qln does not compute
    malformed,
};

// How a line is laid out, so that a line added to its list can be written the same way.
struct LineForm {
    enum class Layout : uint8_t {
        hash_first,  // "hash  name", "hash *name", "hash name"
        tagged,      // "TAG (name) = hash", "TAG(name)= hash"
        sfv,         // "name hash"
    };
    Layout layout = Layout::hash_first;
    char16_t mode = u' ';              // hash first: the character after the first blank (" ", "*"), 0 for none
    uint8_t tag_blanks = 1;            // tagged: blanks between the tag and "("
    uint8_t equals_before = 1;         // tagged: blanks between ")" and "="
    uint8_t equals_after = 1;          // tagged: blanks between "=" and the hash
    bool upper = false;                // hexadecimal digits in upper case
    bool base64 = false;               // the hash in Base64
    bool separator_backslash = false;  // the name's folders are separated by "\" only
    bool hash_prefix = false;          // hash first: the algorithm's prefix before the hash ("XXH3_")
    bool display_suffix = false;       // hash first: qln's "  (Display Name)" after the name
};

// A line as read: the hash it expects, the name it gives and how it is written.
struct ChecksumLine : ExpectedHash {
    // The name exactly as listed: leading and trailing blanks and a leading "*" belong to it; GNU's
    // escapes ("\\", "\n", "\r") decoded. Empty for a bare hash.
    std::u16string name;
    std::u16string tag;    // the tag as written, blanks trimmed; empty for untagged lines
    bool escaped = false;  // written in GNU's escaped form
    LineForm form;         // how the line is laid out
};

// Reads the lines of one list in order. A list keeps the spacing its first hash-first line used,
// as sha256sum -c does: after "hash  name" (two blanks, or a blank and "*"), a name never begins
// with the mode character; after "hash name" (one blank, BSD md5 -r and rhash), every character
// after that blank is the name's.
//
// The forms, tried in this order:
//   TAG (name) = hash     BSD tags (coreutils --tag, rhash --bsd, xxhsum --tag)
//   TAG(name)= hash       openssl dgst
//   hash  name, hash *name, hash name, hash    hash first (a bare hash has no name), the hash
//                         perhaps behind an algorithm's hash prefix (xxhsum's "XXH3_")
//   hash *name  (MD5)     qln -f sum with several algorithms: the display name after two blanks
//                         names the line's algorithm when the hash is a digest of it (an HMAC's
//                         line, "(HMAC-MD5)", is one of an algorithm no check computes)
//   name hash             SFV: the last blank separates; first in ".sfv" lists, elsewhere only
//                         when the line is no other form
// A line may begin with "\" (GNU's escaped name). Hashes are hexadecimal, or Base64 of the right
// length for the line's algorithm.
class ChecksumLineParser {
public:
    // The spacing a list's first hash-first line sets for the lines after it.
    enum class Spacing : uint8_t { unknown, two, one };

    explicit ChecksumLineParser(const ListRules& rules, Spacing spacing = Spacing::unknown)
        : rules_(rules), spacing_(spacing) {}
    // A malformed line has a name only where its form leaves no doubt of it: a tagged line whose
    // hash does not fit its tag, so that a reader can say which file's line it was.
    LineKind parse(std::u16string_view line, ChecksumLine& out);
    // What the lines so far have set: a line parsed again by a parser made with it reads as it
    // read the first time.
    Spacing spacing() const { return spacing_; }

private:
    LineKind parse_line(std::u16string_view line, ChecksumLine& out);
    bool parse_tagged(std::u16string_view rest, ChecksumLine& out, LineKind& kind) const;
    LineKind parse_hash_first(std::u16string_view rest, ChecksumLine& out);
    bool parse_sfv(std::u16string_view line, ChecksumLine& out) const;
    bool settle_algorithm(ChecksumLine& out) const;

    ListRules rules_;
    Spacing spacing_;
};

// GNU's escaped names, as sha256sum reads and writes them: a line that starts with "\" holds its
// name with "\\" for a backslash, "\n" for a line feed and "\r" for a carriage return.
// Decodes `name` in place; false for any other escape, which makes the line unreadable, as it
// does for sha256sum -c.
bool gnu_unescape(std::u16string& name);
// Whether a name must be written escaped: it holds a line feed, a carriage return or, where a
// backslash is no folder separator (POSIX), a backslash.
bool needs_gnu_escape(std::u16string_view name);
// The name as an escaped line holds it (without the line's leading "\"); on Windows a backslash
// separates folders and is written as it is.
std::u16string gnu_escaped(std::u16string_view name);

}  // namespace qln
