#include "cli/list_update.h"

#include <algorithm>

#include "core/catalogue.h"
#include "platform/system_text.h"

namespace qln {

namespace {

// New lines wait in memory up to this many bytes, then in a scratch file.
constexpr size_t kLinesInMemory = 8u << 20;
constexpr size_t kPiece = 1u << 16;

// What the list's bytes are checked by: any digest no edit could keep by chance.
HasherPtr new_digest() { return find_algorithm("sha2-256")->factory(); }

// The last character of a list that ends with the bytes `tail`, in its encoding; 0 for none.
char16_t last_character(std::string_view tail, ListEncoding encoding) {
    const size_t unit = is_utf16(encoding) ? 2 : 1;
    if (tail.size() < unit) return 0;
    if (unit == 1) return static_cast<unsigned char>(tail.back());
    return list_unit(tail.data() + tail.size() - 2, encoding);
}

std::string error_text(uint32_t error) { return display_utf8(system_error_text(error)); }

}  // namespace

// The list as the check reads it, from its start: what it gives is counted and digested.
class ListUpdate::Reader : public InputFile {
public:
    explicit Reader(ListUpdate& update) : update_(update) {
        uint32_t error = 0;
        if (!update_.file_->size(size_, error)) size_ = 0;
    }
    bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        if (!update_.file_->read_at(update_.read_, buffer, length, got, error)) return false;
        if (got == 0) {
            update_.read_to_end_ = true;
            return true;
        }
        update_.digest_->update(buffer, got);
        update_.read_ += got;
        const std::string_view piece(reinterpret_cast<const char*>(buffer), got);
        update_.tail_.append(piece.substr(piece.size() - std::min<size_t>(piece.size(), 2)));
        update_.tail_.erase(0, update_.tail_.size() - std::min<size_t>(update_.tail_.size(), 2));
        return true;
    }
    uint64_t size() override { return size_; }

private:
    ListUpdate& update_;
    uint64_t size_ = 0;
};

ListUpdate::ListUpdate(std::u16string list_path) : list_(std::move(list_path)), digest_(new_digest()) {}

ListUpdate::~ListUpdate() = default;

bool ListUpdate::open(uint32_t& error) {
    file_ = open_file_in_place(list_, error);
    return file_ != nullptr;
}

std::unique_ptr<InputFile> ListUpdate::reader() { return std::make_unique<Reader>(*this); }

bool ListUpdate::begin(const ListForm& form, NameBase base, std::string& reason) {
    form_ = form;
    base_ = base;
    current_ = current_directory();
    const std::u16string folder = ListedNames::for_list(list_).list_folder;
    list_folder_ = normal_path(folder.empty() ? u"." : folder, current_);
    if (file_ == nullptr || !read_to_end_) {
        reason = "the list was not read to its end";
        return false;
    }
    read_digest_ = digest_->final();
    // Lines written after half a character would be read a byte out of step.
    if (is_utf16(form_.text.encoding) && read_ % 2 != 0) {
        reason = "the list ends in half a character";
        return false;
    }
    // A last line without its line end gets one; one that ends in a carriage return alone, the line
    // feed that completes it (a second carriage return would become part of its name).
    const char16_t last = last_character(tail_, form_.text.encoding);
    if (last != 0 && last != u'\n')
        return keep(list_line_end({form_.text.encoding, form_.text.crlf && last != u'\r'}), reason);
    return true;
}

std::u16string ListUpdate::listed_name(std::u16string_view path) const {
    const char16_t separator = form_.line.separator_backslash ? u'\\' : u'/';
    const std::u16string full = normal_path(path, current_);
    std::u16string name;
    switch (base_) {
        case NameBase::list_folder: name = relative_path(list_folder_, full, separator); break;
        case NameBase::current_folder: name = relative_path(normal_path(u".", current_), full, separator); break;
        case NameBase::absolute: name = full; break;
    }
    if (separator != u'/') std::replace(name.begin(), name.end(), u'/', separator);
    // "-" in a list is standard input.
    if (name == u"-") name = std::u16string(u".") + separator + name;
    return name;
}

bool ListUpdate::keep(std::string_view bytes, std::string& reason) {
    lines_.append(bytes);
    if (lines_.size() < kLinesInMemory) return true;
    uint32_t error = 0;
    if (scratch_ == nullptr) scratch_ = create_scratch_file(error);
    // Without a scratch file the lines stay in memory: a system without a temporary folder is served.
    if (scratch_ == nullptr) return true;
    if (!scratch_->append(lines_, error)) {
        reason = error_text(error);
        return false;
    }
    scratched_ += lines_.size();
    lines_.clear();
    return true;
}

bool ListUpdate::add(std::u16string_view path, const std::vector<uint8_t>& digest, std::string& reason) {
    const std::u16string name = listed_name(path);
    const std::optional<std::string> line = list_line(form_, name, digest);
    if (!line) {
        reason = list_text_holds(name, form_.text.encoding) ? "an SFV line cannot hold this name"
                 : is_utf16(form_.text.encoding) ? "a UTF-16 list cannot hold this name, which is no UTF-16 text"
                                                 : "a UTF-8 list cannot hold this name, which is no UTF-16 text";
        return false;
    }
    if (!keep(*line, reason)) return false;
    ++added_;
    return true;
}

bool ListUpdate::unchanged(std::string& reason) {
    uint32_t error = 0;
    // The same file under the list's name: not one put in its place (sed -i, an editor's save).
    const std::optional<FileIdentity> named = file_identity(list_);
    if (!named || *named != file_->identity()) {
        reason = "the list was replaced while files were added";
        return false;
    }
    uint64_t size = 0;
    if (!file_->size(size, error)) {
        reason = error_text(error);
        return false;
    }
    // The same bytes, as many as the check read: an edit of the same size shows in the digest.
    HasherPtr digest = new_digest();
    std::vector<uint8_t> buffer(kPiece);
    for (uint64_t at = 0; at < read_;) {
        size_t got = 0;
        if (!file_->read_at(at, buffer.data(), static_cast<size_t>(std::min<uint64_t>(kPiece, read_ - at)), got,
                            error)) {
            reason = error_text(error);
            return false;
        }
        if (got == 0) break;
        digest->update(buffer.data(), got);
        at += got;
    }
    if (size != read_ || digest->final() != read_digest_) {
        reason = "the list changed while files were added";
        return false;
    }
    return true;
}

bool ListUpdate::commit(std::string& reason) {
    uint32_t error = 0;
    if (!file_->lock(error)) {
        reason = error_text(error);
        return false;
    }
    if (!unchanged(reason)) return false;
    // The lines go on whole: a Ctrl-C or kill now waits for them, and a write that fails (a full
    // disk) takes back what it wrote.
    const HeldSignals held;
    auto failed = [&](uint32_t code) {
        reason = code == 0 ? "the new lines could not be read back" : error_text(code);
        uint32_t ignored = 0;
        file_->truncate(read_, ignored);
        return false;
    };
    uint64_t at = read_;
    std::vector<uint8_t> buffer(kPiece);
    for (uint64_t from = 0; from < scratched_;) {
        size_t got = 0;
        if (!scratch_->read_at(from, buffer.data(), buffer.size(), got, error) || got == 0) return failed(error);
        if (!file_->write_at(at, std::string_view(reinterpret_cast<const char*>(buffer.data()), got), error))
            return failed(error);
        from += got;
        at += got;
    }
    if (!file_->write_at(at, lines_, error) || !file_->flush(error)) return failed(error);
    return true;
}

}  // namespace qln
