#include "plugin/actions.h"

#include <commctrl.h>
#include <shobjidl.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "core/catalogue.h"
#include "core/text_rules.h"
#include "plugin/test_seams.h"
#include "plugin/ui_util.h"
#include "plugin/verdicts.h"
#include "plugin/hashing_view.h"
#include "plugin/list_check_view.h"
#include "plugin/viewer_controls.h"
#include "plugin/viewer_ids.h"
#include "plugin/views.h"
#include "services/list_check.h"
#include "services/list_report.h"
#include "services/reports.h"

namespace qln_ui {

namespace {

constexpr wchar_t kTitle[] = L"Quillon";

int first_selected(const Viewer& v) {
    return static_cast<int>(SendMessageW(v.list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

std::wstring trim(const std::wstring& text) { return to_wide(qln::trim_white_space(to_u16(text))); }

std::wstring clipboard_text(HWND owner) {
    std::wstring text;
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            // A hash is short; a long clipboard is no candidate and need not be read whole.
            const size_t limit = GlobalSize(data) / sizeof(wchar_t);
            text.assign(p, std::find(p, p + limit, L'\0'));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The lengths, in hexadecimal digits, of the digests the settings' enabled algorithms give (an
// HMAC result has the length of its algorithm's digest).
std::set<size_t> enabled_digest_lengths(const qln::Settings& settings) {
    std::set<size_t> lengths;
    for (const qln::AlgorithmInfo* info : qln::enabled_algorithms(settings))
        if (qln::HasherPtr hasher = info->factory()) lengths.insert(hasher->final().size() * 2);
    return lengths;
}

// The clipboard's text when it is one hexadecimal hash: hex digits alone or in byte groups, on
// one line. A value without any of the letters a to f is a number (a date, an amount) far more
// often than a hash, and is not offered.
std::wstring hash_like_value(const std::wstring& clipboard, const qln::Settings& settings) {
    const std::wstring text = trim(clipboard);
    if (text.empty() || text.size() > 300) return {};
    size_t digits = 0;
    for (wchar_t c : text) {
        if (qln::is_hex_digit(c))
            ++digits;
        else if (!qln::is_digit_group_mark(c))
            return {};
    }
    const std::string hex = qln::normalize_expected_hash(to_u16(text));
    if (hex.size() != digits || hex.find_first_of("abcdef") == std::string::npos) return {};
    return enabled_digest_lengths(settings).count(hex.size()) ? text : std::wstring();
}

bool ends_with_no_case(const std::wstring& text, const std::wstring& tail) {
    if (tail.size() > text.size()) return false;
    return CompareStringOrdinal(text.c_str() + (text.size() - tail.size()), static_cast<int>(tail.size()), tail.c_str(),
                                static_cast<int>(tail.size()), TRUE) == CSTR_EQUAL;
}

// The name the dialog returned plus the chosen form's extension, by the rule that keeps "image.iso"
// from being overwritten by its own checksum file.
std::wstring apply_extension_rule(const std::wstring& chosen, const std::wstring& base, bool dialog_saw_no_extension,
                                  const std::wstring& extension) {
    if (ends_with_no_case(chosen, base)) return chosen + L"." + extension;
    if (chosen.find(L'.') == std::wstring::npos || dialog_saw_no_extension) return chosen + L"." + extension;
    return chosen;
}

// Whether two paths name one file (also through another spelling, a short name or a hard link).
bool same_file(const std::wstring& a, const std::wstring& b) {
    auto identity = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
        HANDLE file =
            CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        bool ok = GetFileInformationByHandle(file, &info) != 0;
        CloseHandle(file);
        return ok;
    };
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    if (!identity(a, x) || !identity(b, y)) return false;
    return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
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

// An export decided: the file to write and what to write into it.
struct ExportPlan {
    std::wstring target;
    std::string text;
};

// The forms an export offers: every form for the hashing view's results; the text report, CSV and
// JSON for a list check's verdicts.
std::vector<qln::ExportFormat> export_forms(const Viewer& v) {
    const std::vector<qln::ExportFormat>& all = qln::export_formats();
    if (!checking_list(v)) return all;
    return {all.begin(), all.begin() + qln::kExportJson + 1};
}

// Turns what the save dialog answered into the export: the form at `filter_index` (1-based; out of
// range takes the last), the target by the extension rule, and the rendered text. Asks `owner`'s
// user before replacing a file and refuses the viewed file itself; false when nothing is to be written.
bool plan_export(const Viewer& v, HWND owner, const std::wstring& chosen, int filter_index, ExportPlan& plan) {
    const std::vector<qln::ExportFormat> formats = export_forms(v);
    const size_t row = filter_index >= 1 && static_cast<size_t>(filter_index) <= formats.size()
                           ? static_cast<size_t>(filter_index) - 1
                           : formats.size() - 1;
    const qln::ExportFormat& format = formats[row];
    const std::wstring viewed = to_wide(v.file_path);
    const std::wstring name = base_name(chosen);
    const bool no_extension = name.empty() || name.find(L'.') == std::wstring::npos || name.back() == L'.';
    plan.target = apply_extension_rule(chosen, base_name(viewed), no_extension, to_wide(format.extension));

    std::u16string message;
    const qln::HashTextForm form = qln::hash_text_form(v.settings);
    if (checking_list(v)) {
        // The rows are read again from the list, in one pass.
        qln::ListVerdictWriter writer(static_cast<qln::ExportKind>(format.kind), form.base64, form.upper);
        writer.begin(plan.text, v.file_path);
        qln::each_listed_row(v.file_path, [&](size_t row, qln::ListedRow& r) {
            if (row >= v.check.listed.size()) return false;
            writer.row(plan.text, r, listed_verdict(v, row, r));
            return true;
        });
        writer.end(plan.text);
    } else if (!qln::render_report(format.kind, v.file_path, v.file_size, v.hashing.results, form.base64, form.upper,
                                   plan.text, message)) {
        MessageBoxW(owner, to_wide(message).c_str(), kTitle, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (same_file(plan.target, viewed)) {
        std::wstring refusal = plan.target + L" is the file being viewed.\r\nChoose another name for the export.";
        MessageBoxW(owner, refusal.c_str(), kTitle, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (GetFileAttributesW(plan.target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        std::wstring question = plan.target + L" already exists.\r\nDo you want to replace it?";
        if (MessageBoxW(owner, question.c_str(), kTitle, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            return false;
    }
    return true;
}

// The save dialog's events: the proposed name follows the form chosen, and a name is accepted only
// once plan_export agrees, so a refusal or a "No" leaves the dialog open for another name.
class SaveDialogEvents final : public IFileDialogEvents {
public:
    SaveDialogEvents(const Viewer& v, std::vector<std::wstring> proposals, ExportPlan& plan)
        : viewer_(v), proposals_(std::move(proposals)), plan_(plan) {}
    bool accepted() const { return accepted_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, __uuidof(IFileDialogEvents))) {
            *out = static_cast<IFileDialogEvents*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the caller's stack for the whole dialog; counting is not needed.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog* dialog) override {
        UINT index = 0;
        if (FAILED(dialog->GetFileTypeIndex(&index)) || index < 1 || index > proposals_.size()) return S_OK;
        // Only a name the user has not changed follows the form.
        const std::wstring name = current_name(dialog);
        if (name.empty() || name == proposals_[shown_ - 1]) dialog->SetFileName(proposals_[index - 1].c_str());
        shown_ = index;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog* dialog) override {
        IShellItem* item = nullptr;
        if (FAILED(dialog->GetResult(&item))) return S_OK;
        wchar_t* path = nullptr;
        HRESULT got = item->GetDisplayName(SIGDN_FILESYSPATH, &path);
        item->Release();
        if (FAILED(got)) return S_OK;
        const std::wstring chosen = path;
        CoTaskMemFree(path);
        UINT index = 1;
        dialog->GetFileTypeIndex(&index);
        HWND owner = viewer_.hwnd;
        IOleWindow* window = nullptr;
        if (SUCCEEDED(dialog->QueryInterface(IID_PPV_ARGS(&window)))) {
            window->GetWindow(&owner);
            window->Release();
        }
        accepted_ = plan_export(viewer_, owner, chosen, static_cast<int>(index), plan_);
        return accepted_ ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override {
        return E_NOTIMPL;
    }

private:
    static std::wstring current_name(IFileDialog* dialog) {
        wchar_t* name = nullptr;
        if (FAILED(dialog->GetFileName(&name)) || name == nullptr) return {};
        std::wstring text = name;
        CoTaskMemFree(name);
        return text;
    }

    const Viewer& viewer_;
    std::vector<std::wstring> proposals_;  // per form, in filter order
    ExportPlan& plan_;
    UINT shown_ = 1;
    bool accepted_ = false;
};

// Shows the save dialog over the viewer. True when the user chose a name that plan_export accepted.
bool ask_export_plan(const Viewer& v, ExportPlan& plan) {
    const std::vector<qln::ExportFormat> formats = export_forms(v);
    const std::wstring path = to_wide(v.file_path);
    const std::wstring base = base_name(path);
    std::vector<std::wstring> labels, patterns, proposals;
    for (const qln::ExportFormat& f : formats) {
        labels.push_back(to_wide(f.filter_label));
        patterns.push_back(L"*." + to_wide(f.extension));
        proposals.push_back(base + L"." + to_wide(f.extension));
    }
    std::vector<COMDLG_FILTERSPEC> filters;
    for (size_t i = 0; i < formats.size(); ++i) filters.push_back({labels[i].c_str(), patterns[i].c_str()});

    // The host's thread is normally a single-threaded apartment already; then this only counts.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    bool accepted = false;
    IFileSaveDialog* dialog = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
        SaveDialogEvents events(v, proposals, plan);
        DWORD cookie = 0;
        FILEOPENDIALOGOPTIONS options = 0;
        dialog->GetOptions(&options);
        // The replace question comes from plan_export, about the name that will really be written.
        dialog->SetOptions((options & ~FOS_OVERWRITEPROMPT) | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
        dialog->SetTitle(checking_list(v) ? L"Export verdicts" : L"Export hashes");
        dialog->SetFileTypes(static_cast<UINT>(filters.size()), filters.data());
        dialog->SetFileTypeIndex(1);
        dialog->SetFileName(proposals[0].c_str());
        const std::wstring folder = parent_folder(path);
        IShellItem* folder_item = nullptr;
        if (!folder.empty() &&
            SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(&folder_item)))) {
            dialog->SetFolder(folder_item);
            folder_item->Release();
        }
        const bool advised = SUCCEEDED(dialog->Advise(&events, &cookie));
        if (SUCCEEDED(dialog->Show(v.hwnd))) {
            accepted = events.accepted();
            if (!advised) {
                // Without events the choice is judged once the dialog has closed.
                IShellItem* item = nullptr;
                wchar_t* chosen = nullptr;
                UINT index = 1;
                dialog->GetFileTypeIndex(&index);
                if (SUCCEEDED(dialog->GetResult(&item))) {
                    if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &chosen))) {
                        accepted = plan_export(v, v.hwnd, chosen, static_cast<int>(index), plan);
                        CoTaskMemFree(chosen);
                    }
                    item->Release();
                }
            }
        }
        if (advised) dialog->Unadvise(cookie);
        dialog->Release();
    } else {
        MessageBoxW(v.hwnd, L"The save dialog could not be opened.", kTitle, MB_OK | MB_ICONERROR);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return accepted;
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
    if (!v.hashing.has_results) return;
    std::string text;
    for (const qln::HashEntry& entry : v.hashing.results) {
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
    while ((index = static_cast<int>(
                SendMessageW(v.list, LVM_GETNEXTITEM, static_cast<WPARAM>(index), LVNI_SELECTED))) >= 0) {
        if (static_cast<size_t>(index) >= v.hashing.rows.size()) continue;
        const qln::ResultName& row = v.hashing.rows[static_cast<size_t>(index)];
        std::wstring hash = row_hash_text(v, row);
        if (hash.empty()) continue;
        if (!text.empty()) text += L"\r\n";
        text += hash_only ? hash : utf8_to_wide(row.display_name) + L": " + hash;
    }
    if (text.empty())
        copy_all(v);
    else
        set_clipboard_text(v.hwnd, text);
}

void select_all_rows(Viewer& v) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageW(shown_list(v), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
}

std::vector<size_t> selected_list_rows(const Viewer& v) {
    std::vector<size_t> rows;
    int place = -1;
    while ((place = static_cast<int>(
                SendMessageW(v.check_list, LVM_GETNEXTITEM, static_cast<WPARAM>(place), LVNI_SELECTED))) >= 0) {
        const size_t row = shown_row(v, place);
        if (row != SIZE_MAX) rows.push_back(row);
    }
    return rows;
}

namespace {

// One text for each of `rows`, in their order, made from the rows read again from the list.
std::vector<std::wstring> texts_of_rows(const Viewer& v, const std::vector<size_t>& rows,
                                        const std::function<std::wstring(size_t, const qln::ListedRow&)>& text_of) {
    // Where each row goes, by row number: the list is read in its own order.
    std::vector<std::pair<size_t, size_t>> places(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) places[i] = {rows[i], i};
    std::sort(places.begin(), places.end());
    std::vector<std::wstring> texts(rows.size());
    size_t next = 0;
    visit_listed_rows(v, rows, [&](size_t row, const qln::ListedRow& r) {
        while (next < places.size() && places[next].first < row) ++next;
        if (next == places.size() || places[next].first != row) return;
        const std::wstring text = text_of(row, r);
        for (; next < places.size() && places[next].first == row; ++next) texts[places[next].second] = text;
    });
    return texts;
}

}  // namespace

void copy_verdicts(Viewer& v, bool all) {
    if (v.check.listed.empty()) return;
    std::vector<size_t> rows = all ? std::vector<size_t>() : selected_list_rows(v);
    if (rows.empty())
        for (size_t place = 0; place < v.check.shown_rows.size(); ++place) rows.push_back(v.check.shown_rows[place]);
    std::wstring text;
    for (const std::wstring& line : texts_of_rows(v, rows, [&v](size_t row, const qln::ListedRow&r) {
             return utf8_to_wide(qln::listed_verdict_word(v.check.listed[row].verdict())) + L": " +
                    to_wide(r.line.name);
         })) {
        if (!line.empty()) text += line + L"\r\n";
    }
    if (!text.empty()) set_clipboard_text(v.hwnd, text);
}

void copy_list_cells(Viewer& v, int column) {
    std::wstring text;
    for (const std::wstring& cell :
         texts_of_rows(v, selected_list_rows(v), [&v, column](size_t row, const qln::ListedRow&r) {
             // A name as the list writes it, without where it points.
             return column == kColumnFile ? to_wide(r.line.name) : list_cell_text(v, row, column);
         })) {
        if (cell.empty()) continue;
        if (!text.empty()) text += L"\r\n";
        text += cell;
    }
    if (!text.empty()) set_clipboard_text(v.hwnd, text);
}

MenuCommand show_list_menu(const Viewer& v, POINT screen_point) {
    const std::vector<size_t> rows = selected_list_rows(v);
    // Only a mismatch keeps an actual hash beside its row.
    bool any_actual = false;
    for (size_t row : rows) {
        auto extra = v.check.listed_extras.find(static_cast<uint32_t>(row));
        any_actual = any_actual || (extra != v.check.listed_extras.end() && !extra->second.actual.empty());
    }
    const UINT on_rows = rows.empty() ? MF_GRAYED : MF_ENABLED;
    auto id = [](MenuCommand command) { return static_cast<UINT_PTR>(command); };
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | on_rows, id(MenuCommand::kCopyName), L"Copy name");
    AppendMenuW(menu, MF_STRING | on_rows, id(MenuCommand::kCopyExpected), L"Copy expected hash");
    AppendMenuW(menu, MF_STRING | (any_actual ? MF_ENABLED : MF_GRAYED), id(MenuCommand::kCopyActual),
                L"Copy actual hash");
    AppendMenuW(menu, MF_STRING | (!v.check.listed.empty() ? MF_ENABLED : MF_GRAYED), id(MenuCommand::kCopyVerdicts),
                L"Copy \"VERDICT: name\"\tCtrl+C");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, id(MenuCommand::kHashThisFile), L"Hash this file");
    UINT command =
        static_cast<UINT>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                         screen_point.x, screen_point.y, 0, v.hwnd, nullptr));
    DestroyMenu(menu);
    return static_cast<MenuCommand>(command);
}

MenuChoice show_context_menu(const Viewer& v, POINT screen_point) {
    const int selected = first_selected(v);
    const UINT copy_flags = (selected >= 0 && v.hashing.has_results) ? MF_ENABLED : MF_GRAYED;
    auto id = [](MenuCommand command) { return static_cast<UINT_PTR>(command); };
    auto checked = [](bool on) { return on ? MF_CHECKED : MF_UNCHECKED; };
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | copy_flags, id(MenuCommand::kCopyHash), L"Copy hash");
    AppendMenuW(menu, MF_STRING | copy_flags, id(MenuCommand::kCopyNamed), L"Copy \"name: hash\"");
    AppendMenuW(menu, MF_STRING | (v.hashing.has_results ? MF_ENABLED : MF_GRAYED), id(MenuCommand::kCopyAll),
                L"Copy all");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | checked(v.settings.uppercase != 0), id(MenuCommand::kUppercase),
                L"Upper-case hexadecimal");
    AppendMenuW(menu, MF_STRING | checked(qln::hash_form_of(v.settings) == qln::HashForm::base64),
                id(MenuCommand::kBase64), L"Base64");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (selected >= 0 ? MF_ENABLED : MF_GRAYED), id(MenuCommand::kDisable),
                L"Don't calculate this algorithm");
    UINT command =
        static_cast<UINT>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                         screen_point.x, screen_point.y, 0, v.hwnd, nullptr));
    DestroyMenu(menu);
    return {static_cast<MenuCommand>(command), selected};
}

void toggle_hash_form(Viewer& v, MenuCommand which) {
    // The viewer's own settings describe the results on show; only the form changes in them.
    qln::Settings stored;
    qln::load_settings(stored);
    if (which == MenuCommand::kUppercase) {
        v.settings.uppercase = v.settings.uppercase ? 0 : 1;
        stored.uppercase = v.settings.uppercase;
    } else {
        const bool base64 = qln::hash_form_of(v.settings) == qln::HashForm::base64;
        qln::set_hash_form(v.settings, base64 ? qln::HashForm::hexadecimal : qln::HashForm::base64);
        stored.hash_form = v.settings.hash_form;
    }
    qln::save_settings(stored);
    fill_list(v);
    update_verification(v);
}

void update_verification(Viewer& v) {
    HashingView& h = v.hashing;
    const CompareLine compare =
        judge_compare_value(trim(window_text(v.compare_edit)), h.has_results, v.running, h.results);
    const ChecksumVerdicts checksums =
        judge_checksum_entries(h.checksum_entries, h.has_results, h.results, kMaxChecksumLines);
    h.compare_state = compare.verdict;
    h.checkfile_state = checksums.verdict;
    h.compare_marks = compare.marks;
    h.checksum_marks = checksums.marks;
    h.checkfile_lines = checksums.lines;
    SetWindowTextW(v.compare_result, compare.text.c_str());
    show_checksum_lines(v);

    InvalidateRect(v.compare_result, nullptr, TRUE);
    InvalidateRect(v.list, nullptr, FALSE);
}

void offer_clipboard_value(Viewer& v) {
    const std::wstring value = hash_like_value(clipboard_text(v.hwnd), v.settings);
    if (value.empty()) return;
    v.hashing.clipboard_value = value;
    show_caption(v, kIdCompareLabel, true);
    // The box's change notification judges the value.
    SetWindowTextW(v.compare_edit, value.c_str());
}

void compare_text_changed(Viewer& v) {
    if (v.hashing.clipboard_value.empty() || window_text(v.compare_edit) == v.hashing.clipboard_value) return;
    v.hashing.clipboard_value.clear();
    show_caption(v, kIdCompareLabel, false);
}

bool disable_algorithm(Viewer& v, int row_index) {
    const std::vector<qln::ResultName>& rows = v.hashing.rows;
    if (row_index < 0 || static_cast<size_t>(row_index) >= rows.size()) return false;
    const std::string id(qln::result_algorithm(rows[static_cast<size_t>(row_index)].id));
    qln::load_settings(v.settings);
    v.settings.algorithm_flags[id] = false;
    qln::save_settings(v.settings);
    return true;
}

void export_hashes(Viewer& v) {
    const HWND window = v.hwnd;
    ExportPlan plan;
    SaveDialogAnswer answer;
    bool accepted = false;
    if (seams::save_dialog_answer(answer))
        accepted = plan_export(v, v.hwnd, answer.path, answer.filter_index, plan);
    else
        accepted = ask_export_plan(v, plan);
    // The host may have closed the viewer while the dialog ran.
    if (!accepted || !viewer_alive(window, &v)) return;
    if (write_file_safely(plan.target, plan.text)) {
        set_status(v, L"Exported to " + plan.target);
    } else {
        MessageBoxW(v.hwnd, L"The file could not be written.", kTitle, MB_OK | MB_ICONERROR);
    }
}

}  // namespace qln_ui
