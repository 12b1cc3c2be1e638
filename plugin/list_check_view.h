// The list check: the files a checksum list names, one row per usable line of the list, checked on a
// worker. Its state is the Viewer's `check` record; here it is shown, started and fed with the
// worker's news. The rows keep only where their line is and their verdict: what a row shows is read
// again from the list.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugin/viewer.h"

namespace qln_ui {

// Row `row` of the list on show, read again from the list file (the rows on screen are kept
// meanwhile); null when the file no longer holds it.
const qln::ListedRow* listed_row(const Viewer& v, size_t row);
// The verdict kept for row `row`, read again as `r`.
qln::ListedVerdict listed_verdict(const Viewer& v, size_t row, const qln::ListedRow& r);
// Reads the rows `rows` (any order, each once) of the list on show again and gives each to `visit`
// with its row number, in list order.
void visit_listed_rows(const Viewer& v, std::vector<size_t> rows,
                       const std::function<void(size_t, const qln::ListedRow&)>& visit);
// The row number shown at a place of the list check, or SIZE_MAX.
size_t shown_row(const Viewer& v, int place);
// The text of a cell of the list check: File (with where a name leading outside points),
// Algorithm, Verdict (with an error's reason), Expected, Actual (for a mismatch).
std::wstring list_cell_text(const Viewer& v, size_t row, int column);
// Answers the virtual list's request for a cell's text.
void give_cell_text(Viewer& v, NMLVDISPINFOW& info);

// The list check's rows: their number and order (failures first when asked) from the verdicts,
// then repaints them.
void fill_check_list(Viewer& v);
// Sizes the list check's five columns to the list's width.
void fit_check_columns(Viewer& v);
// "Failures first" switched from the Verdict column's header.
void toggle_failures_first(Viewer& v);

// Forgets the last check: its rows, verdicts and the rows read again.
void forget_list_check(Viewer& v);
// Before the first check, when the settings do not compute at once.
void show_list_check_idle(Viewer& v);
// Stops what runs, forgets the last check's rows and starts a worker that reads the list and checks
// the files it names.
void start_list_check(Viewer& v);
// Takes what the list check's worker has put in the shared record since the last news.
void on_list_news(Viewer& v, int32_t generation);

}  // namespace qln_ui
