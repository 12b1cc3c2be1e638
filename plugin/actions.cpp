#include "plugin/actions.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>

#include "core/text_rules.h"
#include "plugin/test_seams.h"
#include "plugin/ui_util.h"
#include "plugin/verdicts.h"
#include "services/reports.h"

namespace qln_ui {

namespace {

constexpr wchar_t kTitle[] = L"Quillon";

int first_selected(const Viewer& v) {
    return static_cast<int>(SendMessageW(v.list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

bool ends_with_no_case(const std::wstring& text, const std::wstring& tail) {
    if (tail.size() > text.size()) return false;
    return CompareStringOrdinal(text.c_str() + (text.size() - tail.size()), static_cast<int>(tail.size()),
                                tail.c_str(), static_cast<int>(tail.size()), TRUE) == CSTR_EQUAL;
}

// The name the dialog offered (or the file's own name) plus the chosen form's extension, by the
// rule that keeps "image.iso" from being overwritten by its own checksum file.
std::wstring apply_extension_rule(const std::wstring& chosen, const std::wstring& base, bool dialog_saw_no_extension,
                                  const std::wstring& extension) {
    if (ends_with_no_case(chosen, base)) return chosen + L"." + extension;
    if (chosen.find(L'.') == std::wstring::npos || dialog_saw_no_extension) return chosen + L"." + extension;
    return chosen;
}

// Writes the whole text next to the target first and moves it over the target only once it is
// complete, so a failed write leaves an existing file as it was.
bool write_file_safely(const std::wstring& target, const std::string& text) {
    wchar_t temp[MAX_PATH + 16];
    std::wstring folder = parent_folder(target);
    if (folder.empty()) folder = L".";
    if (GetTempFileNameW(folder.c_str(), L"qln", 0, temp) == 0) return false;
    HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileW(temp);
        return false;
    }
    DWORD written = 0;
    bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size() && !seams::fail_export_write();
    ok = FlushFileBuffers(file) && ok;
    CloseHandle(file);
    if (ok) ok = MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) DeleteFileW(temp);
    return ok;
}

bool ask_save_file(Viewer& v, const std::vector<qln::ExportFormat>& formats, SaveDialogAnswer& answer) {
    if (seams::save_dialog_answer(answer)) return true;
    std::wstring filter;
    for (const qln::ExportFormat& f : formats) {
        filter += to_wide(f.filter_label);
        filter.push_back(L'\0');
        filter += L"*." + to_wide(f.extension);
        filter.push_back(L'\0');
    }
    filter.push_back(L'\0');

    std::wstring path = to_wide(v.file_path);
    std::wstring base = base_name(path);
    wchar_t buffer[520] = {};
    base.copy(buffer, std::min<size_t>(base.size(), 519));
    std::wstring folder = parent_folder(path);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = v.hwnd;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = 520;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = L"Export hashes";
    ofn.lpstrDefExt = L"txt";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameW(&ofn)) return false;
    answer.path = buffer;
    answer.filter_index = static_cast<int>(ofn.nFilterIndex);
    answer.no_extension = ofn.nFileExtension == 0;
    return true;
}

}  // namespace

bool set_clipboard_text(HWND owner, const std::wstring& text) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) {
        CloseClipboard();
        return false;
    }
    auto* target = static_cast<wchar_t*>(GlobalLock(memory));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, target);
    GlobalUnlock(memory);
    // The clipboard owns the memory only once it accepted it.
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
    CloseClipboard();
    return true;
}

void copy_all(Viewer& v) {
    if (!v.has_results) return;
    std::string text;
    for (const qln::HashEntry& entry : v.results) {
        text += entry.display_name + ": " + shown_hash(v, entry) + "\r\n";
    }
    set_clipboard_text(v.hwnd, utf8_to_wide(text));
}

void copy_selected(Viewer& v, bool hash_only) {
    if (first_selected(v) < 0) {
        copy_all(v);
        return;
    }
    std::wstring text;
    int index = -1;
    while ((index = static_cast<int>(SendMessageW(v.list, LVM_GETNEXTITEM, static_cast<WPARAM>(index),
                                                  LVNI_SELECTED))) >= 0) {
        if (static_cast<size_t>(index) >= v.rows.size()) continue;
        const ListRow& row = v.rows[static_cast<size_t>(index)];
        std::wstring hash = row_hash_text(v, row);
        if (hash.empty()) continue;
        if (!text.empty()) text += L"\r\n";
        text += hash_only ? hash : utf8_to_wide(row.display_name) + L": " + hash;
    }
    if (text.empty()) copy_all(v);
    else set_clipboard_text(v.hwnd, text);
}

void select_all_rows(Viewer& v) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageW(v.list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
}

MenuChoice show_context_menu(const Viewer& v, POINT screen_point) {
    const int selected = first_selected(v);
    const UINT copy_flags = (selected >= 0 && v.has_results) ? MF_ENABLED : MF_GRAYED;
    auto id = [](MenuCommand command) { return static_cast<UINT_PTR>(command); };
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | copy_flags, id(MenuCommand::kCopyHash), L"Copy hash");
    AppendMenuW(menu, MF_STRING | copy_flags, id(MenuCommand::kCopyNamed), L"Copy \"name: hash\"");
    AppendMenuW(menu, MF_STRING | (v.has_results ? MF_ENABLED : MF_GRAYED), id(MenuCommand::kCopyAll), L"Copy all");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (selected >= 0 ? MF_ENABLED : MF_GRAYED), id(MenuCommand::kDisable),
                L"Don't calculate this algorithm");
    UINT command = static_cast<UINT>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                                    screen_point.x, screen_point.y, 0, v.hwnd, nullptr));
    DestroyMenu(menu);
    return {static_cast<MenuCommand>(command), selected};
}

void update_verification(Viewer& v) {
    const std::u16string typed = to_u16(window_text(v.compare_edit));
    const VerdictLine compare = judge_compare_value(to_wide(qln::trim_white_space(typed)), v.has_results, v.results);
    const VerdictLine checksums = judge_checksum_entries(v.checksum_entries, v.has_results, v.results);
    v.compare_state = compare.verdict;
    v.checkfile_state = checksums.verdict;
    v.match_ids = compare.match_ids;
    v.match_ids.insert(checksums.match_ids.begin(), checksums.match_ids.end());
    v.mismatch_ids = compare.mismatch_ids;
    v.mismatch_ids.insert(checksums.mismatch_ids.begin(), checksums.mismatch_ids.end());
    SetWindowTextW(v.compare_result, compare.text.c_str());
    SetWindowTextW(v.checkfile_result, checksums.text.c_str());

    InvalidateRect(v.checkfile_result, nullptr, TRUE);
    InvalidateRect(v.compare_result, nullptr, TRUE);
    InvalidateRect(v.list, nullptr, FALSE);
}

bool disable_algorithm(Viewer& v, int row_index) {
    if (row_index < 0 || static_cast<size_t>(row_index) >= v.rows.size()) return false;
    const std::string id(qln::result_algorithm(v.rows[static_cast<size_t>(row_index)].id));
    qln::load_settings(v.settings);
    v.settings.algorithm_flags[id] = false;
    qln::save_settings(v.settings);
    return true;
}

void export_hashes(Viewer& v) {
    const std::vector<qln::ExportFormat>& formats = qln::export_formats();
    SaveDialogAnswer answer;
    if (!ask_save_file(v, formats, answer)) return;
    const size_t row = answer.filter_index >= 1 && static_cast<size_t>(answer.filter_index) <= formats.size()
                           ? static_cast<size_t>(answer.filter_index) - 1
                           : formats.size() - 1;
    const qln::ExportFormat& format = formats[row];
    const std::wstring base = base_name(to_wide(v.file_path));
    const std::wstring target = apply_extension_rule(answer.path, base, answer.no_extension, to_wide(format.extension));

    std::string text;
    std::u16string message;
    const qln::HashTextForm form = qln::hash_text_form(v.settings);
    if (!qln::render_report(format.kind, v.file_path, v.file_size, v.results, form.base64, form.upper, text, message)) {
        MessageBoxW(v.hwnd, to_wide(message).c_str(), kTitle, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The dialog asked about overwriting only the name it returned; a name we changed gets its own question.
    if (target != answer.path && GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        std::wstring question = target + L" already exists.\r\nDo you want to replace it?";
        if (MessageBoxW(v.hwnd, question.c_str(), kTitle, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) return;
    }
    if (write_file_safely(target, text)) {
        set_status(v, L"Exported to " + target);
    } else {
        MessageBoxW(v.hwnd, L"The file could not be written.", kTitle, MB_OK | MB_ICONERROR);
    }
}

}  // namespace qln_ui
