/*
 * Builds three texts from the option table: a man page in roff, a bash completion script and a zsh
 * completion function. manual_page() goes over the lines of a small Markdown, choosing a branch by
 * how each line starts, then makes a second pass over the roff it wrote; the helpers before it
 * escape what roff would read as commands. The two completions turn each row's names and kind of
 * value into shell patterns and actions. The views that lines_of() and table_cells() return point
 * into the text they were given, so that text has to outlive them.
 */
#include "cli/option_docs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "cli/algorithm_names.h"
#include "cli/options.h"
#include "core/catalogue.h"

namespace qln {
namespace {

// ---- roff -------------------------------------------------------------------------------------

// Text as roff prints it: a backslash as itself, every "-" as the minus that options are typed
// with (a plain "-" may come out as a hyphen that cannot be pasted into a shell).
std::string roff_escaped(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        // Where plain char is signed, a byte from 0x80 up is negative and the test against 0xC0
        // below would never hold; the cast prevents that.
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (c >= 0xC0) {
            // Beyond ASCII, a character by its code point, which every formatter reads whatever
            // encoding it assumes for its input.
            const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            // The lead byte keeps its low 5, 4 or 3 bits for a length of 2, 3 or 4, and each later
            // byte adds six. The bytes C3 A9 give 3, then 3 << 6 | 0x29 = 0xE9, written as
            // "\[u00E9]". The bound in the loop ends a sequence that the text cuts short.
            uint32_t code = c & (0x3F >> (length - 1));
            for (size_t k = 1; k < length && at + 1 < text.size(); ++k) code = code << 6 | (text[++at] & 0x3F);
            char name[16];
            std::snprintf(name, sizeof name, "\\[u%04X]", static_cast<unsigned>(code));
            out += name;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// One line of the Markdown source: `code` in bold, the rest as it is. A line that starts with a
// control character of roff is kept from being read as a request.
std::string roff_line(std::string_view line) {
    while (line.starts_with(' ')) line.remove_prefix(1);
    std::string out;
    bool code = false;
    for (size_t at = 0; at < line.size();) {
        // min() turns "not found" into the end of the line, so the text behind the last backtick
        // is still copied before the loop ends.
        const size_t tick = std::min(line.find('`', at), line.size());
        out += roff_escaped(line.substr(at, tick - at));
        if (tick == line.size()) break;
        out += code ? "\\fR" : "\\fB";
        code = !code;
        at = tick + 1;
    }
    // Each line starts outside `code`, so a backtick left open has its bold ended here instead of
    // running on into the next lines.
    if (code) out += "\\fR";
    // "\&" prints nothing but keeps the control character from being the first of the line. The
    // test comes after the leading blanks were dropped, since an indented ".x" starts the output
    // line too.
    if (out.starts_with('.') || out.starts_with('\'')) out.insert(0, "\\&");
    return out;
}

// Splits at line feeds, without copying. A final line feed adds no empty line, while blank lines
// inside are kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        lines.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// Takes a row that starts with "|", as the first character is dropped unread. "| a | b |" gives
// "a" and "b": nothing is left behind the closing bar, so it adds no empty cell. A "|" inside
// `code` separates cells like any other.
std::vector<std::string_view> table_cells(std::string_view row) {
    std::vector<std::string_view> cells;
    row.remove_prefix(1);  // the first "|"
    while (!row.empty()) {
        const size_t bar = std::min(row.find('|'), row.size());
        std::string_view cell = row.substr(0, bar);
        while (cell.starts_with(' ')) cell.remove_prefix(1);
        while (cell.ends_with(' ')) cell.remove_suffix(1);
        cells.push_back(cell);
        row.remove_prefix(std::min(bar + 1, row.size()));
    }
    return cells;
}

// A Markdown table as tbl reads it: the header in bold, the last column filling the line, a long
// cell in a text block so that it wraps.
std::string roff_table(const std::vector<std::string_view>& rows) {
    const std::vector<std::string_view> header = table_cells(rows[0]);
    // The second row decides the alignment: a cell ending in ":" puts its column to the right. For
    // "|a|b|" over "|---|--:|" the formats become "lb rbx" for the header and "l rx" for the body,
    // where "x" widens the last column.
    const std::vector<std::string_view> rule = rows.size() > 1 ? table_cells(rows[1]) : header;
    std::string head_format, body_format;
    for (size_t i = 0; i < header.size(); ++i) {
        const bool right = i < rule.size() && rule[i].ends_with(':');
        const bool last = i + 1 == header.size();
        head_format += std::string(i ? " " : "") + (right ? "rb" : "lb") + (last ? "x" : "");
        body_format += std::string(i ? " " : "") + (right ? "r" : "l") + (last ? "x" : "");
    }
    std::string out = ".PP\n.TS\ntab(\t);\n" + head_format + "\n" + body_format + ".\n";
    const auto cell = [](std::string_view text) {
        std::string roff = roff_line(text);
        // The length is that of the Markdown, backticks included. "T{" has to end its line and
        // "T}" has to start one, hence the line breaks around the text.
        return text.size() > 24 ? "T{\n" + roff + "\nT}" : roff;
    };
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r == 1) continue;  // the rule under the header
        const std::vector<std::string_view> cells = table_cells(rows[r]);
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i != 0) out += '\t';
            out += cell(cells[i]);
        }
        out += "\n";
    }
    return out + ".TE\n";
}

// Writes one tagged paragraph for each row: its names, then its help with the line breaks kept,
// then its manual text as filled paragraphs.
std::string roff_options() {
    std::string out;
    for (const OptionRow& row : option_table()) {
        out += ".TP\n";
        if (row.short_name != 0) out += std::string("\\fB\\-") + row.short_name + "\\fR, ";
        out += "\\fB" + roff_escaped(row.long_name) + "\\fR";
        if (row.takes_value()) out += std::string(" \\fI") + row.value_name + "\\fR";
        if (row.other_spelling[0] != '\0') out += ", \\fB" + roff_escaped(row.other_spelling) + "\\fR";
        out += "\n";
        // A name narrower than the indent would have its help start beside it; every option's
        // help starts on the line below its names.
        out += ".br\n";
        const std::vector<std::string_view> help = lines_of(row.help);
        // The ".br" above already separates the first help line from the names, so only the later
        // lines bring their own.
        for (size_t i = 0; i < help.size(); ++i) out += (i ? ".br\n" : "") + roff_line(help[i]) + "\n";
        if (row.manual[0] != '\0') out += ".IP\n";
        // An empty line in the manual text starts a new paragraph; ".IP" without a tag keeps the
        // indent of the option, which ".PP" would reset.
        for (std::string_view line : lines_of(row.manual)) out += line.empty() ? ".IP\n" : roff_line(line) + "\n";
    }
    return out;
}

// ---- completions ------------------------------------------------------------------------------

std::vector<std::string> algorithm_words() {
    std::vector<std::string> words{"all"};
    for (const AlgorithmInfo& info : algorithm_catalogue()) words.emplace_back(info.id);
    for (std::string& name : familiar_algorithm_names()) words.push_back(std::move(name));
    return words;
}

std::string words_joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

std::string format_words() {
    std::vector<std::string> words;
    for (OutputFormat format : kOutputFormats) words.emplace_back(format_name(format));
    return words_joined(words);
}

// The spellings of the options whose values are of `kind`, as a bash case pattern ("-a|--algo").
std::string spellings_of(ValueKind kind) {
    // Each spelling is added with a "|" before it and the first one is cut off at the end. With no
    // option of this kind the text is empty, and substr(1) on it would throw, so it is returned as
    // it is.
    std::string out;
    for (const OptionRow& row : option_table()) {
        if (row.value_kind != kind) continue;
        if (row.short_name != 0) out.append("|-").push_back(row.short_name);
        out.append("|").append(row.long_name);
    }
    return out.empty() ? out : out.substr(1);
}

// Text between single quotes in a shell script.
std::string single_quoted(std::string_view text) {
    std::string out = "'";
    // A quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
    // added and the string opened again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string first_line(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

}  // namespace

// Each branch has to move `i` forward, or the loop would not end. The two special comments are
// tested before the general "<!--", which would otherwise pass over them.
std::string manual_page(std::string_view source, std::string_view version) {
    const std::vector<std::string_view> lines = lines_of(source);
    std::string out;
    for (size_t i = 0; i < lines.size();) {
        const std::string_view line = lines[i];
        if (line.starts_with("<!-- man: ")) {
            // The title is split at its first two blanks, both of which must be there; what
            // follows the second is the date, which may hold blanks itself.
            std::string_view title = line.substr(10, line.rfind(" -->") - 10);
            const size_t first = title.find(' '), second = title.find(' ', first + 1);
            out += ".TH " + std::string(title.substr(0, first)) + " " +
                   std::string(title.substr(first + 1, second - first - 1)) + " \"" +
                   std::string(title.substr(second + 1)) + "\" \"Quillon " + std::string(version) +
                   "\" \"User Commands\"\n";
            // Technical words read best unbroken and unstretched: no hyphenation, a ragged right edge.
            out += ".nh\n.ad l\n";
            ++i;
        } else if (line == "<!-- options -->") {
            out += roff_options();
            ++i;
        } else if (line.starts_with("<!--")) {
            while (i < lines.size() && lines[i].find("-->") == std::string_view::npos) ++i;
            // The search stops on the line holding "-->", which may be the first one; this steps
            // past it.
            ++i;
        } else if (line.empty()) {
            ++i;
        } else if (line.starts_with("# ")) {
            out += ".SH " + roff_escaped(line.substr(2)) + "\n";
            ++i;
        } else if (line.starts_with("## ")) {
            out += ".SS " + roff_escaped(line.substr(3)) + "\n";
            ++i;
        } else if (line.starts_with("```")) {
            out += ".PP\n.RS 4\n.nf\n";
            for (++i; i < lines.size() && !lines[i].starts_with("```"); ++i) {
                // Lines of a block do not go through roff_line(), which would drop their
                // indentation and read their backticks as bold. The guard for a leading "." or "'"
                // is therefore repeated here.
                std::string text = roff_escaped(lines[i]);
                if (text.starts_with('.') || text.starts_with('\'')) text.insert(0, "\\&");
                out += text + "\n";
            }
            out += ".fi\n.RE\n";
            ++i;
        } else if (line.starts_with('|')) {
            std::vector<std::string_view> rows;
            for (; i < lines.size() && lines[i].starts_with('|'); ++i) rows.push_back(lines[i]);
            out += roff_table(rows);
        } else {
            // A list item (with its indented lines) or a paragraph, up to the next blank line.
            const bool bullet = line.starts_with("- ");
            const size_t dot = line.find(". ");
            // One or two digits before ". " make a numbered item: "1. x" and "12. x" do, "100. x"
            // is a paragraph.
            const bool numbered = dot != std::string_view::npos && dot > 0 && dot < 3 &&
                                  line.substr(0, dot).find_first_not_of("0123456789") == std::string_view::npos;
            if (bullet) out += ".IP \\(bu 2\n" + roff_line(line.substr(2)) + "\n";
            if (numbered)
                out += ".IP " + std::string(line.substr(0, dot + 1)) + " 4\n" + roff_line(line.substr(dot + 2)) + "\n";
            if (!bullet && !numbered) out += ".PP\n" + roff_line(line) + "\n";
            // A paragraph takes every line up to a blank one, even one that looks like a heading
            // or a list item, so the source needs a blank line between them.
            for (++i; i < lines.size() && !lines[i].empty(); ++i) {
                const std::string_view next = lines[i];
                // `i` stays on this line, and the outer loop then reads it afresh.
                if ((bullet || numbered) && !next.starts_with("  ")) break;  // the next item
                out += roff_line(next) + "\n";
            }
        }
    }
    // A heading starts a paragraph of its own.
    std::string page;
    // `previous` is a view into `out`, which must not change during this pass. A ".PP" inside a
    // code block was written as "\&.PP" and is not taken for a request.
    std::string_view previous;
    for (std::string_view line : lines_of(out)) {
        if (line == ".PP" && (previous.starts_with(".SH ") || previous.starts_with(".SS "))) continue;
        page.append(line).push_back('\n');
        previous = line;
    }
    return page;
}

std::string bash_completion() {
    // Every spelling is added with a blank before it; the first blank is cut off where the list
    // goes into the script.
    std::string options;
    for (const OptionRow& row : option_table()) {
        if (row.short_name != 0) options += std::string(" -") + row.short_name;
        options += std::string(" ") + row.long_name;
    }
    // What follows an option that takes a value, by the kind of value.
    const std::pair<ValueKind, std::string> kinds[] = {
        {ValueKind::algorithms,
         "            local head=\n"
         "            [[ $cur == *,* ]] && head=${cur%,*},\n"
         "            COMPREPLY=($(compgen -P \"$head\" -W '" +
             words_joined(algorithm_words()) + "' -- \"${cur##*,}\"))\n"},
        {ValueKind::format, "            COMPREPLY=($(compgen -W '" + format_words() + "' -- \"$cur\"))\n"},
        {ValueKind::folder, "            _qln_files -d\n"},
        {ValueKind::file, "            _qln_files\n"},
        {ValueKind::text, ""},  // a key or a hash: nothing to offer
    };
    std::string arms;
    // A kind without options gets no arm, as an empty case pattern is a syntax error in bash.
    // Options without a value have no arm either, so what follows them is completed as an option
    // or a file. The arm for text offers nothing but still returns, which keeps file names from
    // being offered.
    for (const auto& [kind, action] : kinds)
        if (const std::string spelled = spellings_of(kind); !spelled.empty())
            arms += "        " + spelled + ")\n" + action + "            return ;;\n";
    // In the script, _qln_files reads `cur` from _qln, its caller, through bash's dynamic scoping.
    // The search for "--" comes before the case, so that only files are offered behind it. For
    // "md5,sh" the algorithms arm sets head to "md5," and completes "sh", and -P puts the head
    // back before each match.
    return "# bash completion for qln, made from its option table\n"
           "_qln_files()\n"
           "{\n"
           "    if declare -F _filedir >/dev/null; then _filedir \"$@\"; return; fi\n"
           "    compopt -o filenames 2>/dev/null\n"
           "    if [[ $1 == -d ]]; then\n"
           "        COMPREPLY=($(compgen -d -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "\n"
           "_qln()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} i\n"
           "    COMPREPLY=()\n"
           "    # --algo=x arrives as three words: '--algo' '=' 'x'.\n"
           "    if [[ $cur == = ]]; then\n"
           "        cur=\n"
           "    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then\n"
           "        prev=${COMP_WORDS[COMP_CWORD-2]}\n"
           "    fi\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        if [[ ${COMP_WORDS[i]} == -- ]]; then _qln_files; return; fi\n"
           "    done\n"
           "    case $prev in\n" +
           arms +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W '" +
           options.substr(1) +
           "' -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    _qln_files\n"
           "}\n"
           "complete -F _qln qln\n";
}

std::string zsh_completion() {
    std::string arguments;
    for (const OptionRow& row : option_table()) {
        // Each option excludes its other spelling, and those a rule says it cannot go with; an
        // option that answers at once excludes everything.
        std::string excluded;
        if (row.answer != Answer::none) {
            // In _arguments "-" stands for all options and "*" for the remaining arguments.
            excluded = "- *";
        } else {
            if (row.short_name != 0) excluded += std::string("-") + row.short_name + " ";
            excluded += row.long_name;
            // Only one_of rules are used here; `needs` and `excludes` rules are left to the check
            // when qln runs. The `--hmac` row thus excludes `--hmac --hmac-file`.
            for (const OptionRule& rule : option_rules()) {
                if (rule.kind != OptionRule::Kind::one_of) continue;
                if (std::find(rule.options.begin(), rule.options.end(), row.id) == rule.options.end()) continue;
                for (OptionId other : rule.options)
                    if (other != row.id) excluded += std::string(" ") + option_row(other).long_name;
            }
        }
        // A repeatable option must not exclude itself; its "*" below takes the place of the list.
        if (row.repeatable) excluded.clear();
        std::string value;
        switch (row.value_kind) {
            case ValueKind::none: break;
            case ValueKind::algorithms:
                value = ":algorithms:_values -s , algorithm " + words_joined(algorithm_words());
                break;
            case ValueKind::format: value = ":format:(" + format_words() + ")"; break;
            case ValueKind::file: value = ":file:_files"; break;
            case ValueKind::folder: value = ":folder:_files -/"; break;
            case ValueKind::text: value = std::string(":") + row.value_name + ": "; break;
        }
        std::string description;
        // Brackets and colons delimit the parts of an _arguments specification, so those of the
        // help text are escaped.
        for (char c : first_line(row.help))
            description += (c == '[' || c == ']' || c == ':') ? std::string("\\") + c : std::string(1, c);
        const std::string head = (row.repeatable ? "*" : excluded.empty() ? "" : "(" + excluded + ")");
        const auto argument_line = [&](const std::string& spelled) {
            return "    " + single_quoted(head + spelled + "[" + description + "]" + value) + " \\\n";
        };
        // After "-a+" the value may be attached or be the next word, and after "--algo=" it may
        // follow the "=" or be the next word: the forms separate_options() accepts.
        if (row.short_name != 0)
            arguments += argument_line(std::string("-") + row.short_name + (row.takes_value() ? "+" : ""));
        arguments += argument_line(std::string(row.long_name) + (row.takes_value() ? "=" : ""));
    }
    // -s lets single-letter flags be bundled, and -S offers no options after "--", as the parser
    // reads them.
    return "#compdef qln\n"
           "# zsh completion for qln, made from its option table\n"
           "_arguments -s -S \\\n" +
           arguments + "    '*:file:_files'\n";
}

}  // namespace qln
