// Checksum lists as text: the decoding of a list's bytes into lines (whatever pieces the reads
// return), then every line in an ".sfv" list and in a list whose name says nothing, and the
// tables that read list names, extensions and tags.
#include <algorithm>
#include <cerrno>

#include "core/catalogue.h"
#include "core/text_rules.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "services/line_writer.h"
#include "services/list_text.h"
#include "services/listed_names.h"

using namespace qln;

namespace {

// Gives the bytes at most `piece` at a time and, when `fail_at` is reached before the end, fails.
class PieceInput : public InputFile {
public:
    PieceInput(std::string_view bytes, size_t piece, size_t fail_at) : bytes_(bytes), piece_(piece), left_(fail_at) {}
    bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        if (left_ == 0 && !bytes_.empty()) {
            error = EIO;
            return false;
        }
        got = std::min({length, piece_, bytes_.size(), left_});
        std::copy(bytes_.begin(), bytes_.begin() + got, buffer);
        bytes_.remove_prefix(got);
        left_ -= got;
        return true;
    }
    uint64_t size() override { return 0; }

private:
    std::string_view bytes_;
    size_t piece_, left_;
};

struct Lines {
    std::vector<std::u16string> text, ansi;
    std::vector<std::pair<uint64_t, size_t>> places;  // each line's offset and bytes
    ListEncoding encoding = ListEncoding::unknown;
    bool failed = false, odd_tail = false;
};

Lines read_lines(InputFile& file) {
    Lines out;
    ListText list(file);
    std::u16string line, ansi = u"stale";
    while (list.next(line, &ansi)) {
        out.text.push_back(line);
        out.ansi.push_back(ansi);
        out.places.emplace_back(list.line_offset(), list.line_bytes());
    }
    out.encoding = list.form().encoding;
    FUZZ_CHECK(!list.next(line));  // the end stays the end
    out.failed = list.failed();
    out.odd_tail = list.odd_tail();
    if (out.failed) FUZZ_CHECK(list.error() == EIO);
    return out;
}

// The lines of a list as its bytes say, worked out apart from the reader: UTF-16 after its byte
// order mark, else bytes after an optional UTF-8 signature; lines end at a line feed, and where the
// first line ends in CR LF, a carriage return at the end of each line goes too.
void check_decoding(std::string_view bytes, const Lines& got) {
    const bool le = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE;
    const bool be = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF;
    std::string_view body = bytes;
    std::u16string units;  // for UTF-16
    if (le || be) {
        body.remove_prefix(2);
        for (size_t i = 0; i + 1 < body.size(); i += 2)
            units.push_back(static_cast<char16_t>(uint8_t(body[le ? i : i + 1]) | uint8_t(body[le ? i + 1 : i]) << 8));
        FUZZ_CHECK(got.odd_tail == (body.size() % 2 != 0));
    } else {
        if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
        FUZZ_CHECK(!got.odd_tail);
    }
    FUZZ_CHECK(!got.failed);

    // Pieces between line feeds, the last one only when it holds anything.
    std::vector<std::string_view> pieces;      // bytes
    std::vector<std::u16string_view> upieces;  // UTF-16 units
    const size_t count = le || be ? units.size() : body.size();
    for (size_t start = 0; start < count;) {
        const size_t end = le || be ? units.find(u'\n', start) : body.find('\n', start);
        const size_t stop = end == std::string::npos ? count : end;
        if (le || be)
            upieces.push_back(std::u16string_view(units).substr(start, stop - start));
        else
            pieces.push_back(body.substr(start, stop - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const size_t n = le || be ? upieces.size() : pieces.size();
    FUZZ_CHECK(got.text.size() == n);
    auto ends_in_cr = [&](size_t i) {
        return le || be ? !upieces[i].empty() && upieces[i].back() == u'\r'
                        : !pieces[i].empty() && pieces[i].back() == '\r';
    };
    // The first line decides, whether or not a line feed ends it; a last line without one loses its
    // carriage return too.
    const bool crlf = n != 0 && ends_in_cr(0);
    for (size_t i = 0; i < n; ++i) {
        const std::u16string& line = got.text[i];
        const bool cr = crlf && ends_in_cr(i);
        if (le || be) {
            std::u16string_view want = upieces[i];
            if (cr) want.remove_suffix(1);
            FUZZ_CHECK(line == want);
            FUZZ_CHECK(got.ansi[i].empty());
            continue;
        }
        std::string_view want = pieces[i];
        if (cr) want.remove_suffix(1);
        const std::string back = encode_native_name(line);  // a name's own bytes, whatever they are
        FUZZ_CHECK(back == want);
        if (is_valid_utf8(want)) {
            FUZZ_CHECK(line == utf8_to_utf16(want));
            FUZZ_CHECK(got.ansi[i].empty());
        } else {
            FUZZ_CHECK(got.ansi[i] == ansi_to_utf16(want));
        }
    }
}

bool in_catalogue(const AlgorithmInfo* info) {
    const std::vector<AlgorithmInfo>& all = algorithm_catalogue();
    return info == nullptr || (info >= all.data() && info < all.data() + all.size());
}

bool contains_folded(std::u16string_view text, std::string_view lower_ascii) {
    std::u16string folded(text);
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return folded.find(std::u16string(lower_ascii.begin(), lower_ascii.end())) != std::u16string::npos;
}

void check_line(ChecksumLineParser& parser, const ListRules& rules, std::u16string_view line,
                std::vector<ChecksumLine>& written) {
    ChecksumLine out;
    out.name = u"stale";
    out.expected = {0x5a};
    out.tag = u"stale";
    out.escaped = true;
    const LineKind kind = parser.parse(line, out);

    // A line never names a file through a comment mark at its start.
    const std::u16string_view trimmed = trim_white_space(line);
    const bool comment = trimmed.empty() || trimmed.front() == u'#' || trimmed.front() == u';';
    FUZZ_CHECK((kind == LineKind::blank) == comment);
    if (kind == LineKind::unknown_algorithm) {
        FUZZ_CHECK(!out.tag.empty() && algorithm_for_tag(out.tag) == nullptr);
        FUZZ_CHECK(!out.expected.empty());
    }
    if (kind != LineKind::usable) return;

    FUZZ_CHECK(!out.expected.empty());
    FUZZ_CHECK(in_catalogue(out.algorithm));
    if (out.algorithm != nullptr)
        FUZZ_CHECK(out.expected.size() == out.algorithm->digest_size);
    else
        FUZZ_CHECK(!guessed_algorithms(out.expected.size()).empty());
    for (const AlgorithmInfo* info : out.candidates())
        FUZZ_CHECK(in_catalogue(info) && info->digest_size == out.expected.size());
    if (!out.tag.empty())
        FUZZ_CHECK(out.algorithm != nullptr && out.algorithm == algorithm_for_tag(out.tag));
    else
        FUZZ_CHECK(out.algorithm == rules.fixed);  // no user's choice here
    if (!out.escaped) FUZZ_CHECK(line.find(out.name) != std::u16string_view::npos);
    const std::string hex = out.hex();
    FUZZ_CHECK(hex.size() == 2 * out.expected.size() && fuzz::is_lower_hex(hex));
    const std::string base64 = to_base64(out.expected);
    FUZZ_CHECK(contains_folded(line, hex) ||
               line.find(std::u16string(base64.begin(), base64.end())) != std::u16string::npos);

    // Written back as qln writes a line: checked in check_written.
    if (out.tag.empty() && !out.name.empty() && !guessed_algorithms(out.expected.size()).empty() &&
        decode_native_name(encode_native_name(out.name)) == out.name)
        written.push_back(out);
}

// The lines qln writes for the names and digests read, as one list: read back in a list whose name
// says nothing, each is one line again, with the same name and digest.
void check_written(const std::vector<ChecksumLine>& lines) {
    std::string list;
    for (const ChecksumLine& l : lines) {
        const std::string line = checksum_line(l.hex(), l.name);
        FUZZ_CHECK(!line.empty() && line.back() == '\n');
        list += line;
    }
    const std::unique_ptr<InputFile> bytes = memory_input(list);
    ListText text(*bytes);
    ChecksumLineParser parser(list_rules(u""));
    std::u16string line;
    ChecksumLine again;
    for (const ChecksumLine& l : lines) {
        FUZZ_CHECK(text.next(line));
        FUZZ_CHECK(parser.parse(line, again) == LineKind::usable);
        FUZZ_CHECK(again.tag.empty() && again.name == l.name && again.expected == l.expected);
        FUZZ_CHECK(again.guessed() && again.escaped == (line[0] == u'\\'));
    }
    FUZZ_CHECK(!text.next(line));
}

std::u16string ascii_case(std::u16string_view text, bool upper) {
    std::u16string out(text);
    for (char16_t& c : out) {
        if (upper && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (!upper && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return out;
}

// The name tables take any text, and ASCII case never matters to them.
void check_names(std::u16string_view text) {
    const std::u16string lower = ascii_case(text, false), upper = ascii_case(text, true);
    for (const std::u16string* t : {&lower, &upper}) {
        FUZZ_CHECK(is_checksum_list_name(text) == is_checksum_list_name(*t));
        FUZZ_CHECK(algorithm_for_extension(text) == algorithm_for_extension(*t));
        FUZZ_CHECK(algorithm_for_list_name(text) == algorithm_for_list_name(*t));
        FUZZ_CHECK(algorithm_for_tag(text) == algorithm_for_tag(*t));
    }
    const AlgorithmInfo* tag = algorithm_for_tag(text);
    FUZZ_CHECK(in_catalogue(tag) && in_catalogue(algorithm_for_extension(text)) &&
               in_catalogue(algorithm_for_list_name(text)));
    // Blanks around a tag and every "-" in it are no part of it.
    std::u16string no_dashes;
    for (char16_t c : text)
        if (c != u'-') no_dashes.push_back(c);
    FUZZ_CHECK(algorithm_for_tag(no_dashes) == tag);
    FUZZ_CHECK(algorithm_for_tag(u" " + std::u16string(text) + u"\t") == tag);
    // A list's name with or without ".txt" or ".asc".
    if (text.find(u'.') == std::u16string_view::npos) {
        const std::u16string txt = std::u16string(text) + u".TXT", asc = std::u16string(text) + u".asc";
        FUZZ_CHECK(is_checksum_list_name(txt) == is_checksum_list_name(text));
        FUZZ_CHECK(is_checksum_list_name(asc) == is_checksum_list_name(text));
        FUZZ_CHECK(algorithm_for_list_name(txt) == algorithm_for_list_name(text));
    }
    if (!text.empty()) {
        const ListRules rules = list_rules(text);
        FUZZ_CHECK(rules.fixed == algorithm_for_list_name(text) && rules.chosen == nullptr);
        FUZZ_CHECK(rules.sfv == (lower.size() >= 4 && lower.substr(lower.size() - 4) == u".sfv"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::as_view(data, size);
    const std::unique_ptr<InputFile> memory = memory_input(bytes);
    const Lines lines = read_lines(*memory);
    check_decoding(bytes, lines);
    // Each line read again from where the reader said it is reads the same.
    for (size_t i = 0; i < lines.text.size(); ++i) {
        const std::unique_ptr<InputFile> again = memory_input(bytes);
        std::u16string line;
        FUZZ_CHECK(read_list_line(*again, lines.encoding, lines.places[i].first, lines.places[i].second, line));
        FUZZ_CHECK(line == lines.text[i]);
    }

    // The lines do not depend on how much each read returns; a failing read ends them early. (One
    // of the two per input: every reader takes a large buffer, and the fuzzer's speed with it.)
    if (size % 2 == 0) {
        PieceInput pieces(bytes, 1 + size % 7, size);
        const Lines again = read_lines(pieces);
        FUZZ_CHECK(again.text == lines.text && again.ansi == lines.ansi && again.odd_tail == lines.odd_tail &&
                   !again.failed);
    } else {
        PieceInput failing(bytes, 1 + size % 5, size / 2);
        const Lines cut = read_lines(failing);
        FUZZ_CHECK(cut.failed && cut.text.size() <= lines.text.size());
        for (size_t i = 0; i < cut.text.size(); ++i) FUZZ_CHECK(cut.text[i] == lines.text[i]);
    }

    const ListRules sfv_rules = list_rules(u"disc.sfv"), plain_rules = list_rules(u"");
    FUZZ_CHECK(sfv_rules.sfv && !plain_rules.sfv && plain_rules.fixed == nullptr);
    ChecksumLineParser sfv(sfv_rules), plain(plain_rules);
    std::vector<ChecksumLine> written;
    for (const std::u16string& line : lines.text) {
        check_line(sfv, sfv_rules, line, written);
        check_line(plain, plain_rules, line, written);
    }
    if (!written.empty()) check_written(written);

    for (const std::u16string& line : lines.text) check_names(line);
    check_names(fuzz::as_utf16(bytes));
    return 0;
}
