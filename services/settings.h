// The user's choices and the INI file "Quillon.ini" that keeps them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/catalogue.h"

namespace qln {

struct Settings {
    std::u16string font_face = u"Consolas";
    int32_t font_size = 10;  // points, 4 to 72
    int32_t font_weight = 400;
    uint8_t font_italic = 0;
    uint8_t uppercase = 0;
    int32_t hash_form = 0;  // a HashForm (below): 1 = Base64, anything else hexadecimal
    uint8_t auto_compute = 1;
    uint8_t auto_check_file = 1;
    uint8_t verify_lists = 1;  // a checksum list opens as the check of the files it names
    uint8_t hmac_enabled = 0;
    std::u16string hmac_key;
    std::map<std::string, bool> algorithm_flags;  // explicit choices; absent ids use the default
};

// The values `hash_form` holds, as "Display"/"Base64" stores them; any other value reads as
// hexadecimal.
enum class HashForm : int32_t { hexadecimal = 0, base64 = 1 };
HashForm hash_form_of(const Settings& s);
void set_hash_form(Settings& s, HashForm form);

// Whether the program asking writes the INI file (the plug-in) or only reads it (qln).
enum class SettingsAccess { read_and_write, read_only };

// Full path of the INI file, worked out once per process. For a program that writes it: beside the
// module when a file is there or the folder is writable, else in the user's roaming folder under
// "Quillon" (created). For a reader: the first of those two places that holds a file, found without
// creating or writing anything; beside the module when neither does.
std::u16string settings_file_path(SettingsAccess access = SettingsAccess::read_and_write);

// What a load found. A file larger than kMaxIniFileSize (platform.h) is not read, as if it were
// empty; the caller may tell the user, since nothing else would show why the settings were ignored.
enum class SettingsFile { missing, read, too_large };

// Fills `s` from the INI file; a missing file leaves it unchanged. Never reports.
SettingsFile load_settings(Settings& s, SettingsAccess access = SettingsAccess::read_and_write);

// Writes all of `s` to the INI file, keeping what it does not own. Never reports.
void save_settings(const Settings& s);

// The same, on an INI file named by the caller (the two above use settings_file_path()).
SettingsFile load_settings_file(const std::u16string& path, Settings& s);
void save_settings_file(const std::u16string& path, const Settings& s);

// The text form the settings choose for every hash shown or written: Base64 when `hash_form` is 1,
// else hexadecimal, upper-case when `uppercase` is set (which Base64 ignores).
struct HashTextForm {
    bool base64 = false;
    bool upper = false;
};
HashTextForm hash_text_form(const Settings& s);
// hash_text of `digest` in that form.
std::string hash_text(const std::vector<uint8_t>& digest, const Settings& s);

// The explicit choice for the algorithm, or its catalogue default.
bool is_algorithm_enabled(const Settings& s, const AlgorithmInfo& info);

// The enabled catalogue records, in catalogue order.
std::vector<const AlgorithmInfo*> enabled_algorithms(const Settings& s);

// The text stored under "Hmac"/"Key" for a key ("dpapi:" and the Base64 of the protected bytes;
// empty when the platform cannot protect it), and the key recovered from such a text.
// Exposed for tests; a value that is not in the protected form is the key itself.
std::u16string protect_hmac_key(const std::u16string& key);
std::u16string recover_hmac_key(const std::u16string& stored);

}  // namespace qln
