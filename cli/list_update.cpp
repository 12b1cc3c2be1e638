#include "cli/list_update.h"

#include <algorithm>

#include "platform/system_text.h"
#include "services/listed_names.h"

namespace qln {

namespace {

// The last character of a list that ends with the bytes `tail`, in its encoding; 0 for none.
char16_t last_character(std::string_view tail, ListEncoding encoding) {
    const size_t unit = is_utf16(encoding) ? 2 : 1;
    if (tail.size() < unit) return 0;
    if (unit == 1) return static_cast<unsigned char>(tail.back());
    return list_unit(tail.data() + tail.size() - 2, encoding);
}

}  // namespace

bool ListUpdate::begin(const ListForm& form, std::string& reason) {
    form_ = form;
    current_ = current_directory();
    const std::u16string folder = ListedNames::for_list(list_).list_folder;
    list_folder_ = normal_path(folder.empty() ? u"." : folder, current_);

    uint32_t error = 0;
    std::unique_ptr<InputFile> source = open_input_file(list_, error);
    if (source == nullptr) {
        reason = display_utf8(system_error_text(error));
        return false;
    }
    // A fresh name beside the list: never one that exists, so nothing else is ever overwritten.
    const std::u16string stem = list_ + u".qln-update-";
    for (int attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
        const std::string number = std::to_string(attempt);
        temporary_ = stem + std::u16string(number.begin(), number.end()) + u".tmp";
        file_ = create_new_file(temporary_, list_, error);
        if (file_ == nullptr && path_exists(temporary_)) continue;
        if (file_ == nullptr) break;
    }
    if (file_ == nullptr) {
        temporary_.clear();
        reason = display_utf8(system_error_text(error));
        return false;
    }
    std::vector<uint8_t> buffer(1 << 16);
    std::string tail;  // the last bytes copied
    for (;;) {
        size_t got = 0;
        if (!source->read(buffer.data(), buffer.size(), got, error)) {
            reason = display_utf8(system_error_text(error));
            return false;
        }
        if (got == 0) break;
        copied_ += got;
        const std::string_view piece(reinterpret_cast<const char*>(buffer.data()), got);
        if (!file_->write(piece, error)) {
            reason = display_utf8(system_error_text(error));
            return false;
        }
        tail.append(piece.substr(piece.size() - std::min<size_t>(piece.size(), 2)));
        tail.erase(0, tail.size() - std::min<size_t>(tail.size(), 2));
    }
    // Lines written after half a character would be read a byte out of step.
    const bool utf16 = is_utf16(form_.text.encoding);
    if (utf16 && copied_ % 2 != 0) {
        reason = "the list ends in half a character";
        return false;
    }
    // A last line without its line end gets one; one that ends in a carriage return alone, the line
    // feed that completes it (a second carriage return would become part of its name).
    const char16_t last = last_character(tail, form_.text.encoding);
    if (last != 0 && last != u'\n' &&
        !file_->write(list_line_end({form_.text.encoding, form_.text.crlf && last != u'\r'}), error)) {
        reason = display_utf8(system_error_text(error));
        return false;
    }
    return true;
}

std::u16string ListUpdate::listed_name(std::u16string_view path) const {
    const char16_t separator = form_.line.separator_backslash ? u'\\' : u'/';
    std::u16string name = relative_path(list_folder_, normal_path(path, current_), separator);
    if (separator != u'/') std::replace(name.begin(), name.end(), u'/', separator);
    // "-" in a list is standard input.
    if (name == u"-") name = std::u16string(u".") + separator + name;
    return name;
}

bool ListUpdate::add(std::u16string_view path, const std::vector<uint8_t>& digest, std::string& reason) {
    uint32_t error = 0;
    const std::optional<std::string> line = list_line(form_, listed_name(path), digest);
    if (!line) {
        reason = "an SFV line cannot hold this name";
        return false;
    }
    if (!file_->write(*line, error)) {
        reason = display_utf8(system_error_text(error));
        return false;
    }
    ++added_;
    return true;
}

bool ListUpdate::commit(std::string& reason) {
    uint32_t error = 0;
    if (file_size_by_name(list_) != copied_) {
        reason = "the list changed while files were added";
        drop();  // closes the new file first: Windows deletes no file that is open
        return false;
    }
    std::unique_ptr<OutputFile> file = std::move(file_);
    if (!file->finish(error) || !replace_file(temporary_, list_, error)) {
        reason = display_utf8(system_error_text(error));
        file.reset();
        drop();
        return false;
    }
    temporary_.clear();
    return true;
}

void ListUpdate::drop() {
    file_.reset();
    if (!temporary_.empty()) delete_file(temporary_);
    temporary_.clear();
}

}  // namespace qln
