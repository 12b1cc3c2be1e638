#include "services/check_lists.h"

#include <array>

#include "core/text_rules.h"
#include "platform/platform.h"
#include "platform/text_rules.h"
#include "services/checksum_files.h"

namespace qln {
namespace {

int nibble(char16_t c) { return c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10; }

bool windows_names() {
    static const bool windows = path_separator() == u'\\';
    return windows;
}

// Adds the usable lines of a list to it, one decoded line at a time.
class LineReader {
public:
    LineReader(CheckList& list, std::u16string_view list_name, const AlgorithmInfo* chosen)
        : list_(list), chosen_(chosen) {
        list_algorithm_ = algorithm_for_list_name(list_name);
        const std::u16string lower = ascii_lower(list_name);
        sfv_ = lower.size() >= 4 && std::u16string_view(lower).substr(lower.size() - 4) == u".sfv";
    }

    void add(std::u16string_view line) {
        const std::u16string_view trimmed = trim_white_space(line);
        if (trimmed.empty() || trimmed.front() == u'#' || trimmed.front() == u';') return;
        if (!parse_checksum_line(line, sfv_, parsed_) || !usable()) {
            ++list_.bad_lines;
            return;
        }
        const AlgorithmInfo* info =
            algorithm_for_check_line(parsed_.algorithm, parsed_.tag, parsed_.hash.size(), list_algorithm_, chosen_);
        if (info == nullptr) {
            ++list_.bad_lines;
            return;
        }
        CheckLine l;
        l.name = static_cast<uint32_t>(list_.names.size());
        l.name_length = static_cast<uint32_t>(parsed_.name.size());
        l.hash = static_cast<uint32_t>(list_.digests.size());
        l.hash_length = static_cast<uint16_t>(parsed_.hash.size() / 2);
        l.algorithm = static_cast<uint16_t>(info - algorithm_catalogue().data());
        l.escaped = parsed_.escaped;
        list_.names += parsed_.name;
        // Kept as bytes: half the room of the digits. Every digest has an even number of them.
        for (size_t i = 0; i + 1 < parsed_.hash.size(); i += 2)
            list_.digests.push_back(static_cast<char>(nibble(parsed_.hash[i]) << 4 | nibble(parsed_.hash[i + 1])));
        list_.lines.push_back(l);
    }

private:
    // A line must name a file, and a name holding U+0000 would name another file than it says.
    bool usable() const {
        return !parsed_.name.empty() && parsed_.name.find(u'\0') == std::u16string::npos &&
               parsed_.hash.size() <= 0xFFFF;
    }

    CheckList& list_;
    const AlgorithmInfo* chosen_;
    std::string list_algorithm_;
    bool sfv_ = false;
    ChecksumLine parsed_;
};

// Cuts `text` at every carriage return and every line feed.
template <class Text, class Visit>
void for_each_line(Text text, Visit visit) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        visit(text.substr(pos, end - pos));
        pos = end + 1;
    }
}

}  // namespace

std::string CheckList::hash_of(const CheckLine& l) const {
    const auto* bytes = reinterpret_cast<const uint8_t*>(digests.data()) + l.hash;
    return to_hex(std::vector<uint8_t>(bytes, bytes + l.hash_length), false);
}

std::string algorithm_for_list_name(std::u16string_view list_name) {
    std::u16string lower = ascii_lower(list_name);
    const size_t dot = lower.rfind(u'.');
    if (dot != std::u16string::npos) {
        const std::u16string_view extension = std::u16string_view(lower).substr(dot);
        std::string by_extension = algorithm_for_extension(extension);
        if (!by_extension.empty()) return by_extension;
        if (extension == u".b3") return "blake3";
        if (extension == u".b2") return "blake2b-512";
        if (extension == u".txt") lower.erase(dot);
    }
    static constexpr std::pair<std::u16string_view, const char*> kNames[] = {
        {u"md5sums", "md5"},         {u"sha1sums", "sha1"},       {u"sha224sums", "sha2-224"},
        {u"sha256sums", "sha2-256"}, {u"sha384sums", "sha2-384"}, {u"sha512sums", "sha2-512"},
        {u"b2sums", "blake2b-512"},  {u"b3sums", "blake3"},
    };
    for (const auto& [name, algorithm] : kNames)
        if (lower == name) return algorithm;
    return {};
}

size_t digest_hex_length(const AlgorithmInfo& info) {
    // Computed once per algorithm: an empty message gives a digest of the full length.
    static const std::vector<size_t> lengths = [] {
        std::vector<size_t> out;
        for (const AlgorithmInfo& a : algorithm_catalogue()) out.push_back(a.factory()->final().size() * 2);
        return out;
    }();
    return lengths[static_cast<size_t>(&info - algorithm_catalogue().data())];
}

const AlgorithmInfo* algorithm_for_check_line(const std::string& line_algorithm, std::u16string_view line_tag,
                                              size_t hash_digits, const std::string& list_algorithm,
                                              const AlgorithmInfo* chosen) {
    // A tag we do not know ("SHA512/256 (f) = ...") is not guessed at: a good file would fail.
    if (!line_tag.empty() && line_algorithm.empty()) return nullptr;
    const AlgorithmInfo* info = nullptr;
    if (!line_algorithm.empty()) {
        info = find_algorithm(line_algorithm);
    } else if (!list_algorithm.empty()) {
        info = find_algorithm(list_algorithm);
    } else if (chosen != nullptr) {
        info = chosen;
    } else if (std::optional<std::string> by_length = algorithm_for_hash_length(hash_digits)) {
        info = find_algorithm(*by_length);
    }
    if (info == nullptr || digest_hex_length(*info) != hash_digits) return nullptr;
    return info;
}

CheckList parse_check_list(std::string_view bytes, std::u16string_view list_name, const AlgorithmInfo* chosen) {
    CheckList list;
    LineReader reader(list, list_name, chosen);
    const bool utf16 =
        bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE;
    if (!utf16 && !windows_names()) {
        // Where names are bytes (POSIX), a line's name keeps its bytes whatever they are, as the
        // file system has them: no need to ask whether the whole list is UTF-8. Line by line, so
        // a large list is never held twice.
        if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        for_each_line(bytes, [&](std::string_view line) { reader.add(decode_native_name(line)); });
    } else if (const TextFileLayout layout = text_file_layout(bytes); layout.encoding == TextEncoding::utf16le) {
        // Decoded whole: UTF-16 text is never longer than its bytes.
        const std::u16string text = decode_text(layout);
        for_each_line(std::u16string_view(text), [&](std::u16string_view line) { reader.add(line); });
        // A last byte that is half a character was cut off a line.
        if (layout.body.size() % 2 != 0) ++list.bad_lines;
    } else {
        const bool ansi = layout.encoding == TextEncoding::ansi;
        for_each_line(layout.body,
                      [&](std::string_view line) { reader.add(ansi ? ansi_to_utf16(line) : utf8_to_utf16(line)); });
    }
    list.names.shrink_to_fit();
    list.digests.shrink_to_fit();
    list.lines.shrink_to_fit();
    return list;
}

}  // namespace qln
