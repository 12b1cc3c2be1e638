// The file's hashes judged against a known value: the compare box (hex, Base64, wrong lengths), and
// a hash on the clipboard taken into it when a viewer opens.
#include <windows.h>

#include <cwctype>
#include <string>

#include "host.h"
#include "scenarios.h"
#include "screens.h"

namespace host {

// One viewer serves every step: its hashes are calculated once, and each new text in the compare
// box must replace the verdict of the text before it.
void test_compare_box() {
    HWND v = open_main_file();
    if (!v) return;
    const auto& expect = g_expected[L"data.bin"];
    HWND edit = item(v, kIdCompareEdit);
    // The padded, upper-case text can only match if the surrounding blanks and the case of the hex
    // digits are ignored.
    SetWindowTextW(edit, (L"   " + upper(expect.at(L"MD5")) + L"  ").c_str());
    pump_for(200);
    check(text_of(item(v, kIdCompareResult)) == L"MATCH - MD5", "upper-case MD5 with blanks matches",
          text_of(item(v, kIdCompareResult)));
    check(control_shows_colour(item(v, kIdCompareResult), kLight.verdict_ok), "match verdict is drawn green");
    // The index is negative when the row is missing, hence the test before its colour is read. It
    // is used again for the mismatch below, so changing the compare value must not reorder the
    // rows.
    int md5_row = row_index(v, L"MD5");
    check(md5_row >= 0 && row_shows_colour(v, md5_row, kLight.match_back), "matching row drawn with the match colour");
    save_screenshot(g_lister, L"viewer-light-match");

    // An MD5 is 16 bytes, so 32 hex digits: the zeros have its length but not its value, which
    // gives a verdict naming the algorithm instead of the plain "no calculated algorithm" one.
    SetWindowTextW(edit, std::wstring(32, L'0').c_str());
    pump_for(100);
    check(text_of(item(v, kIdCompareResult)) == L"NO MATCH - same length as MD5", "32 wrong digits: same length as MD5",
          text_of(item(v, kIdCompareResult)));
    check(control_shows_colour(item(v, kIdCompareResult), kLight.verdict_bad), "no-match verdict is drawn red");
    check(md5_row >= 0 && row_shows_colour(v, md5_row, kLight.mismatch_back),
          "same-length row drawn with the mismatch colour");
    SetWindowTextW(edit, L"0123456789");
    pump_for(100);
    check(text_of(item(v, kIdCompareResult)) == L"NO MATCH - no calculated algorithm has 10 hex characters",
          "ten digits match no length", text_of(item(v, kIdCompareResult)));
    // The count comes first because at() throws on a missing key, which would end the run instead
    // of failing one check.
    std::wstring sha1_b64 = expect.count(L"#SHA1 160 base64") ? expect.at(L"#SHA1 160 base64") : L"";
    SetWindowTextW(edit, sha1_b64.c_str());
    pump_for(100);
    check(text_of(item(v, kIdCompareResult)) == L"MATCH - SHA1 160", "Base64 of SHA-1 matches",
          text_of(item(v, kIdCompareResult)));
    std::wstring flipped = sha1_b64;
    // Changes only the first letter and then stops. Unlike hex, Base64 gives upper and lower case
    // different values, so the text keeps its length but stands for another hash.
    for (wchar_t& c : flipped)
        if (iswalpha(c)) {
            c = iswupper(c) ? towlower(c) : towupper(c);
            break;
        }
    SetWindowTextW(edit, flipped.c_str());
    pump_for(100);
    // The text is not hex, so the verdict counts 0 hex characters instead of giving the text's
    // length.
    check(text_of(item(v, kIdCompareResult)) == L"NO MATCH - no calculated algorithm has 0 hex characters",
          "Base64 with one letter's case changed matches nothing", text_of(item(v, kIdCompareResult)));
    close(v);
}

// One hash on the clipboard, of a length an enabled algorithm gives, fills the compare box when a
// viewer opens; anything else leaves it empty.
void test_clipboard_value() {
    reset_ini();
    const auto& expect = g_expected[L"small.txt"];
    const std::wstring md5 = expect.at(L"MD5");
    // The clipboard is set before the viewer is loaded, as the value is taken when a viewer opens.
    set_clipboard_marker(L"  " + upper(md5) + L"\r\n");
    HWND v = load(L"small.txt");
    if (!check_ok(v)) return;
    wait_done(v);
    check(text_of(item(v, kIdCompareEdit)) == upper(md5) && text_of(item(v, kIdCompareLabel)) == L"From clipboard:" &&
              text_of(item(v, kIdCompareResult)) == L"MATCH - MD5",
          "a hash on the clipboard fills the compare box, labelled as taken from the clipboard, and is judged",
          text_of(item(v, kIdCompareLabel)) + L" " + text_of(item(v, kIdCompareEdit)) + L" / " +
              text_of(item(v, kIdCompareResult)));
    save_screenshot(g_lister, L"viewer-clipboard-value");
    // This is the same hash in lower case: it would still match, so the label has to follow the
    // edit itself and not the verdict.
    SetWindowTextW(item(v, kIdCompareEdit), md5.c_str());
    pump_for(50);
    check(text_of(item(v, kIdCompareLabel)) == L"Compare with:",
          "once the value is changed the label is the usual one again", text_of(item(v, kIdCompareLabel)));
    close(v);

    // Byte groups as certificate tools print them are one hash as well.
    std::wstring grouped;
    // Puts a colon before each pair but the first: a1b2c3 becomes a1:b2:c3, and the 32 digits
    // become 47 characters.
    for (size_t i = 0; i < md5.size(); i += 2) grouped += (i ? L":" : L"") + md5.substr(i, 2);
    set_clipboard_marker(grouped);
    v = load(L"small.txt");
    wait_done(v);
    // The box keeps the colons as they were copied; only the comparison looks past them.
    check(text_of(item(v, kIdCompareEdit)) == grouped && text_of(item(v, kIdCompareResult)) == L"MATCH - MD5",
          "an MD5 written in byte groups is taken from the clipboard", text_of(item(v, kIdCompareEdit)));
    close(v);

    // Each text misses by one condition. The first is valid hex cut from 64 digits to 56; the
    // eight-digit number is as long as a CRC-32 in hex, so only its lack of a hex letter tells it
    // apart.
    struct Case {
        std::wstring clipboard;
        const char* why;
    } const cases[] = {
        {expect.at(L"SHA2 256").substr(0, 56), "56 digits, which no enabled algorithm gives"},
        {md5 + L" small.txt", "a hash with a name after it"},
        {md5 + L"\r\n" + expect.at(L"SHA1 160"), "two hashes"},
        {L"20240630", "a number of eight digits (a date), no hex letter"},
        {L"Hello, world", "plain text"},
    };
    // Gathers the reason of each case that was wrongly taken, so one check reports them all.
    std::wstring offered;
    for (const Case& c : cases) {
        set_clipboard_marker(c.clipboard);
        v = load(L"small.txt");
        // Only the box and its label are read, so the hashes need not be finished before the
        // viewer is closed.
        pump_for(50);
        if (!text_of(item(v, kIdCompareEdit)).empty() || text_of(item(v, kIdCompareLabel)) != L"Compare with:")
            offered += widen(c.why) + L"; ";
        close(v);
    }
    check(offered.empty(), "the clipboard is left alone unless it holds one hash of a computed length", offered);
    // Leaves no test text behind for viewers opened later.
    empty_clipboard();
}

}  // namespace host
