// Entry point of qln: console set-up, settings, then the run, and a check that the output arrived.
#include <string>

#include "cli/cli.h"
#include "cli/run_outcome.h"
#include "platform/platform.h"

namespace {

int qln_main(const std::vector<std::u16string>& args) {
    qln::setup_console();
    qln::Settings settings;
    // qln only reads its settings: nothing is created or written to find them.
    constexpr qln::SettingsAccess kAccess = qln::SettingsAccess::read_only;
    if (qln::load_settings(settings, kAccess) == qln::SettingsFile::too_large)
        qln::write_stderr("qln: warning: " + qln::display_utf8(qln::settings_file_path(kAccess)) + " is larger than " +
                          std::to_string(qln::kMaxIniFileSize >> 20) + " MiB; its settings are ignored\n");
    int status = qln::run_qln(args, settings, qln::process_console());
    // Output that did not arrive (a full disk, a closed descriptor) is an error, or a truncated
    // checksum list would pass for a whole one.
    uint32_t error = 0;
    if (!qln::close_stdout(error)) {
        qln::write_stderr("qln: write error: " + qln::display_utf8(qln::system_error_text(error)) + "\n");
        status = qln::exit_code(qln::ExitStatus::error);
    }
    return status;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    return qln_main(args);
}
#else
int main(int argc, char** argv) {
    // Arguments keep their bytes: a name that is not UTF-8 still names its file.
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) args.push_back(qln::decode_native_name(argv[i]));
    return qln_main(args);
}
#endif
