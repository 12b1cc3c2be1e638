// The test build's stand-ins: each is inert unless its environment variable is set in the host
// process. This file is compiled into the test build of the plug-in only.
#include "plugin/test_seams.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#ifndef QLN_TEST_SEAMS
#error "test_seams.cpp belongs to the test build of the plug-in only"
#endif

namespace qln_ui::seams {

namespace {

bool read_variable(const wchar_t* name, std::wstring& value) {
    wchar_t buffer[1024];
    DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    if (length == 0 || length >= 1024) return false;
    value.assign(buffer, length);
    return true;
}

bool flag(const wchar_t* name) {
    std::wstring value;
    return read_variable(name, value) && value == L"1";
}

// QUILLON_TEST_HOLD_READS is "<bytes>|<name>|<name>...": reads of a file whose name (the last part
// of its path, in any case) is one of the names stop once that many bytes of it have been read.
// True, with the point set in `after`, while the variable holds `path`'s name.
bool held_after(const std::u16string& path, uint64_t& after) {
    std::wstring value;
    if (!read_variable(L"QUILLON_TEST_HOLD_READS", value)) return false;
    size_t bar = value.find(L'|');
    if (bar == std::wstring::npos) return false;
    after = std::wcstoull(value.substr(0, bar).c_str(), nullptr, 10);
    const size_t slash = path.find_last_of(u"\\/");
    const std::wstring name(path.begin() + static_cast<std::ptrdiff_t>(slash == std::u16string::npos ? 0 : slash + 1),
                            path.end());
    while (bar != std::wstring::npos) {
        const size_t start = bar + 1;
        bar = value.find(L'|', start);
        const size_t length = (bar == std::wstring::npos ? value.size() : bar) - start;
        if (CompareStringOrdinal(value.c_str() + start, static_cast<int>(length), name.c_str(),
                                 static_cast<int>(name.size()), TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

// A file whose reads wait at the host's point. A cancelled computation reads on, so that it notices
// the cancel and ends: the viewer waits for its worker when it stops one.
class HeldFile : public qln::InputFile {
public:
    HeldFile(std::unique_ptr<qln::InputFile> file, std::u16string path, qln::CancelFlag cancel)
        : file_(std::move(file)), path_(std::move(path)), cancel_(std::move(cancel)) {}

    bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        uint64_t after = 0;
        while (!(cancel_ && cancel_->load()) && held_after(path_, after)) {
            if (position_ < after) {
                length = static_cast<size_t>(std::min<uint64_t>(length, after - position_));
                break;
            }
            Sleep(2);  // the host lifts the hold by clearing the variable or naming other files
        }
        const bool ok = file_->read(buffer, length, got, error);
        if (ok) position_ += got;
        return ok;
    }

    uint64_t size() override { return file_->size(); }

    bool seek(uint64_t offset) override {
        if (!file_->seek(offset)) return false;
        position_ = offset;
        return true;
    }

    bool changed() override { return file_->changed(); }

private:
    std::unique_ptr<qln::InputFile> file_;
    std::u16string path_;
    qln::CancelFlag cancel_;
    uint64_t position_ = 0;
};

// QUILLON_TEST_CHANGE_AFTER_READ=1: a stand-in for another program that appends a byte to the file
// right after the first read of it.
class ChangingFile : public qln::InputFile {
public:
    ChangingFile(std::unique_ptr<qln::InputFile> file, std::u16string path)
        : file_(std::move(file)), path_(std::move(path)) {}

    bool read(uint8_t* buffer, size_t length, size_t& got, uint32_t& error) override {
        const bool ok = file_->read(buffer, length, got, error);
        if (!written_) {
            written_ = true;
            HANDLE out =
                CreateFileW(reinterpret_cast<const wchar_t*>(path_.c_str()), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
            DWORD n = 0;
            WriteFile(out, "!", 1, &n, nullptr);
            CloseHandle(out);
        }
        return ok;
    }

    uint64_t size() override { return file_->size(); }
    bool seek(uint64_t offset) override { return file_->seek(offset); }
    bool changed() override { return file_->changed(); }

private:
    std::unique_ptr<qln::InputFile> file_;
    std::u16string path_;
    bool written_ = false;
};

}  // namespace

// QUILLON_TEST_SAVE_AS is "<filter index>|<path>", the answer a user would give the save dialog.
bool save_dialog_answer(SaveDialogAnswer& answer) {
    std::wstring value;
    if (!read_variable(L"QUILLON_TEST_SAVE_AS", value)) return false;
    size_t bar = value.find(L'|');
    if (bar == std::wstring::npos) return false;
    answer.filter_index = static_cast<int>(std::wcstol(value.substr(0, bar).c_str(), nullptr, 10));
    answer.path = value.substr(bar + 1);
    return true;
}

bool fail_export_write() { return flag(L"QUILLON_TEST_FAIL_WRITE"); }

bool fail_worker_start() { return flag(L"QUILLON_TEST_FAIL_WORKER"); }

qln::FileOpener file_opener(const qln::CancelFlag& cancel) {
    const bool change_after_read = flag(L"QUILLON_TEST_CHANGE_AFTER_READ");
    return [cancel, change_after_read](const std::u16string& path, uint32_t& error) -> std::unique_ptr<qln::InputFile> {
        std::unique_ptr<qln::InputFile> file = qln::open_input_file(path, error);
        if (!file) return nullptr;
        uint64_t after = 0;
        if (held_after(path, after)) file = std::make_unique<HeldFile>(std::move(file), path, cancel);
        if (change_after_read) file = std::make_unique<ChangingFile>(std::move(file), path);
        return file;
    };
}

}  // namespace qln_ui::seams
