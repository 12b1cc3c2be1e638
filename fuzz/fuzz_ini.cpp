// The INI reader used where the platform has no profile functions, and the settings load on top.
#include <unistd.h>

#include "fuzz_support.h"
#include "platform/ini_text.h"
#include "platform/platform.h"
#include "platform/system_text.h"
#include "services/settings.h"

using namespace qln;

namespace {

std::string ini_path;

int32_t reference_int(std::u16string_view v) {
    size_t i = 0;
    bool negative = i < v.size() && v[i] == u'-';
    if (negative) ++i;
    uint64_t n = 0;
    for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i)
        n = std::min<uint64_t>(n * 10 + (v[i] - u'0'), 0xFFFFFFFFu);
    uint32_t u = static_cast<uint32_t>(n);
    return static_cast<int32_t>(negative ? 0u - u : u);
}

std::u16string swap_case(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
        else if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    }
    return out;
}

void check_lookup(const std::u16string& text, std::u16string_view section, std::u16string_view key) {
    std::optional<std::u16string> v = ini_lookup(text, section, key);
    // Names match whatever their ASCII case.
    FUZZ_CHECK(ini_lookup(text, swap_case(section), swap_case(key)) == v);
    // A comment or another section added around the text changes nothing for this one.
    FUZZ_CHECK(ini_lookup(u"; note\n" + text, section, key) == v);
    if (v) {
        FUZZ_CHECK(v->find(u'\n') == std::u16string::npos);
        FUZZ_CHECK(ini_parse_int(*v) == reference_int(*v));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The settings load reads the file once per key: keep it in memory where there is a tmpfs.
    std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/qln_fuzz_ini_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    ini_path = pattern + "/Quillon.ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes = fuzz::as_view(data, size);
    const std::u16string text = decode_text_file(bytes);

    static const std::pair<const char16_t*, const char16_t*> kKeys[] = {
        {u"Font", u"Face"},           {u"Font", u"Size"}, {u"Display", u"Base64"},
        {u"Display", u"AutoCompute"}, {u"Hmac", u"Key"},  {u"Algorithms", u"md5"},
        {u"Algorithms", u"sha2-256"}, {u"", u""},         {u"a", u"b"},
    };
    for (auto [section, key] : kKeys) check_lookup(text, section, key);
    // And a section and key named by the input itself: its first line split at '='.
    size_t eol = text.find(u'\n');
    std::u16string first = text.substr(0, eol == std::u16string::npos ? text.size() : eol);
    size_t eq = first.find(u'=');
    if (eq != std::u16string::npos) check_lookup(text, first.substr(0, eq), first.substr(eq + 1));

    // The whole settings load from a file holding these bytes.
    if (FILE* f = std::fopen(ini_path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    Settings s;
    load_settings_file(utf8_to_utf16(ini_path), s);
    FUZZ_CHECK(s.font_size >= 4 && s.font_size <= 72);
    FUZZ_CHECK(s.font_face.size() <= 1023);
    FUZZ_CHECK(s.font_italic <= 1 && s.uppercase <= 1 && s.auto_compute <= 1 && s.auto_check_file <= 1 &&
               s.hmac_enabled <= 1);
    FUZZ_CHECK(s.hash_form == 0 || s.hash_form == 1);
    for (const auto& [id, on] : s.algorithm_flags) FUZZ_CHECK(find_algorithm(id) != nullptr);
    return 0;
}
