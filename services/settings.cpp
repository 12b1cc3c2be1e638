#include "services/settings.h"

#include <mutex>

#include "platform/platform.h"

namespace qln {
namespace {

// Prefix of a protected key; base64 of the platform's protected blob follows. A plain key written
// by hand or by an older version does not start with it.
constexpr std::u16string_view kProtectedPrefix = u"dpapi:";

std::u16string compute_settings_file_path(SettingsAccess access) {
    const std::u16string dir = module_directory();
    const std::u16string sep(1, path_separator());
    const std::u16string beside = dir + sep + u"Quillon.ini";
    if (file_exists(beside)) return beside;
    // Only a program that writes the file needs to know whether it could write beside itself; the
    // test creates and deletes a file there, which a reader has no business doing.
    if (access == SettingsAccess::read_and_write && folder_is_writable(dir)) return beside;
    std::optional<std::u16string> roaming = user_config_directory();
    if (!roaming) return beside;
    const std::u16string folder = *roaming + sep + u"Quillon";
    const std::u16string in_roaming = folder + sep + u"Quillon.ini";
    if (access == SettingsAccess::read_only) return file_exists(in_roaming) ? in_roaming : beside;
    create_folder(folder);
    return in_roaming;
}

std::u16string to_u16(const std::string& s) { return utf8_to_utf16(s); }

std::u16string decimal(int32_t v) { return to_u16(std::to_string(v)); }

}  // namespace

std::u16string settings_file_path(SettingsAccess access) {
    if (access == SettingsAccess::read_only) {
        static const std::u16string path = compute_settings_file_path(access);
        return path;
    }
    static const std::u16string path = compute_settings_file_path(access);
    return path;
}

std::u16string protect_hmac_key(const std::u16string& key) {
    if (key.empty()) return {};
    std::string utf8 = utf16_to_utf8(key);
    std::optional<std::vector<uint8_t>> blob = protect_for_user({utf8.begin(), utf8.end()});
    if (!blob) return {};  // never in the clear: without the protection service the key is not kept
    return std::u16string(kProtectedPrefix) + to_u16(to_base64(*blob));
}

std::u16string recover_hmac_key(const std::u16string& stored) {
    if (stored.compare(0, kProtectedPrefix.size(), kProtectedPrefix) != 0) return stored;
    const std::u16string_view encoded = std::u16string_view(stored).substr(kProtectedPrefix.size());
    std::optional<std::vector<uint8_t>> blob = from_base64(utf16_to_utf8(encoded));
    if (!blob) return {};
    std::optional<std::vector<uint8_t>> plain = unprotect_for_user(*blob);
    if (!plain) return {};  // another user's or machine's key reads as no key
    return utf8_to_utf16(std::string(plain->begin(), plain->end()));
}

SettingsFile load_settings(Settings& s, SettingsAccess access) {
    return load_settings_file(settings_file_path(access), s);
}

void save_settings(const Settings& s) { save_settings_file(settings_file_path(), s); }

SettingsFile load_settings_file(const std::u16string& path, Settings& s) {
    if (!file_exists(path)) return SettingsFile::missing;
    const IniFile ini(path);  // read once for all the keys below
    auto read_int = [&](const char16_t* section, const char16_t* key, int32_t current) {
        return ini.read_int(section, key, current);
    };
    auto read_flag = [&](const char16_t* section, const char16_t* key, uint8_t current) -> uint8_t {
        return read_int(section, key, current) != 0 ? 1 : 0;
    };
    s.font_face = ini.read_string(u"Font", u"Face", s.font_face);
    s.font_size = read_int(u"Font", u"Size", s.font_size);
    s.font_weight = read_int(u"Font", u"Weight", s.font_weight);
    s.font_italic = read_flag(u"Font", u"Italic", s.font_italic);
    if (s.font_size < 4 || s.font_size > 72) s.font_size = 10;
    s.uppercase = read_flag(u"Display", u"Uppercase", s.uppercase);
    const bool base64 = hash_form_of(s) == HashForm::base64;
    set_hash_form(s, read_int(u"Display", u"Base64", base64 ? 1 : 0) != 0 ? HashForm::base64 : HashForm::hexadecimal);
    s.auto_compute = read_flag(u"Display", u"AutoCompute", s.auto_compute);
    s.auto_check_file = read_flag(u"Display", u"AutoCheckFile", s.auto_check_file);
    s.verify_lists = read_flag(u"Display", u"VerifyLists", s.verify_lists);
    s.hmac_enabled = read_flag(u"Hmac", u"Enabled", s.hmac_enabled);
    s.hmac_key = recover_hmac_key(ini.read_string(u"Hmac", u"Key", u""));
    s.algorithm_flags.clear();
    for (const AlgorithmInfo& info : algorithm_catalogue()) {
        int32_t v = read_int(u"Algorithms", to_u16(info.id).c_str(), -1);
        if (v >= 0) s.algorithm_flags[info.id] = v != 0;
    }
    return ini.too_large() ? SettingsFile::too_large : SettingsFile::read;
}

void save_settings_file(const std::u16string& path, const Settings& s) {
    if (!file_exists(path)) ini_create_utf16(path);
    auto flag = [](bool v) { return std::u16string(v ? u"1" : u"0"); };
    ini_write_string(path, u"Font", u"Face", s.font_face);
    ini_write_string(path, u"Font", u"Size", decimal(s.font_size));
    ini_write_string(path, u"Font", u"Weight", decimal(s.font_weight));
    ini_write_string(path, u"Font", u"Italic", flag(s.font_italic));
    ini_write_string(path, u"Display", u"Uppercase", flag(s.uppercase));
    ini_write_string(path, u"Display", u"Base64", flag(hash_form_of(s) == HashForm::base64));
    ini_write_string(path, u"Display", u"AutoCompute", flag(s.auto_compute));
    ini_write_string(path, u"Display", u"AutoCheckFile", flag(s.auto_check_file));
    ini_write_string(path, u"Display", u"VerifyLists", flag(s.verify_lists));
    ini_write_string(path, u"Hmac", u"Enabled", flag(s.hmac_enabled));
    ini_write_string(path, u"Hmac", u"Key", protect_hmac_key(s.hmac_key));
    for (const AlgorithmInfo& info : algorithm_catalogue())
        ini_write_string(path, u"Algorithms", to_u16(info.id), flag(is_algorithm_enabled(s, info)));
}

HashForm hash_form_of(const Settings& s) {
    return s.hash_form == static_cast<int32_t>(HashForm::base64) ? HashForm::base64 : HashForm::hexadecimal;
}

void set_hash_form(Settings& s, HashForm form) { s.hash_form = static_cast<int32_t>(form); }

HashTextForm hash_text_form(const Settings& s) { return {hash_form_of(s) == HashForm::base64, s.uppercase != 0}; }

std::string hash_text(const std::vector<uint8_t>& digest, const Settings& s) {
    const HashTextForm form = hash_text_form(s);
    return hash_text(digest, form.base64, form.upper);
}

bool is_algorithm_enabled(const Settings& s, const AlgorithmInfo& info) {
    auto it = s.algorithm_flags.find(info.id);
    return it == s.algorithm_flags.end() ? info.default_enabled : it->second;
}

std::vector<const AlgorithmInfo*> enabled_algorithms(const Settings& s) {
    std::vector<const AlgorithmInfo*> out;
    for (const AlgorithmInfo& info : algorithm_catalogue())
        if (is_algorithm_enabled(s, info)) out.push_back(&info);
    return out;
}

}  // namespace qln
