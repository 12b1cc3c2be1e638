// The text forms of hashes: hexadecimal and Base64 both ways, and the reading of a hash a user
// typed or pasted, from what the tools people copy it from print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hash_text.h"

namespace qln {
namespace {

TEST(HashText, HexInEitherCase) {
    EXPECT_EQ(to_hex({0x0F, 0xA0}, false), "0fa0");
    EXPECT_EQ(to_hex({0x0F, 0xA0}, true), "0FA0");
    EXPECT_EQ(to_hex({}, false), "");
}

TEST(HashText, Base64BothWays) {
    // clang-format off
    struct { std::vector<uint8_t> in; const char* out; } cases[] = {
        {{}, ""}, {{0x00}, "AA=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"},
        {{'f', 'o', 'o', 'b', 'a', 'r'}, "Zm9vYmFy"}, {{0xFF, 0xFE, 0xFD, 0xFC}, "//79/A=="},
        // clang-format on
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_base64(c.in), c.out);
        EXPECT_EQ(from_base64(c.out), c.in) << c.out;
    }
}

// Reading back: the padding may be missing; anything outside the alphabet is no Base64.
TEST(HashText, Base64ReadWithoutPaddingAndNothingElse) {
    EXPECT_EQ(from_base64("Zm8"), (std::vector<uint8_t>{'f', 'o'}));
    EXPECT_EQ(from_base64("//79/A"), (std::vector<uint8_t>{0xFF, 0xFE, 0xFD, 0xFC}));
    for (const char* bad : {"Zm9v YmFy", "Zm9v\nYmFy", "Zm9-", "Zm9_", "Zm=v", "\xC3\xA9"})
        EXPECT_FALSE(from_base64(bad).has_value()) << bad;
    EXPECT_FALSE(from_base64(std::string_view("Zm\0v", 4)).has_value());
}

// Base64 has one case: the upper-case setting is for hex only.
TEST(HashText, UpperCaseIsForHexOnly) {
    EXPECT_EQ(hash_text({0xAB}, true, true), hash_text({0xAB}, true, false));
    EXPECT_EQ(hash_text({0xAB}, false, true), "AB");
}

// The hash of the four bytes "abc\n" as each tool printed it (openssl 3.0, coreutils 9.1, b3sum
// 1.3, rhash 1.4.3, xxhsum 0.8.1, GnuPG 2.2), and lines it writes around it.
const char16_t kSha256[] = u"edeaaff3f1774ad2888673770c6d64097e391bc362d7d6fb34982ddf0efd18cb";
const char kSha256Hex[] = "edeaaff3f1774ad2888673770c6d64097e391bc362d7d6fb34982ddf0efd18cb";

struct Case {
    const char16_t* in;
    const char* out;  // "" for a value refused as no hash
};

TEST(ExpectedHash, ReadsWhatToolsPrintAroundAHash) {
    const Case cases[] = {
        // A hash alone, in any case, with white space around it.
        {u"  ABCDEF  ", "abcdef"},
        {u"\u00a0S256\r\n", "S256"},
        {u"d41d8cd98f00b204e9800998ecf8427e", "d41d8cd98f00b204e9800998ecf8427e"},
        // openssl dgst, plain, -c and -r.
        {u"SHA2-256(abc.txt)= S256", "S256"},
        {u"SHA2-256(abc.txt)= "
         u"ed:ea:af:f3:f1:77:4a:d2:88:86:73:77:0c:6d:64:09:7e:39:1b:c3:62:d7:d6:fb:34:98:2d:df:0e:fd:18:cb",
         "S256"},
        {u"MD5(abc.txt)= 0b:ee:89:b0:7a:24:8e:27:c8:3f:c3:d5:95:12:13:c1", "0bee89b07a248e27c83fc3d5951213c1"},
        {u"SHA3-256(abc.txt)= 855e77bb9d8fc068ca812a39d07bad50dc012d7f07c346d7e56a4f25075e4070",
         "855e77bb9d8fc068ca812a39d07bad50dc012d7f07c346d7e56a4f25075e4070"},
        {u"S256 *abc.txt", "S256"},
        // openssl x509 -fingerprint.
        {u"sha256 "
         u"Fingerprint=ED:EA:AF:F3:F1:77:4A:D2:88:86:73:77:0C:6D:64:09:7E:39:1B:C3:62:D7:D6:FB:34:98:2D:DF:0E:FD:18:CB",
         "S256"},
        {u"SHA1 Fingerprint=66:15:56:3C:53:1E:2A:69:B8:6D:2B:2E:AC:42:7C:F2:84:5E:82:1A",
         "6615563c531e2a69b86d2b2eac427cf2845e821a"},
        {u"md5 Fingerprint=C0:02:06:AB:CB:41:43:D2:1A:45:BD:CF:EE:9A:CA:99", "c00206abcb4143d21a45bdcfee9aca99"},
        // sha256sum, plain (-b writes openssl -r's form above), --tag; cksum -a; rhash; b3sum.
        {u"S256  abc.txt", "S256"},
        {u"S256  -", "S256"},            // standard input
        {u"\\S256  a\\nb.txt", "S256"},  // a name GNU escaped
        {u"SHA256 (abc.txt) = S256", "S256"},
        {u"MD5 (abc.txt) = 0bee89b07a248e27c83fc3d5951213c1", "0bee89b07a248e27c83fc3d5951213c1"},
        {u"MD5 (empty.txt) = D41D8CD98F00B204E9800998ECF8427E", "d41d8cd98f00b204e9800998ecf8427e"},
        {u"CRC32 (abc.txt) = 4788814e", "4788814e"},
        {u"BLAKE2b-256 (abc.txt) = 6e25640baa7f9d4186663d80e7d62a82d4851651322ab4e68147533260c13d03",
         "6e25640baa7f9d4186663d80e7d62a82d4851651322ab4e68147533260c13d03"},
        {u"aa95faeede7041e63c6056bdcf10e6fbf709a355e539259da51a067e5dd27802  abc.txt",
         "aa95faeede7041e63c6056bdcf10e6fbf709a355e539259da51a067e5dd27802"},
        {u"S256  my file (copy).txt", "S256"},
        // SFV, as rhash writes it by default.
        {u"abc.txt 4788814E", "4788814e"},
        // xxhsum: tagged, plain, and the prefix 0.8.3 writes before XXH3 hashes.
        {u"XXH3 (abc.txt) = 079364cbfdf9f4cb", "079364cbfdf9f4cb"},
        {u"XXH64 (abc.txt) = e8a1523b824c6e2d", "e8a1523b824c6e2d"},
        {u"e8a1523b824c6e2d  abc.txt", "e8a1523b824c6e2d"},
        {u"XXH3_079364cbfdf9f4cb  abc.txt", "079364cbfdf9f4cb"},
        {u"XXH3_079364cbfdf9f4cb", "079364cbfdf9f4cb"},
        // gpg --print-md: bytes, fours (with a wider gap in the middle), eights over two lines.
        {u"abc.txt: 0B EE 89 B0 7A 24 8E 27  C8 3F C3 D5 95 12 13 C1", "0bee89b07a248e27c83fc3d5951213c1"},
        {u"abc.txt: 03CF D743 661F 0797 5FA2  F122 0C51 94CB AFF4 8451", "03cfd743661f07975fa2f1220c5194cbaff48451"},
        {u"abc.txt: EDEAAFF3 F1774AD2 88867377 0C6D6409 7E391BC3 62D7D6FB 34982DDF 0EFD18CB", "S256"},
        {u"abc.txt: 4F285D0C 0CC77286 D8731798 B7AAE263 9E28270D 4166F40D 769CBBDC A5230714\n"
         u"         D848483D 364E2F39 FE6CB908 3C15229B 39A33615 EBC6D576 05F7C43F 6906739D",
         "4f285d0c0cc77286d8731798b7aae2639e28270d4166f40d769cbbdca5230714"
         "d848483d364e2f39fe6cb9083c15229b39a33615ebc6d57605f7c43f6906739d"},
        // qln's own text form.
        {u"SHA2 256: S256", "S256"},
        // Groups typed by hand: bytes and fours, joined one way throughout.
        {u"AB:CD:EF:01", "abcdef01"},
        {u"AB:CD:EF", "abcdef"},
        {u"AB-CD-EF", "abcdef"},
        {u" 90:01:50:98:3c:d2:4f:b0:d6:96:3f:7d:28:e1:7f:72 ", "900150983cd24fb0d6963f7d28e17f72"},
        {u"ab cd ef 01 23", "abcdef0123"},
        {u"ab  cd\tef 01", "abcdef01"},
        {u"edea aff3 f177 4ad2 8886 7377 0c6d 6409 7e39 1bc3 62d7 d6fb 3498 2ddf 0efd 18cb", "S256"},
        {u"EDEA-AFF3-F177-4AD2", "edeaaff3f1774ad2"},
    };
    for (const Case& c : cases) {
        std::u16string in = c.in;
        std::string out = c.out;
        for (size_t at; (at = in.find(u"S256")) != std::u16string::npos;) in.replace(at, 4, kSha256);
        if (out == "S256") out = kSha256Hex;
        EXPECT_EQ(normalize_expected_hash(in), out) << std::string(in.begin(), in.end());
    }
}

// A value that is not one hash is refused, never read as another value: a mismatch reported for
// it would call a right file wrong.
TEST(ExpectedHash, RefusesWhatIsNotOneHash) {
    const char16_t* refused[] = {
        u"",
        u"   \t ",
        u"quick fox",
        u"\u00e9\u00e9",
        u"0x1234",
        u"not-a-hash",
        // Other letters among the digits, alone or in a tool's line.
        u"edeaaff3f1774ad2888673770c6d64097e391bc362d7d6fb34982ddf0efd18cg",
        u"SHA256 (abc.txt) = edeaaff3f1774ad2888673770c6d6409xe391bc362d7d6fb34982ddf0efd18cb",
        u"edeaaff3f1774ad28886737 70c6d64097e391bc362d7d6fb34982ddf0efd18cb",
        // Two hashes in one value: side by side, on two lines, two list lines, a hash for a name.
        u"d41d8cd98f00b204e9800998ecf8427e 0bee89b07a248e27c83fc3d5951213c1",
        u"d41d8cd98f00b204e9800998ecf8427e  0bee89b07a248e27c83fc3d5951213c1",
        u"d41d8cd98f00b204e9800998ecf8427e\n0bee89b07a248e27c83fc3d5951213c1",
        u"d41d8cd98f00b204e9800998ecf8427e  a.txt\n0bee89b07a248e27c83fc3d5951213c1  b.txt",
        u"MD5 (d41d8cd98f00b204e9800998ecf8427e) = 0bee89b07a248e27c83fc3d5951213c1",
        u"4788814e 08288fe2",  // two CRC-32s are no 64-bit value
        u"4788814e 08288fe2 11223344",
        // Groups of unlike lengths or joints, or broken off.
        u"abc def01",
        u"abcd ef01",
        u"AB:CD EF:01",
        u"AB::CD:EF:01",
        u"AB:CD:EF:01:",
        u"AB:CD:EF:0",
        u"ABC:DE:F0:12",
        u"d41d8cd9-8f00-b204-e980-0998ecf8427e",
        // The decimal sums of POSIX cksum and BSD sum, which are no hash qln computes.
        u"1112837078 4 abc.txt",
        u"08288     1 abc.txt",
        // A label and nothing after it; a name that is only digits beside a hash.
        u"SHA256 (abc.txt) = ",
        u"sha256 Fingerprint=",
        u"d41d8cd98f00b204e9800998ecf8427e  cafe",
    };
    for (const char16_t* text : refused) {
        const std::u16string in = text;
        EXPECT_EQ(normalize_expected_hash(in), "") << std::string(in.begin(), in.end());
    }
}

}  // namespace
}  // namespace qln
