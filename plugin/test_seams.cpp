// The test build's stand-ins: each is inert unless its environment variable is set in the host
// process. This file is compiled into the test build of the plug-in only.
#include "plugin/test_seams.h"

#include <windows.h>

#include <cstdlib>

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

}  // namespace qln_ui::seams
