#include "services/list_text.h"

#include <algorithm>
#include <cstring>

#include "platform/system_text.h"

namespace qln {
namespace {

constexpr size_t kListPiece = 1 << 20;
constexpr size_t kLongestLine = 1 << 20;

class MemoryInput : public InputFile {
public:
    explicit MemoryInput(std::string_view bytes) : bytes_(bytes) {}
    bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t&) override {
        got = std::min(length, bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, got);
        at_ += got;
        return true;
    }
    uint64_t size() override { return bytes_.size(); }
    bool seek(uint64_t offset) override {
        at_ = static_cast<size_t>(std::min<uint64_t>(offset, bytes_.size()));
        return true;
    }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

// A line's bytes as the characters of its encoding.
void decode_line(const std::string& raw, ListEncoding encoding, std::u16string& line, std::u16string* ansi) {
    line.clear();
    if (is_utf16(encoding)) {
        line.reserve(raw.size() / 2);
        for (size_t i = 0; i + 1 < raw.size(); i += 2) line.push_back(list_unit(raw.data() + i, encoding));
    } else if (!backslash_separates()) {
        // A name's own bytes, whatever they are, as the file system has them.
        line = decode_native_name(raw);
        if (ansi != nullptr && !is_valid_utf8(raw)) *ansi = ansi_to_utf16(raw);
    } else {
        line = is_valid_utf8(raw) ? utf8_to_utf16(raw) : ansi_to_utf16(raw);
    }
}

}  // namespace

std::string encode_list_text(std::u16string_view text, ListEncoding encoding) {
    if (!is_utf16(encoding)) return encode_native_name(text);
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) append_utf16_unit(bytes, c, encoding == ListEncoding::utf16be);
    return bytes;
}

std::string list_line_end(const TextForm& text) { return encode_list_text(text.crlf ? u"\r\n" : u"\n", text.encoding); }

std::unique_ptr<InputFile> memory_input(std::string_view bytes) { return std::make_unique<MemoryInput>(bytes); }

// Reads more of the file into the buffer, keeping what is not yet used.
bool ListText::fill() {
    if (eof_ || failed_) return false;
    // A small list gets a buffer of its size; one of unknown size (a pipe) the whole piece.
    if (buffer_.empty()) buffer_ = ReadBuffer(std::clamp<uint64_t>(file_.size() + 1, 4096, kListPiece));
    if (start_ != 0) {
        // What is not yet used moves to end at a page boundary, where the next read then lands
        // (ReadBuffer says why). Offsets in the file are passed_ + index, modulo 2^64.
        const size_t left = end_ - start_;
        size_t at = (left + kPageSize - 1) / kPageSize * kPageSize - left;
        if (at + left >= buffer_.size()) at = 0;  // no room to read after it there: the front
        std::memmove(buffer_.data() + at, buffer_.data() + start_, left);
        passed_ += start_ - at;
        start_ = at;
        end_ = at + left;
    }
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2, end_);  // one line longer than the piece
    size_t got = 0;
    if (!file_.read(buffer_.data() + end_, buffer_.size() - end_, got, error_)) {
        failed_ = true;
        return false;
    }
    if (got == 0) {
        eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

// The next line's bytes, line end excluded (for UTF-16, the bytes of its units).
bool ListText::next_raw(std::string& raw) {
    if (encoding_ == Encoding::unknown) {
        while (end_ - start_ < 3 && fill()) {}
        if (failed_) return false;
        const uint8_t* b = buffer_.data() + start_;
        const size_t n = end_ - start_;
        if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
            encoding_ = Encoding::utf16le;
            start_ += 2;
        } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
            encoding_ = Encoding::utf16be;
            start_ += 2;
        } else {
            encoding_ = Encoding::bytes;
            if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) start_ += 3;
        }
    }
    const size_t unit = is_utf16(encoding_) ? 2 : 1;
    size_t scan = start_;
    too_long_ = false;
    line_offset_ = passed_ + start_;
    for (;;) {
        // Look for a line feed from where the last look stopped.
        size_t at = scan;
        bool found = false;
        if (unit == 1) {
            const void* lf = std::memchr(buffer_.data() + at, '\n', end_ - at);
            found = lf != nullptr;
            at = found ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - buffer_.data()) : end_;
        }
        for (; !found && at + unit <= end_; at += unit) {
            if (list_unit(buffer_.data() + at, encoding_) == u'\n') {
                found = true;
                break;
            }
        }
        if (found) {
            raw.assign(reinterpret_cast<const char*>(buffer_.data() + start_), too_long_ ? 0 : at - start_);
            start_ = at + unit;
            if (too_long_) return true;
            break;
        }
        // No name is this long: what is read of such a line is let go, so memory stays bounded.
        if (at - start_ >= kLongestLine) {
            too_long_ = true;
            start_ = at;
        }
        const size_t scanned = at - start_;
        if (!fill()) {
            if (failed_) return false;
            if (start_ == end_) {  // the end, after a final line feed, or of a line let go
                raw.clear();
                return too_long_;
            }
            const size_t whole = (end_ - start_) / unit * unit;
            if (whole != end_ - start_) odd_tail_ = true;
            raw.assign(reinterpret_cast<const char*>(buffer_.data() + start_), too_long_ ? 0 : whole);
            start_ = end_;
            if (whole == 0 || too_long_) return too_long_;
            break;  // the last line, without a line end
        }
        scan = start_ + scanned;
    }
    // The list's line end is the one its first line has.
    auto ends_in_cr = [&] {
        if (raw.size() < unit) return false;
        const char* p = raw.data() + raw.size() - unit;
        return unit == 1 ? p[0] == '\r' : list_unit(p, encoding_) == u'\r';
    };
    if (crlf_ < 0) crlf_ = ends_in_cr() ? 1 : 0;
    if (crlf_ == 1 && ends_in_cr()) raw.resize(raw.size() - unit);
    return true;
}

bool ListText::next(std::u16string& line, std::u16string* ansi) {
    if (ansi != nullptr) ansi->clear();
    if (!next_raw(raw_)) return false;
    decode_line(raw_, encoding_, line, ansi);
    return true;
}

bool read_list_line(InputFile& file, ListEncoding encoding, uint64_t offset, size_t length, std::u16string& line) {
    if (length > kLongestLine || !file.seek(offset)) return false;
    std::string raw(length, '\0');
    size_t have = 0;
    while (have < length) {
        size_t got = 0;
        uint32_t error = 0;
        if (!file.read(reinterpret_cast<uint8_t*>(raw.data()) + have, length - have, got, error) || got == 0)
            return false;
        have += got;
    }
    decode_line(raw, encoding, line, nullptr);
    return true;
}

}  // namespace qln
