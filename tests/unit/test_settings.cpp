// The settings store and the INI reading rules it relies on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ini_text.h"
#include "platform/platform.h"
#include "services/settings.h"
#include "test_helpers.h"

namespace qln {
namespace {

namespace fs = std::filesystem;

// A settings file in a fresh folder of the test's own.
class SettingsFile : public test::FolderTest {
protected:
    void write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    Settings load() {
        Settings s;
        load_settings_file(path_.u16string(), s);
        return s;
    }
    const fs::path path_ = dir_ / "Quillon.ini";
};

TEST_F(SettingsFile, MissingFileKeepsDefaults) {
    Settings s = load();
    EXPECT_EQ(s.font_face, u"Consolas");
    EXPECT_EQ(s.font_size, 10);
    EXPECT_EQ(s.verify_lists, 1);
    EXPECT_TRUE(s.algorithm_flags.empty());
    std::vector<std::string> ids;
    for (const AlgorithmInfo* a : enabled_algorithms(s)) ids.push_back(a->id);
    for (const std::string& id : ids) EXPECT_TRUE(find_algorithm(id)->default_enabled) << id;
}

TEST_F(SettingsFile, ValuesAreReadByTheProfileRules) {
    write(
        "[font]\nSIZE = 73\nWeight=-5\nItalic=2\nFace=\"Lucida Console\"\n"
        "[Display]\r\nBase64=2\r\nUppercase=2abc\r\nAutoCompute=abc\r\nVerifyLists=0\r\n"
        "[Hmac]\nEnabled=1\n"
        "[Algorithms]\nmd5=0\ncrc32=7\nsha1=abc\nnot-an-id=1\n");
    Settings s = load();
    EXPECT_EQ(s.font_size, 10);  // 73 is out of range
    EXPECT_EQ(s.font_weight, -5);
    EXPECT_EQ(s.font_italic, 1);
    EXPECT_EQ(s.font_face, u"Lucida Console");
    EXPECT_EQ(s.hash_form, 1);
    EXPECT_EQ(s.uppercase, 1);  // leading digits: "2abc" reads 2
    EXPECT_EQ(s.auto_compute, 0);
    EXPECT_EQ(s.verify_lists, 0);
    EXPECT_EQ(s.hmac_enabled, 1);
    EXPECT_EQ(s.algorithm_flags, (std::map<std::string, bool>{{"crc32", true}, {"md5", false}, {"sha1", false}}));
}

TEST_F(SettingsFile, SizeLimitsAndLongTexts) {
    for (auto [text, size] : {std::pair{"3", 10}, {"4", 4}, {"72", 72}, {"0", 10}}) {
        write(std::string("[Font]\nSize=") + text + "\n");
        EXPECT_EQ(load().font_size, size) << text;
    }
    write("[Font]\nFace=" + std::string(5000, 'x') + "\n");
    EXPECT_EQ(load().font_face.size(), 1023u);
}

TEST_F(SettingsFile, Utf16AndUtf8Files) {
    write(test::utf16le_file(u"[Font]\r\nFace=\u00c9cran \u65e5\u672c\r\n"));
    EXPECT_EQ(load().font_face, u"\u00c9cran \u65e5\u672c");
    write(
        "\xEF\xBB\xBF[Font]\nFace=\xC3\x89"
        "cran\n");
    EXPECT_EQ(load().font_face, u"\u00c9cran");
    write(
        "[Font]\nFace=\xC9"
        "cran\n");  // not UTF-8: the ANSI code page
    EXPECT_EQ(load().font_face.substr(1), u"cran");
    if (path_separator() == u'/') {  // read here, not by the profile functions: the rule of every text file
        write(
            "\xEF\xBB\xBF[Font]\nFace=\xC9"
            "cran\n");  // a UTF-8 signature, then not UTF-8
        EXPECT_EQ(load().font_face, ansi_to_utf16("\xC9"
                                                  "cran"));
    }
    write(test::utf16le_file(u"[Font]\r\nFace=ab") + "x");  // odd byte count: the stray byte is noise
    EXPECT_EQ(load().font_face.substr(0, 2), u"ab");
}

TEST_F(SettingsFile, MissingKeyEmptiesTheHmacKeyOnly) {
    write("[Hmac]\nEnabled=1\n");
    Settings s;
    s.hmac_key = u"old";
    s.font_face = u"Arial";
    load_settings_file(path_.u16string(), s);
    EXPECT_EQ(s.hmac_key, u"");
    EXPECT_EQ(s.font_face, u"Arial");
    write("[Hmac]\nKey=plain secret\n");
    EXPECT_EQ(load().hmac_key, u"plain secret");
}

TEST(HashTextForm, HashFormOneIsBase64AndUppercaseAppliesToHexOnly) {
    struct Case {
        int32_t hash_form;
        uint8_t uppercase;
        const char* text;
    };
    const Case cases[] = {{0, 0, "0fa0"}, {0, 1, "0FA0"}, {1, 0, "D6A="},
                          {1, 1, "D6A="}, {2, 1, "0FA0"}, {-1, 0, "0fa0"}};
    for (const Case& c : cases) {
        Settings s;
        s.hash_form = c.hash_form;
        s.uppercase = c.uppercase;
        EXPECT_EQ(hash_text({0x0F, 0xA0}, s), c.text) << c.hash_form << "/" << int(c.uppercase);
        EXPECT_EQ(hash_text_form(s).base64, c.hash_form == 1);
    }
}

TEST(HmacKeyForm, ProtectedKeysRoundTripAndForeignOnesReadEmpty) {
    std::u16string stored = protect_hmac_key(u"s\u00e9cret");
    EXPECT_EQ(stored.find(u"s\u00e9cret"), std::u16string::npos) << "stored in the clear";
    if (!stored.empty()) {
        EXPECT_EQ(recover_hmac_key(stored), u"s\u00e9cret");
    }
    EXPECT_EQ(protect_hmac_key(u""), u"");
    EXPECT_EQ(recover_hmac_key(u"dpapi:AAAAAAAA"), u"");  // cannot be unprotected here
    EXPECT_EQ(recover_hmac_key(u"dpapi:***"), u"");
    EXPECT_EQ(recover_hmac_key(u"plain"), u"plain");
}

#ifdef _WIN32
TEST_F(SettingsFile, SaveWritesEveryIdAndKeepsForeignSections) {
    write("[Mine]\nkeep=yes\n[Algorithms]\nnot-an-id=1\n");
    Settings s;
    s.algorithm_flags["md5"] = false;
    s.hmac_key = u"k3y";
    save_settings_file(path_.u16string(), s);
    std::u16string p = path_.u16string();
    EXPECT_EQ(ini_read_string(p, u"Mine", u"keep", u""), u"yes");
    EXPECT_EQ(ini_read_string(p, u"Algorithms", u"not-an-id", u""), u"1");
    for (const AlgorithmInfo& info : algorithm_catalogue())
        EXPECT_EQ(ini_read_int(p, u"Algorithms", utf8_to_utf16(info.id), -1), is_algorithm_enabled(s, info) ? 1 : 0);
    EXPECT_NE(ini_read_string(p, u"Hmac", u"Key", u""), u"k3y");
    Settings back = load();
    EXPECT_EQ(back.hmac_key, u"k3y");
    EXPECT_FALSE(back.algorithm_flags.at("md5"));
}

TEST_F(SettingsFile, NewFileStartsWithUtf16Mark) {
    save_settings_file(path_.u16string(), Settings());
    std::ifstream in(path_, std::ios::binary);
    char bom[2] = {};
    in.read(bom, 2);
    EXPECT_EQ(static_cast<unsigned char>(bom[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bom[1]), 0xFE);
}
#endif

TEST(IniText, Lookup) {
    std::u16string text = u"; comment\n[A]\nkey = value \n[b]\nKEY=\"quoted\"\nkey=second\n[a]\nother=1\n";
    EXPECT_EQ(ini_lookup(text, u"a", u"KEY").value_or(u"?"), u"value");
    EXPECT_EQ(ini_lookup(text, u"B", u"key").value_or(u"?"), u"quoted");
    EXPECT_FALSE(ini_lookup(text, u"c", u"key").has_value());
    EXPECT_FALSE(ini_lookup(u"", u"a", u"key").has_value());
    for (auto [in, out] : {std::pair{u"12abc", 12}, {u"abc", 0}, {u"-3", -3}, {u"", 0}, {u"007", 7}})
        EXPECT_EQ(ini_parse_int(in), out);
}

TEST(TextConversion, RoundTripsAndInvalidInput) {
    EXPECT_EQ(utf16_to_utf8(u""), "");
    EXPECT_EQ(utf8_to_utf16(""), u"");
    std::u16string text = u"a\u00e9\u65e5\U0001F600";
    EXPECT_EQ(utf8_to_utf16(utf16_to_utf8(text)), text);
    EXPECT_EQ(utf16_to_utf8(text), "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80");
    EXPECT_FALSE(is_valid_utf8("\xC3"));
    EXPECT_TRUE(is_valid_utf8("ok \xC3\xA9"));
    // Broken input gives some defined text and never crashes.
    for (std::string_view bad : {"\xFF", "\xC3", "\xED\xA0\x80", "a\xF0\x9F"}) (void)utf8_to_utf16(bad);
    (void)utf16_to_utf8(std::u16string(1, char16_t(0xD800)));
}

}  // namespace
}  // namespace qln
