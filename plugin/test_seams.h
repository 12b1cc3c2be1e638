// Stand-ins for what a person does in system dialogs and for failures that cannot be caused from
// outside, so the test host can drive the export and the worker start without a human.
// They exist only in the test build of the plug-in (QLN_TEST_SEAMS, test_seams.cpp). In the shipped
// plug-in they are constants: no code, no environment variable, nothing a user could switch on.
#pragma once

#include <string>

namespace qln_ui {

// What the save dialog answered.
struct SaveDialogAnswer {
    std::wstring path;
    int filter_index = 1;  // 1-based, as the save dialog reports it
};

namespace seams {

#ifdef QLN_TEST_SEAMS
// True, with the answer filled in, when the test host has given one in place of the dialog.
bool save_dialog_answer(SaveDialogAnswer& answer);
// True when the test host wants the export's write to fail.
bool fail_export_write();
// True when the test host wants the worker thread to fail to start.
bool fail_worker_start();
#else
constexpr bool save_dialog_answer(SaveDialogAnswer&) { return false; }
constexpr bool fail_export_write() { return false; }
constexpr bool fail_worker_start() { return false; }
#endif

}  // namespace seams

}  // namespace qln_ui
