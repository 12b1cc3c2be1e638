// One checksum line: every form the peer tools write, its near misses, and the spacing a list keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "services/checksum_line.h"
#include "test_helpers.h"

namespace qln {
namespace {

using namespace std::string_literals;

std::u16string w(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

using namespace test::of_nothing;
const std::string k48(48, 'b');

// One line, as a list of that name reads it. "" for a guessed algorithm.
struct LineCase {
    std::u16string line;
    const char16_t* list;
    LineKind kind;
    std::u16string name = u"";
    std::string hex = "";
    std::string algorithm = "";
    bool escaped = false;
};

TEST(ChecksumLine, FormsAndNearMisses) {
    const std::u16string md5 = w(kMd5), sha = w(kSha256);
    const char16_t* any = u"hashes";
    const char16_t* sfv = u"x.sfv";
    const LineKind ok = LineKind::usable, bad = LineKind::malformed, none = LineKind::blank;
    const LineCase cases[] = {
        // hash first: after the hash one blank and a mode character; the rest is the name, whole
        {md5 + u"  image.iso", any, ok, u"image.iso", kMd5},
        {u"D41D8CD98F00B204E9800998ECF8427E *image.iso", any, ok, u"image.iso", kMd5},
        {md5 + u"  *notes", any, ok, u"*notes", kMd5},
        {md5 + u"   lead and trail  ", any, ok, u" lead and trail  ", kMd5},
        {md5 + u"  sub dir/my image.iso  ", any, ok, u"sub dir/my image.iso  ", kMd5},
        {md5 + u"  a\rb", any, ok, u"a\rb", kMd5},
        {md5 + u"\timage.iso", any, ok, u"image.iso", kMd5},  // one blank: BSD md5 -r, rhash
        {u"1234abcd image.iso", any, ok, u"image.iso", "1234abcd"},
        {u"\u3000" + md5 + u"  image.iso\u00A0", any, ok, u"image.iso\u00A0", kMd5},
        {md5, any, ok, u"", kMd5},  // a bare hash
        {md5 + u" *", any, ok, u"", kMd5},
        {sha + u"  x", u"SHA256SUMS", ok, u"x", kSha256, "sha2-256"},
        {w(kSha256Upper) + u"  x", u"release.B3", ok, u"x", kSha256, "blake3"},
        {w(kSha256Base64) + u" *x", u"SHA256SUMS", ok, u"x", kSha256, "sha2-256"},  // qln -b -f sum
        {w(kSha256Base64) + u" *x", any, bad},  // Base64 only where the algorithm is known
        {w(kXxh64) + u"  x", u"x.xxh64", ok, u"x", kXxh64, "xxh64"},
        {w(kXxh64) + u"  x", any, ok, u"x", kXxh64},
        // xxhsum 0.8.3 -H3 writes "XXH3_" before the hash, so that it is not read as XXH64
        {u"XXH3_" + w(kXxh3) + u"  x", any, ok, u"x", kXxh3, "xxh3-64"},
        {u"xxh3_" + w(kXxh3) + u" *x", u"x.xxh64", ok, u"x", kXxh3, "xxh3-64"},
        {u"XXH3_" + md5 + u"  x", any, bad},
        {u"XXH3_  x", any, bad},
        {w(kXxh3) + u"  x", u"x.xxh3", ok, u"x", kXxh3, "xxh3-64"},
        {w(kXxh128) + u"  x", u"x.xxh128", ok, u"x", kXxh128, "xxh3-128"},
        {w(kXxh128) + u"  x", any, ok, u"x", kXxh128},
        {w(k48) + u"  x", any, ok, u"x", k48},  // rhash --tiger
        {md5 + u"  x", u"SHA256SUMS", bad},     // a length that does not fit the list's algorithm
        {std::u16string(30, u'a') + u"  x", any, bad},
        // tagged: BSD, openssl; the name runs from the first "(" to the last ")"
        {u"SHA256 (image.iso) = " + sha, any, ok, u"image.iso", kSha256, "sha2-256"},
        {u"SHA-256 (image.iso) = " + sha, sfv, ok, u"image.iso", kSha256, "sha2-256"},
        {u"SHA3-256 (image.iso) = " + sha, any, ok, u"image.iso", kSha256, "sha3-256"},
        {u"MD5   (image.iso) = " + md5, any, ok, u"image.iso", kMd5, "md5"},  // rhash --bsd pads the tag
        {u"SHA2-256(a.txt)= " + sha, any, ok, u"a.txt", kSha256, "sha2-256"},
        {u"XXH3 (a.txt) = " + w(kXxh3), u"x.xxh64", ok, u"a.txt", kXxh3, "xxh3-64"},  // xxhsum 0.8.1 -H3
        {u"XXH128 (a.txt) = " + w(kXxh128), any, ok, u"a.txt", kXxh128, "xxh3-128"},
        {u"MD5 (a (1) ) = b.iso) = " + md5, any, ok, u"a (1) ) = b.iso", kMd5, "md5"},
        {u"MD5 ( spaced ) =  " + md5 + u"  ", any, ok, u" spaced ", kMd5, "md5"},
        {u"CRC32 (image.iso) = 1234abcd", sfv, ok, u"image.iso", "1234abcd", "crc32b"},
        {u"SHA256 (x) = " + w(kSha256Base64), any, ok, u"x", kSha256, "sha2-256"},
        {u"SHA256 (x) = " + md5, u"MD5SUMS", bad, u"x"},  // the tag decides, and the length does not fit it
        // A word of hexadecimal digits is hexadecimal: of the wrong length for its tag it is never
        // read as Base64, though 64 digits are Base64 of a SHA-384 and 32 of a Tiger digest.
        {u"SHA384 (a.bin) = " + sha, any, bad, u"a.bin"},
        {u"SHA2-384(a.bin)= " + sha, any, bad, u"a.bin"},
        {u"TIGER (a.bin) = " + md5, any, bad, u"a.bin"},
        {u"SHA384 (a.bin) = " + md5 + u"0", any, bad, u"a.bin"},  // odd digits
        {sha + u"  a.bin", u"SHA384SUMS", bad},
        {u"BLAKE2b-256 (x) = " + sha, any, LineKind::unknown_algorithm, u"x", kSha256},
        {md5 + u" *Movie (2019) = Final.mkv", any, ok, u"Movie (2019) = Final.mkv", kMd5},
        // qln -f sum with several algorithms: the display name after two blanks names the line's
        // algorithm, where the hash is a digest of it; otherwise it is part of the name
        {md5 + u" *r.bin  (MD5)", any, ok, u"r.bin", kMd5, "md5"},
        {sha + u" *dir/r (1).bin  (SHA2 256)", u"MD5SUMS", ok, u"dir/r (1).bin", kSha256, "sha2-256"},
        {w(kSha256Base64) + u" *r  (SHA2 256)", any, ok, u"r", kSha256, "sha2-256"},  // qln -b
        {u"XXH3_" + w(kXxh3) + u" *r  (xxHash3 64)", any, ok, u"r", kXxh3, "xxh3-64"},
        {u"\\" + md5 + u" *a\nb  (MD5)", any, ok, u"a\nb", kMd5, "md5", true},
        {md5 + u" *r.bin  (SHA2 256)", any, ok, u"r.bin  (SHA2 256)", kMd5},  // not a digest of it
        {md5 + u" *r.bin  (Nothing)", any, ok, u"r.bin  (Nothing)", kMd5},
        {md5 + u" *r.bin (MD5)", any, ok, u"r.bin (MD5)", kMd5},
        {md5 + u" *  (MD5)", any, ok, u"  (MD5)", kMd5},
        {md5 + u" *r.bin  (HMAC-MD5)", any, LineKind::unknown_algorithm, u"r.bin", kMd5},  // no key checks it
        // GNU's escaped form
        {u"\\" + md5 + u"  back\\\\slash.txt", any, ok, u"back\\slash.txt", kMd5, "", true},
        {u"\\" + md5 + u" *two\\nlines\\r", any, ok, u"two\nlines\r", kMd5, "", true},
        {u"\\SHA256 (a\\nb) = " + sha, any, ok, u"a\nb", kSha256, "sha2-256", true},
        {u"\\" + md5 + u"  bad\\tescape", any, bad},
        {u"\\" + md5 + u"  trailing\\", any, bad},
        // SFV: the last blank separates; first in ".sfv" lists, elsewhere when nothing else fits
        {u"image.iso 1234ABCD", sfv, ok, u"image.iso", "1234abcd", "crc32b"},
        {u"my image.iso\t1234abcd", sfv, ok, u"my image.iso", "1234abcd", "crc32b"},
        {u"\\dir\\image.iso 1234abcd", sfv, ok, u"\\dir\\image.iso", "1234abcd", "crc32b"},
        {u"name  1234abcd", sfv, ok, u"name ", "1234abcd", "crc32b"},
        {u"a.txt 1234abcd", any, ok, u"a.txt", "1234abcd"},  // rhash's default output
        {u"1234abcd image.iso", sfv, ok, u"image.iso", "1234abcd", "crc32b"},
        {u"image.iso 1234abc", sfv, bad},
        {u"image.iso 1234abcde", sfv, bad},
        // comments, blank lines and near misses
        {u"; image.iso 1234abcd", sfv, none},
        {u"# " + md5 + u"  image.iso", any, none},
        {u"   ; " + md5, any, none},
        {u"", any, none},
        {u" \t\v\f ", sfv, none},
        {u"MD5 (image.iso) = " + md5 + u"g", any, bad, u"image.iso"},
        {md5.substr(1) + u"z  image.iso", any, bad},
        {u"0x" + md5 + u"  image.iso", any, bad},
        {u"\uFF44\uFF14" + md5.substr(2) + u"  image.iso", any, bad},  // full-width digits
        {md5 + u"\u00A0image.iso", any, bad},                          // only blank and tab separate
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const LineCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << display_utf8(c.line) << " in "
                                        << utf16_to_utf8(c.list));
        ChecksumLineParser parser(list_rules(c.list));
        ChecksumLine out;
        out.name = u"stale";
        ASSERT_EQ(parser.parse(c.line, out), c.kind);
        // A malformed line names its file only where its form leaves no doubt: a tagged line.
        if (c.kind == bad) {
            EXPECT_EQ(out.name, c.name);
        }
        if (c.kind != ok && c.kind != LineKind::unknown_algorithm) continue;
        EXPECT_EQ(out.name, c.name);
        EXPECT_EQ(out.hex(), c.hex);
        EXPECT_EQ(out.algorithm ? out.algorithm->id : "", c.algorithm);
        EXPECT_EQ(out.escaped, c.escaped);
    }
}

// A list keeps the spacing its first line used, as sha256sum -c does.
TEST(ChecksumLine, AListKeepsItsSpacing) {
    ChecksumLineParser one_blank(list_rules(u"MD5SUMS"));
    ChecksumLine out;
    ASSERT_EQ(one_blank.parse(w(kMd5) + u" first", out), LineKind::usable);
    ASSERT_EQ(one_blank.parse(w(kMd5) + u" *star", out), LineKind::usable);
    EXPECT_EQ(out.name, u"*star");
    ASSERT_EQ(one_blank.parse(w(kMd5) + u"  blank", out), LineKind::usable);
    EXPECT_EQ(out.name, u" blank");

    ChecksumLineParser two_blanks(list_rules(u"MD5SUMS"));
    ASSERT_EQ(two_blanks.parse(w(kMd5) + u" *first", out), LineKind::usable);
    ASSERT_EQ(two_blanks.parse(w(kMd5) + u"  *star", out), LineKind::usable);
    EXPECT_EQ(out.name, u"*star");
}

}  // namespace
}  // namespace qln
