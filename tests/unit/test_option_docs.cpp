// The manual page's Markdown turned into roff: each construct the source uses, and the texts roff
// would otherwise read as requests or print otherwise than typed.
#include <gtest/gtest.h>

#include <string>

#include "cli/option_docs.h"
#include "cli/options.h"

namespace qln {
namespace {

TEST(ManualPage, EachConstructOfTheSource) {
    struct Case {
        const char* source;
        const char* roff;
    } cases[] = {
        {"<!-- man: QLN 1 2026-12-15 -->\n",
         ".TH QLN 1 \"2026-12-15\" \"Quillon 9.9\" \"User Commands\"\n.nh\n.ad l\n"},
        {"<!-- a comment\nover lines -->\ntext\n", ".PP\ntext\n"},
        {"# NAME\n\nqln - hashes\n", ".SH NAME\nqln \\- hashes\n"},
        {"## --verify\ntext\n", ".SS \\-\\-verify\ntext\n"},
        {"one\n  two\n\nthree\n", ".PP\none\ntwo\n.PP\nthree\n"},
        {"`-a sha256` and `a\\b`\n", ".PP\n\\fB\\-a sha256\\fR and \\fBa\\eb\\fR\n"},
        // A line that begins with a period or an apostrophe is text, not a request.
        {"'sum' prints\n.sha256 lists\n", ".PP\n\\&'sum' prints\n\\&.sha256 lists\n"},
        {"- one\n  more\n- two\n", ".IP \\(bu 2\none\nmore\n.IP \\(bu 2\ntwo\n"},
        {"1. first\n   more\n2. second\n", ".IP 1. 4\nfirst\nmore\n.IP 2. 4\nsecond\n"},
        {"```\n.x -y\n```\n", ".PP\n.RS 4\n.nf\n\\&.x \\-y\n.fi\n.RE\n"},
        {"| n | `id` |\n|---:|---|\n| 8 | crc32b |\n",
         ".PP\n.TS\ntab(\t);\nrb lbx\nr lx.\nn\t\\fBid\\fR\n8\tcrc32b\n.TE\n"},
        {"a \xE2\x80\x94 b \xC3\xB7\n", ".PP\na \\[u2014] b \\[u00F7]\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(manual_page(c.source, "9.9"), c.roff) << c.source;
}

// Every option of the table stands in the page where the source asks for them, with each line of
// its help.
TEST(ManualPage, OptionsFromTheTable) {
    const std::string page = manual_page("# OPTIONS\n<!-- options -->\n", "9.9");
    EXPECT_NE(page.find(".TP\n\\fB\\-a\\fR, \\fB\\-\\-algo\\fR \\fILIST\\fR\n.br\ncomma separated algorithm ids"),
              std::string::npos);
    EXPECT_NE(page.find(".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR, \\fB/?\\fR\n.br\nthis help\n"), std::string::npos);
    // A name narrower than the indent still has its help on the line below it.
    EXPECT_NE(page.find(".TP\n\\fB\\-\\-tag\\fR\n.br\nBSD lines"), std::string::npos);
    EXPECT_NE(page.find("\\fB\\-\\-hmac\\-file\\fR \\fIFILE\\fR\n"), std::string::npos);
    size_t entries = 0;
    for (size_t at = page.find(".TP\n"); at != std::string::npos; at = page.find(".TP\n", at + 1)) ++entries;
    EXPECT_EQ(entries, option_table().size());
}

}  // namespace
}  // namespace qln
