// The folder the checksum-file tests write their files in, and what they compare entries with.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "services/checksum_files.h"
#include "test_helpers.h"

namespace qln {

namespace fs = std::filesystem;
using namespace std::string_literals;

inline std::u16string w(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

using test::utf16le_file;

inline const std::string kMd5 = "d41d8cd98f00b204e9800998ecf8427e";
inline const std::string kSha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
inline const std::string kSha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
inline const std::string kSha256Upper = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";

// Files in a fresh folder of the test's own. Paths handed to the service come from
// std::filesystem, so the separator is whatever the platform uses.
class ChecksumFolder : public test::FolderTest {
protected:
    fs::path at(const std::u16string& name) const { return dir_ / fs::path(name); }
    std::u16string path_of(const std::u16string& name) const { return at(name).u16string(); }
    std::u16string folder() const { return dir_.u16string(); }

    void write(const std::u16string& name, std::string_view bytes) const {
        fs::create_directories(at(name).parent_path());
        std::ofstream out(at(name), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }

    std::vector<ChecksumEntry> find(const std::u16string& name) const {
        write_target_once(name);
        return find_checksum_entries(path_of(name));
    }

    void write_target_once(const std::u16string& name) const {
        if (!fs::exists(at(name))) write(name, "payload");
    }

    // Checksum files that produced an entry, by name.
    std::map<std::u16string, ChecksumEntry> by_file(const std::u16string& target) const {
        std::map<std::u16string, ChecksumEntry> out;
        for (ChecksumEntry& e : find(target)) out.emplace(e.checksum_file, e);
        return out;
    }
};

// The id of the algorithm that judges an entry first: its own, or the first its length suggests.
inline std::string first_algorithm(const ExpectedHash& e) {
    return e.candidates().empty() ? std::string() : std::string(e.candidates().front()->id);
}

inline void expect_entry(const ChecksumEntry& e, const std::u16string& file, const std::string& algorithm,
                         const std::string& expected) {
    EXPECT_EQ(e.checksum_file, file);
    EXPECT_EQ(first_algorithm(e), algorithm);
    EXPECT_EQ(e.hex(), expected);
}

}  // namespace qln
