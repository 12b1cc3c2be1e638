#include "plugin/viewer_layout.h"

#include <algorithm>
#include <cwchar>

#include "plugin/hashing_view.h"
#include "plugin/list_check_view.h"
#include "plugin/ui_util.h"
#include "plugin/viewer_controls.h"

namespace qln_ui {

namespace {

// The buttons of the bottom row, from its right end; the mode button follows them, wider.
constexpr int kButtonRow[] = {kIdRecalc, kIdSettings, kIdExport, kIdCopyAll};

// The height of a line of text in a font.
int line_height(HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return static_cast<int>(metrics.tmHeight);
}

// A control's place in the viewer's client area.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Hands out the rows of a column from its top down: each row starts where the one above it, and
// the space after that, ends.
class RowStack {
public:
    RowStack(int left, int top, int width) : left_(left), next_top_(top), width_(width) {}
    Box row(int height) { return row(height, width_); }
    Box row(int height, int width) {
        const Box box{left_, next_top_, width, height};
        next_top_ += height;
        return box;
    }
    void space(int height) { next_top_ += height; }
    int next_top() const { return next_top_; }

private:
    int left_;
    int next_top_;
    int width_;
};

// The left `width` of a row, as a column of its own; the row keeps the rest.
Box cut_left(Box& row, int width) {
    const Box column{row.x, row.y, width, row.height};
    row.x += width;
    row.width -= width;
    return column;
}

// The right `width` of a row, as a column of its own; the row keeps the rest, less `gap`.
Box cut_right(Box& row, int width, int gap) {
    const Box column{row.x + row.width - width, row.y, width, row.height};
    row.width -= width + gap;
    return column;
}

// The lengths the viewer's layout is made of, at its DPI. Heights follow the fonts, so that a
// large hash font or system font is never clipped; the scaled lengths are the least they get.
struct Lengths {
    int margin = 0;       // around the controls, and between the list and the progress bar
    int gap = 0;          // between rows, and between buttons
    int text_row = 0;     // a line in the bold font: the title, the compare verdict, a checksum line
    int compare_row = 0;  // the compare box, in the hash font
    int progress_row = 0;
    int progress_gap = 0;  // between the progress bar and the status line
    int status_row = 0;
    int button_row = 0;
    int button_width = 0;    // wide enough for every caption a button of the bottom row shows
    int label_width = 0;     // wide enough for both captions of the compare label
    int label_drop = 0;      // from the top of the compare row to the compare label's top
    int failures_width = 0;  // the list check's "Failures first" check box
    int mode_width = 0;      // the button between the list check and the hashing view
};

Lengths measure_lengths(const Viewer& v) {
    const int dpi = v.dpi;
    const int ui_height = line_height(v.ui_font);
    Lengths len;
    len.margin = scale(8, dpi);
    len.gap = len.margin / 2;
    len.text_row = std::max(scale(22, dpi), line_height(v.ui_bold_font) + scale(6, dpi));
    len.compare_row = std::max(scale(26, dpi), line_height(v.hash_font) + scale(10, dpi));
    len.progress_row = scale(8, dpi);
    len.progress_gap = scale(2, dpi);
    len.status_row = std::max(scale(18, dpi), ui_height + scale(4, dpi));
    len.button_row = std::max(scale(26, dpi), ui_height + scale(10, dpi));
    len.button_width = scale(92, dpi);
    for (int id : kButtonRow) len.button_width = std::max(len.button_width, caption_width(v, id, v.ui_font));
    len.mode_width = std::max(len.button_width, caption_width(v, kIdModeButton, v.ui_font));
    len.label_width = std::max(scale(104, dpi), caption_width(v, kIdCompareLabel, v.ui_font));
    len.label_drop = scale(4, dpi) + (len.compare_row - scale(26, dpi)) / 2;
    len.failures_width = caption_width(v, kIdFailuresFirst, v.ui_font);
    return len;
}

// One box per control, found by its id.
class Places {
public:
    Box& operator[](int id) { return boxes_[static_cast<size_t>(id - kIdTitle)]; }
    const Box& at(size_t index) const { return boxes_[index]; }

private:
    Box boxes_[kViewerControlCount];
};

// Where every control stands for a client area of `client_width` × `client_height`.
Places place_controls(const Viewer& v, int client_width, int client_height) {
    const Lengths len = measure_lengths(v);
    const int lines = static_cast<int>(v.hashing.checkfile_lines.size());
    const int content_width = client_width - 2 * len.margin;
    // The progress bar and the status line keep a little width in a window too narrow for the margins.
    const int footer_width = std::max(content_width, scale(60, v.dpi));
    Places places;

    RowStack rows(len.margin, len.margin, content_width);
    places[kIdTitle] = rows.row(len.text_row);
    rows.space(len.gap);
    Box& compare_box = places[kIdCompareEdit] = rows.row(len.compare_row);
    Box& compare_label = places[kIdCompareLabel] = cut_left(compare_box, len.label_width);
    compare_label.y += len.label_drop;
    compare_label.height = len.text_row;
    // The list check's verdict line stands where the compare box does, "Failures first" at its end.
    Box list_line{len.margin, compare_box.y, content_width, compare_box.height};
    places[kIdFailuresFirst] = cut_right(list_line, len.failures_width, len.gap);
    rows.space(len.gap);
    if (checking_list(v)) {
        places[kIdCompareResult] = list_line;
    } else {
        places[kIdCompareResult] = rows.row(len.text_row);
        Box& checksum_lines = places[kIdCheckfileResult] = rows.row(lines * len.text_row);
        checksum_lines.height = std::max(lines, 1) * len.text_row;  // hidden while there are none
        rows.space(len.gap);
    }
    // The list takes the height the rows below it leave, and never less than 40 pixels: a window
    // too small for all of it pushes the rows below out of sight.
    const int below_list =
        len.margin + len.progress_row + len.progress_gap + len.status_row + len.gap + len.button_row + len.margin;
    places[kIdList] = places[kIdCheckList] = rows.row(std::max(client_height - rows.next_top() - below_list, 40));
    rows.space(len.margin);
    places[kIdProgress] = rows.row(len.progress_row, footer_width);
    rows.space(len.progress_gap);
    places[kIdStatus] = rows.row(len.status_row, footer_width);
    rows.space(len.gap);
    // The buttons from the right end of their row.
    Box buttons = rows.row(len.button_row);
    for (int id : kButtonRow) places[id] = cut_right(buttons, len.button_width, len.gap);
    places[kIdModeButton] = cut_right(buttons, len.mode_width, len.gap);
    return places;
}

// The title line's text for its width: the name shortened in its middle, so that the size and date
// after it stay visible.
void fit_title(Viewer& v) {
    if (v.title_name.empty() && v.title_tail.empty()) return;
    RECT client{};
    GetClientRect(v.title_label, &client);
    const int width = client.right - client.left;
    HDC dc = GetDC(v.title_label);
    HGDIOBJ old = SelectObject(dc, v.ui_bold_font);
    auto fits = [&](const std::wstring& text) {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx <= width;
    };
    const std::wstring& name = v.title_name;
    auto shortened = [&](size_t keep) {
        size_t head = (keep + 1) / 2, tail = keep / 2;
        // Never split a surrogate pair.
        if (head > 0 && IS_HIGH_SURROGATE(name[head - 1])) --head;
        if (tail > 0 && IS_LOW_SURROGATE(name[name.size() - tail])) --tail;
        return name.substr(0, head) + L"\u2026" + name.substr(name.size() - tail);
    };
    std::wstring text = name + v.title_tail;
    if (!fits(text) && !name.empty()) {
        size_t low = 0, high = name.size() - 1;  // the most characters that fit, searched
        while (low < high) {
            size_t mid = (low + high + 1) / 2;
            if (fits(shortened(mid) + v.title_tail))
                low = mid;
            else
                high = mid - 1;
        }
        text = shortened(low) + v.title_tail;
    }
    SelectObject(dc, old);
    ReleaseDC(v.title_label, dc);
    if (window_text(v.title_label) != text) SetWindowTextW(v.title_label, text.c_str());
}

}  // namespace

void layout_controls(Viewer& v) {
    RECT client{};
    GetClientRect(v.hwnd, &client);
    const Places places = place_controls(v, client.right - client.left, client.bottom - client.top);
    // Moved without copying their old pixels, which would leave text drawn at the old place.
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS;
    HDWP batch = BeginDeferWindowPos(static_cast<int>(kViewerControlCount));
    for (size_t i = 0; i < kViewerControlCount; ++i) {
        const HWND control = v.*viewer_controls()[i].field;
        const Box& b = places.at(i);
        if (batch) batch = DeferWindowPos(batch, control, nullptr, b.x, b.y, b.width, b.height, flags);
        if (!batch) SetWindowPos(control, nullptr, b.x, b.y, b.width, b.height, flags);
    }
    if (batch) EndDeferWindowPos(batch);
    ShowWindow(v.checkfile_result, control_shown(v, control_row(kIdCheckfileResult)) ? SW_SHOW : SW_HIDE);
    fit_title(v);
    fit_columns(v);
    fit_check_columns(v);
}

void update_file_line(Viewer& v) {
    std::wstring path = to_wide(v.file_path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    std::wstring date;
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        v.file_size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        FILETIME local{};
        SYSTEMTIME t{};
        if (FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &t)) {
            wchar_t text[32];
            std::swprintf(text, 32, L"%04d-%02d-%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
            date = text;
        }
    }
    v.title_name = base_name(path);
    v.title_tail =
        L"   -   " + utf8_to_wide(format_size(v.file_size)) + L" (" + std::to_wstring(v.file_size) + L" bytes)";
    if (!date.empty()) v.title_tail += L"   -   " + date;
    fit_title(v);
}

}  // namespace qln_ui
