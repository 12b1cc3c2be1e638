// The text forms of hashes: hexadecimal, Base64, and the reading of a hash a user typed or pasted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qln {

// Lower- or upper-case hexadecimal, two digits per byte, high nibble first.
std::string to_hex(const std::vector<uint8_t>& bytes, bool upper);

// RFC 4648 Base64 with '=' padding and no line breaks.
std::string to_base64(const std::vector<uint8_t>& bytes);
// The bytes of Base64 text as to_base64 writes it; the final '=' padding may be missing. Nothing
// when a character is outside the alphabet (line breaks and blanks included).
std::optional<std::vector<uint8_t>> from_base64(std::string_view text);

// The text form every hash is shown and written in: Base64 when `base64`, else hex.
std::string hash_text(const std::vector<uint8_t>& digest, bool base64, bool upper);

// Reads the hash a user typed or pasted: its hexadecimal digits in lower case, in the order they
// stand, or "" when the text is not one hash. Read are a hash alone, whole or in groups (bytes
// joined by ":", "-" or blanks as openssl dgst -c, fingerprints and gpg print them, groups of four
// or eight digits), and a hash in a line a tool prints around it: "TAG (name) = hash" and
// "TAG(name)= hash" (BSD tags, openssl dgst), "sha256 Fingerprint=..." (openssl x509), "label: hash"
// (qln's own text form, gpg --print-md), "hash  name" and "hash *name" (sha256sum, b3sum, rhash,
// cksum --untagged, openssl dgst -r, xxhsum's "XXH3_hash  name"), "name hash" (SFV). Anything
// else is refused rather than read as another value: a second hash in the text, a word with other
// letters among its digits, groups of unlike lengths, the decimal sums of POSIX cksum and sum.
std::string normalize_expected_hash(std::u16string_view text);

// A hash typed or pasted, as read: its digits and, where the line a tool printed names the
// algorithm, that name as written.
struct PastedHash {
    enum class Label : uint8_t {
        none,         // nothing names the algorithm: a hash alone, "hash  name", "name hash"
        tag,          // "TAG (name) = hash", "TAG(name)= hash": `name` is TAG ("BLAKE2b", "SHA2-256")
        fingerprint,  // "sha256 Fingerprint=...": `name` is its digest ("sha256")
        title,        // "label: hash": `name` is the label, an algorithm's name ("SHA2 256") or a file's
        prefix,       // xxhsum's "XXH3_hash": `name` is the prefix ("XXH3_")
    };
    std::string hex;  // normalize_expected_hash of the text; empty when it is not one hash
    Label label = Label::none;
    std::u16string name;
};
// Reads the text as normalize_expected_hash does, and what it says of its algorithm.
PastedHash read_pasted_hash(std::u16string_view text);

}  // namespace qln
