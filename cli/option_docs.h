// The texts made from the option table besides --help: the manual page and the bash and zsh
// completions. qln_docs (cli/qln_docs.cpp) writes them at build time, so none of them can say
// something else than --help does.
#pragma once

#include <string>
#include <string_view>

namespace qln {

// The manual page in roff (man macros, tables for tbl) from its source in a small Markdown: "#"
// and "##" headings, paragraphs, `code`, "- " and "1. " lists (continued by indented lines),
// "|" tables and ``` blocks. A line "<!-- options -->" becomes the options of the table; the first
// line "<!-- man: NAME SECTION DATE -->" gives the title line.
std::string manual_page(std::string_view source, std::string_view version);

// A bash completion script: `complete -F _qln qln`, every option, the algorithm names after -a
// (also after a comma), the formats after -f, folders after --unlisted, files elsewhere.
std::string bash_completion();

// A zsh completion function (#compdef qln) with the same knowledge, through _arguments.
std::string zsh_completion();

}  // namespace qln
