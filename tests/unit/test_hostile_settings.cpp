// Settings files as users and other programs leave them: edited by hand, read-only, very large,
// holding another user's key, or in a folder that cannot be written. The same cases run on the
// POSIX INI reader and, under Windows or Wine, on the platform's profile functions, so the two
// readings are held to one behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "platform/platform.h"
#include "services/settings.h"
#include "test_helpers.h"

namespace qln {
namespace {

namespace fs = std::filesystem;

using test::utf16le_bytes;
using test::utf16le_file;

// A settings file in a fresh folder of the test's own, made writable again before it goes.
class HostileSettings : public test::FolderTest {
protected:
    void TearDown() override {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, ec);
    }
    void write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    Settings load(Settings s = Settings()) {
        load_settings_file(path_.u16string(), s);
        return s;
    }
    std::u16string read(const char16_t* section, const std::u16string& key) {
        return ini_read_string(path_.u16string(), section, key, u"<absent>");
    }
    const fs::path path_ = dir_ / "Quillon.ini";
};

TEST_F(HostileSettings, HandWrittenFileWithOddSpacingCaseAndComments) {
    write(
        "; Quillon settings, edited by hand\r\n"
        "Size=50\r\n"  // before any section: belongs to none
        "\r\n"
        "   [FONT]   \r\n"
        "\tface   =   Lucida Console   \r\n"
        "SIZE=\t12\r\n"
        "  wEiGhT = 700 ; bold\r\n"
        "; Italic=1\r\n"
        "Italic\r\n"  // no '=': not a key
        "[display]\n"
        "base64 = 1\n"
        "UPPERCASE=1\n"
        "AutoCompute = 0 \n"
        "[Algorithms]\n"
        "MD5 = 0\n"
        "Sha2-256=\t0\n"
        "crc32 = 3 \n"
        "SHA1=off\n"
        "crc32c=-1\n"
        "md5=1\n");  // a repeated key: the first one counts
    Settings s = load();
    EXPECT_EQ(s.font_face, u"Lucida Console");
    EXPECT_EQ(s.font_size, 12);
    EXPECT_EQ(s.font_weight, 700);
    EXPECT_EQ(s.font_italic, 0);
    EXPECT_EQ(s.hash_form, 1);
    EXPECT_EQ(s.uppercase, 1);
    EXPECT_EQ(s.auto_compute, 0);
    EXPECT_EQ(s.auto_check_file, 1);
    EXPECT_EQ(s.algorithm_flags,
              (std::map<std::string, bool>{{"crc32", true}, {"md5", false}, {"sha1", false}, {"sha2-256", false}}));
}

TEST_F(HostileSettings, QuotedAndExtremeValues) {
    write(
        "[Font]\n"
        "Face=\"  Spaced Face  \"\n"
        "Size=99999999999\n"
        "Weight=-400\n"
        "[Display]\n"
        "Base64=-0\n"
        "[Algorithms]\n"
        "md5=00000000000000000000001\n");
    Settings s = load();
    EXPECT_EQ(s.font_face, u"  Spaced Face  ");  // quotes keep the blanks inside them
    EXPECT_EQ(s.font_size, 10);                  // out of range, whatever it wraps to
    EXPECT_EQ(s.font_weight, -400);
    EXPECT_EQ(s.hash_form, 0);
    EXPECT_TRUE(s.algorithm_flags.at("md5"));
}

TEST_F(HostileSettings, AnotherUsersKeyReadsAsNoKeyAndSpoilsNothingElse) {
    Settings mine;
    mine.hmac_key = u"s3cret";
    std::u16string stored = protect_hmac_key(mine.hmac_key);
    // Protected bytes that this user cannot open: another user's blob, or ours altered.
    std::u16string foreign =
        u"dpapi:AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAAhQ7zBz4RT0SF1sZy6JlZ+wAAAAACAAAAAAAQZgAAAAEAACAAAAA=";
    std::vector<std::u16string> unreadable = {foreign, u"dpapi:", u"dpapi:====", u"dpapi:\u00e9\u00e9"};
    if (stored.size() > 20) {
        std::u16string altered = stored;
        altered[stored.size() - 6] = altered[stored.size() - 6] == u'A' ? u'B' : u'A';
        unreadable.push_back(altered);
    }
    for (const std::u16string& key : unreadable) {
        SCOPED_TRACE(utf16_to_utf8(key));
        write(
            utf16le_file(u"[Font]\r\nSize=20\r\n[Hmac]\r\nEnabled=1\r\nKey=" + key + u"\r\n[Algorithms]\r\nmd5=0\r\n"));
        Settings before;
        before.hmac_key = u"previous";
        Settings s = load(before);
        EXPECT_EQ(s.hmac_key, u"");
        EXPECT_EQ(s.hmac_enabled, 1);
        EXPECT_EQ(s.font_size, 20);
        EXPECT_FALSE(s.algorithm_flags.at("md5"));
    }
}

TEST_F(HostileSettings, VeryLargeFileIsReadWhole) {
    // Foreign sections ahead of ours push them far into the file.
    std::string text = "[Display]\nUppercase=1\n";
    for (int i = 0; i < 3000; ++i) text += "[Other" + std::to_string(i) + "]\nkey=" + std::string(60, 'v') + "\n";
    text += "[Font]\nFace=Far Away\n[Algorithms]\nstreebog-512=1\n";
    write(text);
    Settings s = load();
    EXPECT_EQ(s.uppercase, 1);
    EXPECT_EQ(s.font_face, u"Far Away");
    EXPECT_TRUE(s.algorithm_flags.at("streebog-512"));
}

TEST_F(HostileSettings, FolderThatCannotBeWritten) {
    // A save into a folder that does not exist creates nothing and reports nothing; a load from
    // there keeps the record as it was.
    const fs::path missing = dir_ / "no such folder" / "Quillon.ini";
    Settings s;
    s.font_face = u"Mine";
    save_settings_file(missing.u16string(), s);
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    load_settings_file(missing.u16string(), s);
    EXPECT_EQ(s.font_face, u"Mine");
    // A folder where the INI name is taken by a folder: neither read nor replaced.
    fs::create_directories(path_);
    save_settings_file(path_.u16string(), Settings());
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_EQ(load(s).font_face, u"Mine");
    fs::remove_all(path_);
}

// The writability probe in the program's folder: whatever someone else put there under the name
// the probe once had (a link to a file of theirs or of the user's, or a plain file) stays as it
// was, and the probe leaves nothing behind.
TEST_F(HostileSettings, WriteProbeNeverTouchesWhatIsThere) {
    const fs::path victim = dir_ / "victim.txt";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
    } cases[] = {
        {"a plain file", [](const fs::path& spot) { std::ofstream(spot, std::ios::binary) << "planted"; }},
        {"a link to a victim", [&](const fs::path& spot) { fs::create_symlink(victim, spot); }},
        {"a dangling link", [&](const fs::path& spot) { fs::create_symlink(dir_ / "nowhere", spot); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(victim, std::ios::binary) << "precious";
        const fs::path app = dir_ / "app";
        fs::remove_all(app);
        fs::create_directories(app);
        try {
            c.plant(app / "qln_write_test.tmp");
        } catch (const fs::filesystem_error& e) {
            std::cout << "[ SKIPPED  ] cannot plant " << c.what << " here: " << e.what() << "\n";
            continue;
        }
        auto listing = [&app] {
            std::vector<fs::path> names{fs::directory_iterator(app), fs::directory_iterator()};
            std::sort(names.begin(), names.end());
            return names;
        };
        const std::vector<fs::path> before = listing();
        EXPECT_TRUE(folder_is_writable(app.u16string()));
        EXPECT_EQ(listing(), before);
        std::ifstream in(victim, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "precious");
        EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
        if (fs::is_regular_file(fs::symlink_status(app / "qln_write_test.tmp"))) {
            std::ifstream planted(app / "qln_write_test.tmp", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(planted), std::istreambuf_iterator<char>()),
                      "planted");
        }
    }
    EXPECT_FALSE(folder_is_writable((dir_ / "no such folder").u16string()));
}

#ifndef _WIN32
// The POSIX reader takes the file in once per load, not once per key (a large file took half a
// minute for the ~85 keys), and one over the size cap is reported to the caller, not only skipped.
TEST_F(HostileSettings, ReadOnceAndTheSizeCap) {
    write("[Font]\nFace=First\n[Algorithms]\nmd5=0\n");
    const IniFile ini(path_.u16string());
    write("[Font]\nFace=Second\n");
    EXPECT_EQ(ini.read_string(u"Font", u"Face", u""), u"First");
    EXPECT_EQ(ini.read_int(u"Algorithms", u"md5", -1), 0);
    EXPECT_FALSE(ini.too_large());

    const std::string tail = "[Font]\nFace=At the cap\n";
    std::string comment(kMaxIniFileSize - tail.size(), 'x');
    comment.front() = ';';
    comment.back() = '\n';
    write(comment + tail);
    Settings s;
    EXPECT_EQ(load_settings_file(path_.u16string(), s), SettingsFile::read);
    EXPECT_EQ(s.font_face, u"At the cap");

    write(comment + "x" + tail);  // one byte over
    s = Settings();
    EXPECT_EQ(load_settings_file(path_.u16string(), s), SettingsFile::too_large);
    EXPECT_EQ(s.font_face, u"Consolas");
    EXPECT_EQ(load_settings_file((dir_ / "absent.ini").u16string(), s), SettingsFile::missing);
}
#endif

TEST_F(HostileSettings, ReadOnlyFileIsReadAndLeftUntouched) {
    const std::string original = utf16le_file(u"[Font]\r\nFace=Fixed\r\n[Mine]\r\nkeep=1\r\n");
    write(original);
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Settings s = load();
    EXPECT_EQ(s.font_face, u"Fixed");
    s.font_face = u"Changed";
    save_settings_file(path_.u16string(), s);  // fails quietly where the file cannot be written
    const std::string after = contents();
    if (after != original) {
        // Where the user may write it anyway (an administrator, root under Wine), the save must
        // still be a proper one.
        EXPECT_EQ(load().font_face, u"Changed");
        EXPECT_EQ(read(u"Mine", u"keep"), u"1");
    }
}

#ifdef _WIN32
// Saving: only the plug-in writes, through the platform's profile functions.
TEST_F(HostileSettings, SaveKeepsEverythingItDoesNotOwn) {
    const std::u16string long_value(5000, u'x');
    std::u16string text = u"; header comment\r\n[Before]\r\nalpha=1\r\nlong=" + long_value +
                          u"\r\nemoji=\U0001F600 \u65e5\u672c\r\n"
                          u"[Font]\r\nCustom=kept\r\nSize=11\r\n"
                          u"[Algorithms]\r\nnot-an-id=1\r\nmd5=0\r\n";
    for (int i = 0; i < 200; ++i) text += u"[Bulk" + utf8_to_utf16(std::to_string(i)) + u"]\r\nk=v\r\n";
    text += u"[After]\r\nomega=2\r\n";
    write(utf16le_file(text));

    Settings s = load();
    EXPECT_EQ(s.font_size, 11);
    s.font_face = u"Saved Face";
    s.algorithm_flags["sha3-512"] = true;
    save_settings_file(path_.u16string(), s);

    const std::string bytes = contents();
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");  // still UTF-16
    EXPECT_EQ(read(u"Before", u"alpha"), u"1");
    EXPECT_EQ(ini_read_string(path_.u16string(), u"Before", u"long", u"").size(), 1023u);  // read limit
    EXPECT_NE(bytes.find(utf16le_bytes(u"long=" + long_value)), std::string::npos);        // stored whole
    EXPECT_EQ(read(u"Before", u"emoji"), u"\U0001F600 \u65e5\u672c");
    EXPECT_EQ(read(u"Font", u"Custom"), u"kept");
    EXPECT_EQ(read(u"Algorithms", u"not-an-id"), u"1");
    EXPECT_EQ(read(u"Bulk0", u"k"), u"v");
    EXPECT_EQ(read(u"Bulk199", u"k"), u"v");
    EXPECT_EQ(read(u"After", u"omega"), u"2");
    EXPECT_NE(bytes.find(utf16le_bytes(u"; header comment")), std::string::npos);

    Settings back = load();
    EXPECT_EQ(back.font_face, u"Saved Face");
    EXPECT_TRUE(back.algorithm_flags.at("sha3-512"));
    EXPECT_FALSE(back.algorithm_flags.at("md5"));
    EXPECT_EQ(back.algorithm_flags.size(), algorithm_catalogue().size());
}

TEST_F(HostileSettings, SaveKeepsAnEightBitFileInItsEncoding) {
    write("[Other]\r\nname=plain ascii\r\n[Font]\r\nSize=9\r\n");
    Settings s = load();
    s.font_face = u"Courier New";
    save_settings_file(path_.u16string(), s);
    const std::string bytes = contents();
    EXPECT_NE(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_NE(bytes.find("name=plain ascii"), std::string::npos);
    EXPECT_NE(bytes.find("Face=Courier New"), std::string::npos);
    EXPECT_EQ(load().font_size, 9);
}

TEST_F(HostileSettings, RepeatedSavesConverge) {
    write(utf16le_file(u"[X]\r\na=1\r\n"));
    Settings s = load();
    s.hmac_key = u"k";
    save_settings_file(path_.u16string(), s);
    const std::string once = contents();
    save_settings_file(path_.u16string(), load());
    save_settings_file(path_.u16string(), load());
    // Same values each time; only the protected key's random bytes may differ.
    Settings back = load();
    EXPECT_EQ(back.hmac_key, u"k");
    EXPECT_EQ(contents().size(), once.size());
    EXPECT_EQ(read(u"X", u"a"), u"1");
}
#endif

}  // namespace
}  // namespace qln
