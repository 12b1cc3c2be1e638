// qln's option table and what is made from it: the GNU spellings taken apart, the parser, the rules
// between options and their messages, and --help.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/options.h"
#include "platform/platform.h"
#include "test_helpers.h"

namespace qln {
namespace {

using test::CapturedConsole;

// Turns UTF-8 literals into the UTF-16 arguments the parser takes. Tables use it for input and
// expected output alike, so the two sides are compared in one form.
std::vector<std::u16string> args_of(std::initializer_list<const char*> args) {
    std::vector<std::u16string> out;
    for (const char* a : args) out.push_back(utf8_to_utf16(a));
    return out;
}

// Each row must be reachable by every spelling it claims, and no two rows may share one: a clash
// would make the second row dead without a word.
TEST(OptionTable, SpellingsAreUniqueAndFindTheirRow) {
    // Long and short names go into one set, and insert().second is false as soon as a name is
    // already taken by an earlier row or by the other kind of name.
    std::set<std::string> spellings;
    for (const OptionRow& row : option_table()) {
        SCOPED_TRACE(row.long_name);
        EXPECT_TRUE(std::string_view(row.long_name).starts_with("--"));
        EXPECT_TRUE(spellings.insert(row.long_name).second);
        // Addresses are compared, not contents: find_option has to point into the very table that
        // option_table() returns, and the loop has to bind rows by reference for this to hold.
        EXPECT_EQ(find_option(utf8_to_utf16(row.long_name)), &row);
        // A short name of 0 means the option has only its long form.
        if (row.short_name != 0) {
            // The braces matter: they make a string of the two characters, such as "-a". With
            // parentheses the first character would be taken as a repeat count.
            const std::string short_form{'-', row.short_name};
            EXPECT_TRUE(spellings.insert(short_form).second);
            EXPECT_EQ(find_option(utf8_to_utf16(short_form)), &row);
        }
        // An empty string means there is no further spelling. A spelling claimed by two rows can
        // lead back to only one of them, so the check fails for the other.
        if (row.other_spelling[0] != '\0') {
            EXPECT_EQ(find_option(utf8_to_utf16(row.other_spelling)), &row);
        }
        // An option either answers at once or sets something; a value goes somewhere.
        EXPECT_NE(row.answer == Answer::none, row.apply == nullptr);
        // The two ways of asking whether an option has a value must agree, so that code using one
        // never contradicts code using the other.
        EXPECT_EQ(row.takes_value(), row.value_kind != ValueKind::none);
        EXPECT_NE(row.help[0], '\0');
        // The lookup by id must lead back to this same row, which also means no two rows may carry
        // one id.
        EXPECT_EQ(&option_row(row.id), &row);
    }
    // Long names are not matched by a unique beginning, so "--alg" does not stand for --algo. A
    // lone "-" is no option either, which lets the parser keep it as a thing to work on.
    EXPECT_EQ(find_option(u"--alg"), nullptr);
    EXPECT_EQ(find_option(u"-"), nullptr);
    EXPECT_EQ(find_option(u"-x"), nullptr);
}

TEST(OptionTable, FormatsByExactName) {
    // Going from format to name and back must give the same format, so two formats that shared a
    // name would fail here for one of them.
    for (OutputFormat format : kOutputFormats) EXPECT_EQ(format_named(format_name(format)), format);
    // Case counts and there are no aliases; the refusal of "-f TEXT" in the parser test below
    // rests on this.
    EXPECT_EQ(format_named("TEXT"), std::nullopt);
    EXPECT_EQ(format_named(""), std::nullopt);
    EXPECT_EQ(format_named("JSONL"), std::nullopt);
    EXPECT_EQ(format_named("ndjson"), std::nullopt);
}

// A long option is cut at its first '=', so "--hmac=k=v" keeps "k=v" as the value, and "--algo="
// leaves an empty argument the parser can refuse by name. In a cluster, letters without a value
// come apart until one takes a value, which gets the rest: "-asha256" gives "-a", "sha256". In
// "-qra" nothing is left after the a, so the next argument, md5, is its value.
TEST(OptionTable, GnuSpellingsComeApart) {
    struct Case {
        std::vector<std::u16string> given, separated;
    } cases[] = {
        {args_of({"--algo=sha256", "f"}), args_of({"--algo", "sha256", "f"})},
        {args_of({"--algo=", "f"}), args_of({"--algo", "", "f"})},
        {args_of({"--hmac=k=v"}), args_of({"--hmac", "k=v"})},
        {args_of({"-asha256"}), args_of({"-a", "sha256"})},
        {args_of({"-qr", "d"}), args_of({"-q", "-r", "d"})},
        {args_of({"-qra", "md5", "d"}), args_of({"-q", "-r", "-a", "md5", "d"})},
        {args_of({"-uqc", "HASH"}), args_of({"-u", "-q", "-c", "HASH"})},
        {args_of({"-Cq", "L"}), args_of({"-C", "-q", "L"})},
        // A value is never taken apart, nor anything after "--".
        {args_of({"-c", "-qr"}), args_of({"-c", "-qr"})},
        {args_of({"--", "-qr", "--algo=x"}), args_of({"--", "-qr", "--algo=x"})},
        // What does not come apart stays whole, to be reported as it was typed.
        {args_of({"-uy"}), args_of({"-uy"})},
        {args_of({"-zr", "d"}), args_of({"-z", "-r", "d"})},
        {args_of({"--upper=1"}), args_of({"--upper=1"})},
        {args_of({"--formats=text"}), args_of({"--formats=text"})},
        {args_of({"-"}), args_of({"-"})},
    };
    // The first argument as typed labels the failing row.
    for (const Case& c : cases) EXPECT_EQ(separate_options(c.given), c.separated) << utf16_to_utf8(c.given[0]);
}

// Everything parse_command_line hands back, kept together so that a test can look at the outcome,
// the values and the messages of one reading.
struct Parsed {
    ParseEnd end;
    CliOptions options;
    Settings settings;
    // Which options were typed, indexed by OptionId and separate from their values;
    // check_option_rules works from this set.
    OptionSet given;
    std::string err;
};

// Reads one command line from fresh options, settings and console, so nothing carries over from
// one row of a table to the next. The error text is copied out because the console ends with this
// call.
Parsed parse(std::initializer_list<const char*> args) {
    Parsed p{};
    CapturedConsole console;
    p.end = parse_command_line(args_of(args), p.options, p.settings, p.given, console);
    p.err = console.err_text;
    EXPECT_EQ(console.out_text, "");  // the caller prints the help, the version and the list
    return p;
}

// Strictly left to right: the first argument that ends the reading decides, whatever follows.
TEST(OptionParsing, WhatEndsTheReading) {
    // The order of the checks shows in the rows. An empty --algo list is refused before a later -h
    // is reached, while an unknown format name is looked at only once the reading has found
    // something to work on. A value that is absent and one that is empty get different messages.
    struct Case {
        // The rows are aggregates, which keeps the arrays behind these lists alive as long as the
        // table. A constructor taking the list would leave it pointing at an array already gone.
        std::initializer_list<const char*> args;
        ParseEnd end;
        const char* err;
    } cases[] = {
        {{}, ParseEnd::no_files, ""},
        {{"-u", "-q"}, ParseEnd::no_files, ""},
        {{"-h"}, ParseEnd::help, ""},
        {{"/?", "-x"}, ParseEnd::help, ""},
        {{"file", "--help"}, ParseEnd::help, ""},
        {{"-x", "-h"}, ParseEnd::refused, "unknown option -x\n"},
        {{"--version", "file"}, ParseEnd::version, ""},
        {{"-l", "-x"}, ParseEnd::list, ""},
        {{"-qh"}, ParseEnd::help, ""},
        {{"-a"}, ParseEnd::refused, "missing value for -a\n"},
        {{"file", "--compare"}, ParseEnd::refused, "missing value for --compare\n"},
        {{"--unlisted"}, ParseEnd::refused, "missing value for --unlisted\n"},
        {{"--upperr", "file"}, ParseEnd::refused, "unknown option --upperr\n"},
        {{"-f", "TEXT", "file"}, ParseEnd::refused, "unknown format 'TEXT'\n"},
        {{"-f", "TEXT"}, ParseEnd::no_files, ""},  // no file: the help, before the format is looked at
        {{"-c", "", "file"}, ParseEnd::refused, "the --compare value is empty\n"},
        {{"--hmac", "", "file"}, ParseEnd::refused, "the --hmac key is empty\n"},
        {{"-a", "", "file"}, ParseEnd::refused, "the --algo list is empty\n"},
        {{"-a", "", "-h"}, ParseEnd::refused, "the --algo list is empty\n"},
        {{"--", "-h"}, ParseEnd::run, ""},
        {{"-"}, ParseEnd::run, ""},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        // The whole line is joined for the label, since the first row has no arguments and so no
        // first element to show.
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        EXPECT_EQ(p.end, c.end) << shown;
        EXPECT_EQ(p.err, c.err) << shown;
    }
}

TEST(OptionParsing, EachOptionSetsItsField) {
    // One long command line mixes the ways of writing options: values apart and after '=', the
    // cluster "-ub", repeated options, and "--" before a file name that looks like an option.
    const Parsed p = parse({"-a",
                            "md5",
                            "-f",
                            "json",
                            "--hmac",
                            "k",
                            "-c",
                            "ab",
                            "--verify",
                            "-C",
                            "--ignore-missing",
                            "--strict",
                            "--unlisted",
                            "d1",
                            "--unlisted=d2",
                            "--update",
                            "-q",
                            "-r",
                            "--progress",
                            "-ub",
                            "--tag",
                            "-z",
                            "--skip-ok",
                            "--exclude",
                            "*.tmp",
                            "--exclude=.git",
                            "--files-from",
                            "L1",
                            "--files0-from=L0",
                            "--shard",
                            "2/5",
                            "--",
                            "-x",
                            "f"});
    // The checks below read fields that are filled only when the reading came to its end, so a
    // refusal stops the test here and shows its message.
    ASSERT_EQ(p.end, ParseEnd::run) << p.err;
    const CliOptions& o = p.options;
    EXPECT_EQ(o.algo_list, "md5");
    EXPECT_EQ(o.format, OutputFormat::json);
    EXPECT_EQ(o.hmac_arg, "k");
    EXPECT_EQ(o.compare_value, "ab");
    EXPECT_TRUE(o.verify && o.check && o.ignore_missing && o.strict && o.update && o.quiet && o.recursive);
    // A repeated --unlisted adds to the list in the order given, unlike --algo, where a later
    // value replaces the earlier one.
    EXPECT_EQ(o.unlisted, args_of({"d1", "d2"}));
    EXPECT_EQ(o.progress, CliOptions::Progress::on);
    EXPECT_EQ(o.files, args_of({"-x", "f"}));
    EXPECT_TRUE(o.tag && o.zero && o.skip_ok);
    EXPECT_EQ(o.exclude, args_of({"*.tmp", ".git"}));
    // The size is asserted because the next lines index into the list.
    ASSERT_EQ(o.name_lists.size(), 2u);
    EXPECT_EQ(o.name_lists[0].path, u"L1");
    EXPECT_FALSE(o.name_lists[0].nul_separated);
    EXPECT_EQ(o.name_lists[1].path, u"L0");
    EXPECT_TRUE(o.name_lists[1].nul_separated);
    // The shard number stays counted from one, as typed: "2/5" gives index 2 and count 5.
    EXPECT_EQ(o.shard.index, 2u);
    EXPECT_EQ(o.shard.count, 5u);
    EXPECT_EQ(p.settings.uppercase, 1);
    // The cluster "-ub" sets both upper case and base64, and base64 decides the form of the hash.
    EXPECT_EQ(hash_form_of(p.settings), HashForm::base64);
    // Every option given is known to the rules, and nothing else.
    using enum OptionId;
    // These are left out above on purpose: list, help and version would end the reading, and
    // hmac_file and no_progress are the counterparts of options already given. An option newly
    // added to the table must go into the command line or into this set, or the loop fails.
    const std::set<OptionId> not_given = {list, hmac_file, no_progress, help, version};
    for (const OptionRow& row : option_table())
        EXPECT_EQ(p.given[static_cast<size_t>(row.id)], !not_given.contains(row.id)) << row.long_name;

    // The "-" after --hmac-file is taken as its value and not as a file to hash.
    const Parsed later = parse({"-a", "md5", "--algo=sha1", "--progress", "--no-progress", "--hmac-file", "-", "f"});
    EXPECT_EQ(later.options.algo_list, "sha1");  // the last one wins
    EXPECT_EQ(later.options.progress, CliOptions::Progress::off);
    EXPECT_EQ(later.options.hmac_file, u"-");
    EXPECT_EQ(later.options.format, OutputFormat::text);

    // A list of names is a thing to work on, and stands where it was given among the files.
    const Parsed listed = parse({"a", "--files-from", "L", "b", "--files0-from", "M"});
    ASSERT_EQ(listed.end, ParseEnd::run) << listed.err;
    // The field before counts the files given ahead of the list: only a stands before L, so 1, and
    // a and b stand before M, so 2.
    EXPECT_EQ(listed.options.name_lists[0].before, 1u);
    EXPECT_EQ(listed.options.name_lists[1].before, 2u);
    // With a list of names and no file the reading still ends in run, not in no_files.
    EXPECT_EQ(parse({"--files0-from", "-"}).end, ParseEnd::run);
    // --tag and -z are forms of checksum lines: alone they choose it; a format given stays.
    EXPECT_EQ(parse({"--tag", "f"}).options.format, OutputFormat::sum);
    EXPECT_EQ(parse({"-z", "f"}).options.format, OutputFormat::sum);
    // A format named outright is kept even though -z asks for another. The parser lets this pass,
    // and the rules between options refuse it afterwards.
    EXPECT_EQ(parse({"-z", "-f", "json", "f"}).options.format, OutputFormat::json);
    EXPECT_EQ(parse({"-f", "jsonl", "f"}).options.format, OutputFormat::jsonl);
}

// K and N must be plain digits with one slash and nothing after it, so a sign or a trailing slash
// is refused. "1/0" fails because no K can be both at least 1 and at most 0. The message quotes
// the value as typed.
TEST(OptionParsing, ValuesRefused) {
    struct Case {
        std::initializer_list<const char*> args;
        const char* err;
    } cases[] = {
        {{"--shard", "0/4", "f"}, "--shard takes K/N with 1 <= K <= N, not '0/4'\n"},
        {{"--shard", "5/4", "f"}, "--shard takes K/N with 1 <= K <= N, not '5/4'\n"},
        {{"--shard=1/0", "f"}, "--shard takes K/N with 1 <= K <= N, not '1/0'\n"},
        {{"--shard", "1", "f"}, "--shard takes K/N with 1 <= K <= N, not '1'\n"},
        {{"--shard", "+1/4", "f"}, "--shard takes K/N with 1 <= K <= N, not '+1/4'\n"},
        {{"--shard", "1/4/", "f"}, "--shard takes K/N with 1 <= K <= N, not '1/4/'\n"},
        {{"--exclude", "", "-r", "d"}, "the --exclude pattern is empty\n"},
        {{"--files-from", "", "f"}, "the --files-from file name is empty\n"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        // Every row here has at least one argument, so its first can serve as the label.
        EXPECT_EQ(p.end, ParseEnd::refused) << *c.args.begin();
        EXPECT_EQ(p.err, c.err);
    }
    // The upper end of the range is allowed: K may equal N.
    EXPECT_EQ(parse({"--shard", "4/4", "f"}).end, ParseEnd::run);
}

// Each rule broken on its own, and the message it gives; then command lines that keep every rule.
TEST(OptionRules, EachBrokenRuleSaysWhich) {
    // A row that breaks one rule also carries what the other rules ask for: the --shard case for
    // --update brings -C and --unlisted, so that only the rule under test speaks.
    struct Case {
        std::initializer_list<const char*> args;
        const char* err;  // empty: every rule holds
    } cases[] = {
        {{"--strict", "L"}, "--ignore-missing and --strict go with --check\n"},
        {{"--ignore-missing", "L"}, "--ignore-missing and --strict go with --check\n"},
        {{"--hmac", "k", "--hmac-file", "f", "x"}, "--hmac and --hmac-file do not go together\n"},
        {{"-C", "--update", "L"}, "--update goes with --unlisted\n"},
        {{"--unlisted", "d", "x"}, "--unlisted goes with --check\n"},
        {{"-C", "-c", "ab", "L"},
         "--check takes no --compare, --verify, --hmac or -r, and prints text, json or jsonl\n"},
        {{"-C", "--verify", "L"},
         "--check takes no --compare, --verify, --hmac or -r, and prints text, json or jsonl\n"},
        {{"-C", "--hmac", "k", "L"},
         "--check takes no --compare, --verify, --hmac or -r, and prints text, json or jsonl\n"},
        {{"-C", "--hmac-file", "k", "L"},
         "--check takes no --compare, --verify, --hmac or -r, and prints text, json or jsonl\n"},
        {{"-C", "-r", "L"}, "--check takes no --compare, --verify, --hmac or -r, and prints text, json or jsonl\n"},
        {{"-C", "-f", "sum", "L"},
         "--check takes no --compare, --verify, --hmac or -r, and prints text, json or jsonl\n"},
        {{"-C", "-f", "csv", "L"},
         "--check takes no --compare, --verify, --hmac or -r, and prints text, json or jsonl\n"},
        {{"--skip-ok", "x"}, "--skip-ok goes with --check or --verify\n"},
        {{"--exclude", "*.o", "x"}, "--exclude goes with -r or --unlisted\n"},
        {{"-z", "-C", "L"}, "--zero takes no --check, and prints sum\n"},
        {{"-z", "-f", "json", "x"}, "--zero takes no --check, and prints sum\n"},
        {{"--tag", "-f", "jsonl", "x"}, "--tag takes no --check or --hmac, and prints sum\n"},
        {{"--tag", "--hmac", "k", "x"}, "--tag takes no --check or --hmac, and prints sum\n"},
        {{"--tag", "-C", "L"}, "--tag takes no --check or --hmac, and prints sum\n"},
        {{"-C", "--files-from", "L"}, "--check takes no --files-from or --files0-from\n"},
        {{"-C", "--files0-from", "L"}, "--check takes no --files-from or --files0-from\n"},
        {{"-C", "--unlisted", "d", "--update", "--shard", "1/2", "L"}, "--update takes no --shard\n"},
        // Two rules broken: the first in the order of the rules is said.
        {{"--strict", "--hmac", "k", "--hmac-file", "f", "x"}, "--ignore-missing and --strict go with --check\n"},
        {{"-C", "-f", "json", "--strict", "--ignore-missing", "--unlisted", "d", "--update", "L"}, ""},
        {{"-r", "--hmac-file", "f", "--verify", "-c", "ab", "-f", "csv", "x"}, ""},
        {{"-C", "-q", "-a", "md5", "--progress", "L"}, ""},
        {{"--tag", "-z", "-a", "md5,sha1", "--exclude", ".git", "-r", "--files0-from", "-", "--shard", "1/2"}, ""},
        {{"--verify", "--skip-ok", "-f", "jsonl", "x"}, ""},
        {{"-C", "--skip-ok", "-f", "jsonl", "--shard", "3/3", "--unlisted", "d", "--exclude", "*.o", "L"}, ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        const Parsed p = parse(c.args);
        // Broken rules are not the parser's business: these lines must all read through to run,
        // since the rules are checked afterwards on what the parser filled in.
        ASSERT_EQ(p.end, ParseEnd::run) << shown << p.err;
        CapturedConsole console;
        // The result is true exactly when no message is expected, so a refusal without a message
        // fails as well as a message without a refusal.
        EXPECT_EQ(check_option_rules(p.given, p.options, console), c.err[0] == '\0') << shown;
        EXPECT_EQ(console.err_text, c.err) << shown;
    }
}

// The messages are made from the options' names, so a rule written for a new option reads as the
// others do.
TEST(OptionRules, MessagesFollowTheirGrammar) {
    using enum OptionId;
    using Kind = OptionRule::Kind;
    // The options a rule is about are joined with "and", those it needs with "or", and the verb
    // follows the number of the former: one option "goes", several "go". The text has no line
    // feed; that is added when it is printed.
    EXPECT_EQ(rule_message({Kind::needs, {quiet}, {verify, check}}), "--quiet goes with --verify or --check");
    // With three names, commas stand between all but the last two. The option recursive appears as
    // -r, where the others appear by their long names.
    EXPECT_EQ(rule_message({Kind::needs, {upper, base64, quiet}, {recursive}}),
              "--upper, --base64 and --quiet go with -r");
    EXPECT_EQ(rule_message({Kind::one_of, {progress, no_progress}}), "--progress and --no-progress do not go together");
    EXPECT_EQ(rule_message({Kind::excludes, {verify}, {recursive}}), "--verify takes no -r");
    // The fourth member lists the formats allowed beside the option. When it is left out, as in
    // the rule before, the message ends after the options.
    EXPECT_EQ(rule_message({Kind::excludes, {check}, {compare}, {OutputFormat::json}}),
              "--check takes no --compare, and prints json");
}

// --help is the table: each row's names and first help line on one line (or the help on the next
// line when the names are long), its further lines under the first, in the order of the table.
TEST(OptionHelp, EveryRowInOrderAtItsColumn) {
    const std::string& help = help_text();
    EXPECT_TRUE(help.starts_with("Quillon "));
    EXPECT_TRUE(help.ends_with("\n\nExit codes: 0 ok, 1 error, 2 hash mismatch.\n"));
    // The search position only moves forward, so a row printed ahead of its place in the table is
    // not found.
    size_t at = 0;
    for (const OptionRow& row : option_table()) {
        // A row without a short name gets six spaces, the width of "  -a, ", so that the long
        // names line up.
        std::string names = row.short_name != 0 ? std::string("  -") + row.short_name + ", " : "      ";
        names += row.long_name;
        if (row.takes_value()) names += std::string(" ") + row.value_name;
        const std::string_view help_lines = row.help;
        // For help of a single line find gives npos, and substr then takes the whole text.
        const std::string first(help_lines.substr(0, help_lines.find('\n')));
        // Help starts at column 22, and at least two spaces must separate it from the names, hence
        // the limit of 20. "      --tag" is 11 wide and gets 11 spaces; "      --hmac-file FILE"
        // is 22 wide, so its help goes on the next line.
        const std::string expected = names.size() <= 20 ? names + std::string(22 - names.size(), ' ') + first
                                                        : names + "\n" + std::string(22, ' ') + first;
        // The line feeds on both sides make the match cover whole lines, so an entry cannot be
        // found inside a longer one.
        const size_t found = help.find("\n" + expected + "\n", at);
        ASSERT_NE(found, std::string::npos) << expected;
        // Stepping past the leading line feed only leaves the one that ends this entry, which may
        // also be the one that begins the next.
        at = found + 1;
    }
    EXPECT_EQ(help.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace qln
