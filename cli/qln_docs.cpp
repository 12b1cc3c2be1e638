// Build tool: writes the manual page and the shell completions made from qln's option table.
// Usage: qln_docs MANUAL_SOURCE OUTPUT_FOLDER   (writes qln.1, qln.bash and _qln there)
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "cli/option_docs.h"
#include "qln_version.h"

namespace {

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (out) return true;
    std::cerr << "qln_docs: cannot write " << path << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: qln_docs MANUAL_SOURCE OUTPUT_FOLDER\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "qln_docs: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string folder = std::string(argv[2]) + "/";
    const bool written = write_file(folder + "qln.1", qln::manual_page(source, QLN_VERSION_TEXT)) &&
                         write_file(folder + "qln.bash", qln::bash_completion()) &&
                         write_file(folder + "_qln", qln::zsh_completion());
    return written ? 0 : 1;
}
