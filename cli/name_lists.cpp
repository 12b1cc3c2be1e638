/*
 * Hands out the names in a list one record per call, split at line ends or at NUL bytes. The
 * separator fixes the path: lines come from ListText, while NUL-ended names are cut from a buffer
 * here and decoded singly. Both paths count records in number_, and a bad record does not stop
 * later calls.
 */
#include "cli/name_lists.h"

#include <algorithm>
#include <cstring>

namespace qln {
namespace {

constexpr size_t kReadSize = 65536;
constexpr size_t kLongestName = 1u << 20;

}  // namespace

NameListReader::NameListReader(std::unique_ptr<InputFile> file, NameSeparator separator)
    : file_(std::move(file)), separator_(separator) {
    if (separator_ == NameSeparator::line) text_ = std::make_unique<ListText>(*file_);
}

ListRecord NameListReader::next(std::u16string& name) {
    if (separator_ == NameSeparator::nul) return next_nul(name);
    for (;;) {
        if (!text_->next(name)) {
            if (!text_->failed()) return ListRecord::end;
            error_ = text_->error();
            return ListRecord::failed;
        }
        ++number_;
        if (text_->too_long()) return ListRecord::too_long;
        if (name.find(u'\0') != std::u16string::npos) return ListRecord::holds_nul;
        // Blank lines are skipped but counted: in "a", "", "b", the name b is record 3.
        if (!name.empty()) return ListRecord::name;
    }
}

ListRecord NameListReader::next_nul(std::u16string& name) {
    std::string bytes;
    bool too_long = false;
    for (;;) {
        if (start_ == end_) {
            if (eof_) {
                // "a\0" ends here without an extra empty name; "a\0b" still gives b first.
                if (bytes.empty() && !too_long) return ListRecord::end;
                break;  // the last name, without its NUL
            }
            if (buffer_.empty()) buffer_.resize(kReadSize);
            size_t got = 0;
            if (!file_->read(buffer_.data(), buffer_.size(), got, error_)) return ListRecord::failed;
            start_ = 0;
            end_ = got;
            eof_ = got == 0;
            continue;
        }
        const uint8_t* from = buffer_.data() + start_;
        const auto* nul = static_cast<const uint8_t*>(std::memchr(from, 0, end_ - start_));
        const size_t take = nul != nullptr ? static_cast<size_t>(nul - from) : end_ - start_;
        // An over-long name is dropped, yet read on to its NUL, so memory stays bounded and the
        // next call starts at the next name.
        if (!too_long && bytes.size() + take > kLongestName) {
            too_long = true;
            bytes.clear();
        }
        if (!too_long) bytes.append(reinterpret_cast<const char*>(from), take);
        start_ += take;
        if (nul != nullptr) {
            // Steps past the NUL, which would otherwise read as an empty name next time.
            ++start_;
            break;
        }
    }
    ++number_;
    if (too_long) return ListRecord::too_long;
    if (bytes.empty()) return ListRecord::empty;
    name = decode_native_name(bytes);
    return ListRecord::name;
}

}  // namespace qln
