// Stand-ins for what a person does in system dialogs, for failures that cannot be caused from
// outside, and for a computation that takes as long as the test host wants, so the host can drive
// the export, the worker start and a running computation without a human or a clock.
// They exist only in the test build of the plug-in (QLN_TEST_SEAMS, test_seams.cpp). In the shipped
// plug-in they are constants: no code, no environment variable, nothing a user could switch on.
#pragma once

#include <cstddef>
#include <string>

#include "services/file_hashing.h"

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
// How a computation stopped by `cancel` opens its files. Reads of the files the test host names
// wait at the point it set until it lifts the hold or the computation is cancelled, so that the
// host finds the computation running however fast the machine is. When the host asks, a stand-in
// for another program writes to each file right after the first read of it.
qln::FileOpener file_opener(const qln::CancelFlag& cancel);
#else
constexpr bool save_dialog_answer(SaveDialogAnswer&) { return false; }
constexpr bool fail_export_write() { return false; }
constexpr bool fail_worker_start() { return false; }
constexpr std::nullptr_t file_opener(const qln::CancelFlag&) { return nullptr; }  // the system's own opening
#endif

}  // namespace seams

}  // namespace qln_ui
