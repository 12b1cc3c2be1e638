#include "plugin/viewer_drawing.h"

#include "plugin/list_check_view.h"
#include "plugin/ui_util.h"
#include "plugin/viewer_ids.h"
#include "plugin/views.h"

namespace qln_ui {

namespace {

const Palette& palette(const Viewer& v) { return v.dark ? kDark : kLight; }

COLORREF static_text_colour(const Viewer& v) { return v.dark ? kDarkText : GetSysColor(COLOR_BTNTEXT); }

COLORREF dim_text_colour(const Viewer& v) { return v.dark ? kDarkDimText : GetSysColor(COLOR_GRAYTEXT); }

COLORREF verdict_colour(const Viewer& v, qln::Verdict verdict) {
    switch (verdict) {
    case qln::Verdict::match: return palette(v).verdict_ok;
    case qln::Verdict::mismatch:
    case qln::Verdict::missing:
    case qln::Verdict::error: return palette(v).verdict_bad;
    case qln::Verdict::none: break;
    }
    return static_text_colour(v);
}

// The stages of a list's custom draw before a cell's: asks to be told of each item and each cell.
// True at a cell's stage, with the cell's colours set to the list's own; `answer` is what the
// other stages return.
bool at_cell(const Viewer& v, NMLVCUSTOMDRAW& draw, LRESULT& answer) {
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT: answer = CDRF_NOTIFYITEMDRAW; return false;
    case CDDS_ITEMPREPAINT: answer = CDRF_NOTIFYSUBITEMDRAW; return false;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: break;
    default: answer = CDRF_DODEFAULT; return false;
    }
    draw.clrText = v.text_color;
    draw.clrTextBk = v.back_color;
    return true;
}

}  // namespace

LRESULT colour_request(Viewer& v, UINT message, HDC dc, HWND control) {
    if (message == WM_CTLCOLOREDIT) {
        if (control == v.compare_edit) {
            SetTextColor(dc, v.text_color);
            SetBkColor(dc, v.back_color);
            return reinterpret_cast<LRESULT>(v.edit_brush);
        }
        return DefWindowProcW(v.hwnd, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    }
    const qln::Verdict state = control == v.compare_result ? verdict_line_state(v) : qln::Verdict::none;
    SetTextColor(dc, verdict_colour(v, state));
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(v.back_brush);
}

LRESULT draw_list_item(const Viewer& v, NMLVCUSTOMDRAW& draw) {
    LRESULT answer = CDRF_DODEFAULT;
    if (!at_cell(v, draw, answer)) return answer;
    const HashingView& h = v.hashing;
    const size_t index = static_cast<size_t>(draw.nmcd.dwItemSpec);
    if (index >= h.rows.size()) return CDRF_NEWFONT;
    const qln::ResultName& row = h.rows[index];
    const auto mark_of = [&row](const RowMarks& marks) {
        auto it = marks.find(row.id);
        return it == marks.end() ? qln::Verdict::none : it->second;
    };
    const qln::Verdict compared = mark_of(h.compare_marks), listed = mark_of(h.checksum_marks);
    // Where the two checks disagree, the row says both: the name in the checksum file's verdict,
    // the hash in the compare box's.
    qln::Verdict mark = compared != qln::Verdict::none ? compared : listed;
    if (compared != qln::Verdict::none && listed != qln::Verdict::none && compared != listed)
        mark = draw.iSubItem == 0 ? listed : compared;
    const Palette& p = palette(v);
    if (mark == qln::Verdict::match) {
        draw.clrTextBk = p.match_back;
        draw.clrText = p.match_text;
    } else if (mark == qln::Verdict::mismatch) {
        draw.clrTextBk = p.mismatch_back;
        draw.clrText = p.mismatch_text;
    } else if (draw.iSubItem == 1 && !h.has_results) {
        draw.clrText = dim_text_colour(v);
    }
    return CDRF_NEWFONT;
}

LRESULT draw_check_item(const Viewer& v, NMLVCUSTOMDRAW& draw) {
    LRESULT answer = CDRF_DODEFAULT;
    if (!at_cell(v, draw, answer)) return answer;
    const size_t row = shown_row(v, static_cast<int>(draw.nmcd.dwItemSpec));
    if (row >= v.check.listed.size()) return CDRF_NEWFONT;
    const qln::Verdict verdict = v.check.listed[row].verdict();
    const Palette& p = palette(v);
    if (is_failure(verdict)) {
        draw.clrTextBk = p.mismatch_back;
        draw.clrText = p.mismatch_text;
    } else if (verdict == qln::Verdict::match && draw.iSubItem == kColumnVerdict) {
        draw.clrTextBk = p.match_back;
        draw.clrText = p.match_text;
    } else if (verdict == qln::Verdict::none && draw.iSubItem == kColumnVerdict) {
        draw.clrText = dim_text_colour(v);
    }
    return CDRF_NEWFONT;
}

void draw_checksum_lines(const Viewer& v, const DRAWITEMSTRUCT& item) {
    const std::vector<VerdictLine>& lines = v.hashing.checkfile_lines;
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    FillRect(dc, &area, v.back_brush);
    if (lines.empty()) return;
    const int line_height = (area.bottom - area.top) / static_cast<int>(lines.size());
    HGDIOBJ old = SelectObject(dc, v.ui_bold_font);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < lines.size(); ++i) {
        RECT line = area;
        line.top = area.top + static_cast<int>(i) * line_height;
        line.bottom = line.top + line_height;
        SetTextColor(dc, verdict_colour(v, lines[i].verdict));
        DrawTextW(dc, lines[i].text.c_str(), -1, &line,
                  DT_SINGLELINE | DT_TOP | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SelectObject(dc, old);
}

LRESULT draw_dark_header(const Viewer& v, HWND header, NMCUSTOMDRAW& draw) {
    switch (draw.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPREPAINT: {
        HDC dc = draw.hdc;
        RECT cell = draw.rc;
        SetDCBrushColor(dc, kDarkHeaderBack);
        FillRect(dc, &cell, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        RECT line{cell.right - 1, cell.top, cell.right, cell.bottom};
        SetDCBrushColor(dc, kDarkHeaderLine);
        FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        wchar_t text[128] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = 128;
        SendMessageW(header, HDM_GETITEMW, draw.dwItemSpec, reinterpret_cast<LPARAM>(&item));
        RECT text_rect = cell;
        text_rect.left += scale(6, v.dpi);
        text_rect.right -= scale(4, v.dpi);
        SetTextColor(dc, kDarkText);
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, text, -1, &text_rect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        return CDRF_SKIPDEFAULT;
    }
    case CDDS_POSTPAINT: {
        // The part right of the last column.
        RECT client{};
        GetClientRect(header, &client);
        const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
        RECT last{};
        if (count > 0)
            SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&last));
        client.left = last.right;
        if (client.left < client.right) {
            SetDCBrushColor(draw.hdc, kDarkHeaderBack);
            FillRect(draw.hdc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        }
        return CDRF_DODEFAULT;
    }
    default: return CDRF_DODEFAULT;
    }
}

}  // namespace qln_ui
