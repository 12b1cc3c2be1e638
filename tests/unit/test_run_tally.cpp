// A run's tally: the verdicts counted, the status they make, the summary line and what is said
// when nothing was verified.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_outcome.h"

namespace qln {
namespace {

RunTally tally_of(const std::vector<Verdict>& verdicts, size_t unlisted = 0) {
    RunTally tally;
    for (Verdict v : verdicts) tally.count(v);
    for (size_t i = 0; i < unlisted; ++i) tally.count_unlisted();
    return tally;
}

TEST(RunTally, TheSummarySaysWhatFailedOfAllChecked) {
    const Verdict ok = Verdict::match, bad = Verdict::mismatch, gone = Verdict::missing, broken = Verdict::error;
    struct Case {
        std::vector<Verdict> verdicts;
        size_t unlisted;
        std::string summary;
    };
    const Case cases[] = {
        {{ok, ok}, 0, ""},
        {{}, 0, ""},
        {{ok, Verdict::none}, 0, ""},  // a file not checked is no verdict
        {{ok}, 2, "qln: 2 files unlisted\n"},
        {{}, 1, "qln: 1 file unlisted\n"},
        {{ok, bad, gone}, 2, "qln: 1 of 3 files did not match, 1 missing, 2 unlisted\n"},
        {{ok, gone}, 0, "qln: 1 of 2 files missing\n"},
        {{broken}, 0, "qln: 1 of 1 file unreadable\n"},
        {{ok, bad, broken}, 0, "qln: 1 of 3 files did not match, 1 unreadable\n"},
        {{ok, gone, broken, broken}, 0, "qln: 1 of 4 files missing, 2 unreadable\n"},
        {{bad, bad, ok}, 1, "qln: 2 of 3 files did not match, 1 unlisted\n"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tally_of(cases[i].verdicts, cases[i].unlisted).summary(), cases[i].summary);
    }
}

TEST(RunTally, StatusOfTheRun) {
    EXPECT_EQ(tally_of({Verdict::match, Verdict::none}).status(), ExitStatus::ok);
    EXPECT_EQ(tally_of({Verdict::match}, 1).status(), ExitStatus::error);  // a file no list names
    // As sha256sum -c: a mismatch anywhere, whatever else happened, in any order.
    EXPECT_EQ(tally_of({Verdict::mismatch, Verdict::missing, Verdict::error}).status(), ExitStatus::mismatch);
    EXPECT_EQ(tally_of({Verdict::error, Verdict::mismatch}).status(), ExitStatus::mismatch);
    EXPECT_EQ(tally_of({Verdict::missing}).status(), ExitStatus::error);
    RunTally noted;
    noted.note(ExitStatus::error);
    EXPECT_EQ(noted.status(), ExitStatus::error);
    noted.note(ExitStatus::ok);
    EXPECT_EQ(noted.status(), ExitStatus::error);
}

// Nothing verified is no success, as with sha256sum -c --ignore-missing, unless a file mismatched.
TEST(RunTally, NothingVerifiedFailsTheRun) {
    RunTally tally;
    EXPECT_TRUE(tally.none_verified());
    EXPECT_EQ(tally.status(), ExitStatus::error);

    RunTally some = tally_of({Verdict::match, Verdict::missing, Verdict::error});
    EXPECT_EQ(some.verified(), 1u);
    const size_t before = some.verified();
    EXPECT_FALSE(some.none_verified(0));
    some.count(Verdict::missing);
    EXPECT_TRUE(some.none_verified(before));  // nothing since

    RunTally mismatched = tally_of({Verdict::mismatch});
    EXPECT_FALSE(mismatched.none_verified());  // a mismatch was read and compared
    EXPECT_EQ(mismatched.status(), ExitStatus::mismatch);

    EXPECT_EQ(no_file_verified_line(), "no file was verified\n");
    EXPECT_EQ(no_file_verified_line("SUMS"), "qln: SUMS: no file was verified\n");
    EXPECT_EQ(counted(1, "line", "lines"), "1 line");
    EXPECT_EQ(counted(0, "line", "lines"), "0 lines");
}

}  // namespace
}  // namespace qln
