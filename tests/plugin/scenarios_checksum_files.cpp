// Checksum files beside the viewed file: the verdict line of each, its colour, the rows added for
// them, and more files than lines.
#include <windows.h>

#include <string>

#include "host.h"
#include "scenarios.h"
#include "screens.h"

namespace host {

void test_checksum_files() {
    // sha2-256 unticked: the checksum file still gets it computed, as a marked row.
    reset_ini({{L"Algorithms/sha2-256", L"0"}});
    HWND v = load(L"verify\\target.bin");
    if (!check_ok(v)) return;
    // Before any result there is nothing to say: no blank checksum line.
    check(!IsWindowVisible(item(v, kIdCheckfileResult)) && rect_in_viewer(v, kIdList).top == 90,
          "no checksum line before results exist", rect_text(rect_in_viewer(v, kIdList)));
    wait_done(v);
    std::wstring line = text_of(item(v, kIdCheckfileResult));
    check(line == L"Checksum file: OK - target.bin.sha256 (SHA2 256) matches",
          "checksum line confirms the .sha256 file", line);
    check(row_index(v, L"SHA2 256 *") >= 0, "the algorithm added for the checksum file is a marked row");
    check(IsWindowVisible(item(v, kIdCheckfileResult)), "checksum line shown");
    RECT list = rect_in_viewer(v, kIdList);
    check(list.top == 90 + 22, "the list moves down by one line for the checksum line", rect_text(list));
    check(control_shows_colour(item(v, kIdCheckfileResult), kLight.verdict_ok), "confirmed checksum line is green");
    const auto& expect = g_expected[L"target.bin"];
    SetWindowTextW(item(v, kIdCompareEdit), expect.at(L"SHA1 160").c_str());
    pump_for(200);
    save_screenshot(g_lister, L"viewer-light-verdict");
    close(v);

    // Each checksum file on a line of its own, in its verdict's colour.
    reset_ini();
    v = load(L"verify2\\target.bin");
    wait_done(v);
    line = text_of(item(v, kIdCheckfileResult));
    // In the folder's listing order, which the system chooses.
    const std::wstring md5_line =
        L"Checksum file: MISMATCH - target.bin.md5 (MD5) expects 00112233445566778899aabbccddeeff";
    const std::wstring sfv_line = L"Checksum file: OK - target.bin.sfv (CRC32b) matches";
    check(line == md5_line + L"\r\n" + sfv_line || line == sfv_line + L"\r\n" + md5_line,
          "two checksum files: one line each, the wrong one a mismatch", line);
    RECT lines = rect_in_viewer(v, kIdCheckfileResult);
    check(lines.bottom - lines.top == 44 && rect_in_viewer(v, kIdList).top == 90 + 44,
          "two checksum lines take two lines' height", rect_text(lines));
    check(control_shows_colour(item(v, kIdCheckfileResult), kLight.verdict_bad) &&
              control_shows_colour(item(v, kIdCheckfileResult), kLight.verdict_ok),
          "the mismatch line is red and the confirming one green");
    // The compare value matches MD5 while the .md5 file disagrees: the row shows both verdicts.
    SetWindowTextW(item(v, kIdCompareEdit), expect.at(L"MD5").c_str());
    pump_for(200);
    const int md5_row = row_index(v, L"MD5");
    check(text_of(item(v, kIdCompareResult)) == L"MATCH - MD5" && row_shows_colour(v, md5_row, kLight.match_back) &&
              row_shows_colour(v, md5_row, kLight.mismatch_back),
          "a row the compare value confirms and a checksum file refutes shows both colours",
          text_of(item(v, kIdCompareResult)));
    save_screenshot(g_lister, L"viewer-light-two-verdicts");
    close(v);

    // More checksum files than lines: the mismatch first, the rest counted on the last line.
    v = load(L"verify5\\target.bin");
    wait_done(v);
    line = text_of(item(v, kIdCheckfileResult));
    const size_t first_end = line.find(L"\r\n"), second_end = line.find(L"\r\n", first_end + 2);
    check(first_end != std::wstring::npos && second_end != std::wstring::npos &&
              line.substr(0, first_end) == md5_line &&
              starts_with(line.substr(first_end + 2), L"Checksum file: OK - target.bin.") &&
              line.substr(second_end + 2) == L"and 3 more checksum files: 3 OK",
          "five checksum files: the mismatch first, one confirming file, the other three counted", line);
    save_screenshot(g_lister, L"viewer-light-five-checksum-files");
    close(v);
}

}  // namespace host
