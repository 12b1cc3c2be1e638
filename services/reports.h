// The eight forms one file's results are written in: a text report, CSV, JSON and five checksum
// files that other tools read back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/file_hashing.h"

namespace qln {

// Kinds in the order of the save dialog's list.
enum ExportKind : int {
    kExportText = 0,    // CR LF line ends
    kExportCsv = 1,     // CR LF
    kExportJson = 2,    // LF
    kExportMd5 = 3,     // LF, one md5sum line
    kExportSha1 = 4,    // LF
    kExportSha256 = 5,  // LF
    kExportSha512 = 6,  // LF
    kExportSfv = 7,     // CR LF, a comment line and one "name CRC" line
};

struct ExportFormat {
    int kind;
    std::u16string filter_label;     // shown by the save dialog
    std::u16string extension;        // default extension, without the dot
    std::string required_algorithm;  // catalogue id the form needs; empty when it needs none
};

// The eight forms in kind order; built once, read-only afterwards.
const std::vector<ExportFormat>& export_formats();

// The name a CSV row gives its file: the base name, as the viewer's export beside the file writes
// it, or the path as given, as qln writes it in text and JSON, so that a/x and b/x stay two files.
enum class CsvName { base_name, as_given };

// Renders one file's results as form `kind`. `text` is replaced (left empty on failure);
// `message` is set only on failure: when a checksum-file form lacks its algorithm's result.
// `base64` and `upper` choose the hash text of the text report, CSV and JSON; the checksum-file
// forms always use the hexadecimal case their readers expect.
bool render_report(int kind, const std::u16string& path, uint64_t size, const std::vector<HashEntry>& entries,
                   bool base64, bool upper, std::string& text, std::u16string& message,
                   CsvName csv_name = CsvName::base_name);

// One file's results as one JSON object on one line (JSON Lines), with the members of the JSON
// form and its line feed: {"file": "a.iso", "size": 3, "hashes": {"MD5": "..."}}.
std::string json_line(const std::u16string& path, uint64_t size, const std::vector<HashEntry>& entries, bool base64,
                      bool upper);

// UTF-8 text escaped for use inside a JSON string; bytes from 0x20 up pass unchanged.
std::string json_escape(std::string_view text);
// A file name as a JSON string's content that gives the name back: its text escaped as
// json_escape escapes it, and each lone surrogate, which UTF-8 cannot hold, as a "\udcXX" escape of
// its own. On POSIX a name's bytes that are not UTF-8 come as lone surrogates U+DC80..U+DCFF
// (decode_native_name), so they read "\udc80".."\udcff", as Python's surrogateescape reads them
// (json.loads, then os.fsencode, gives the bytes back); on Windows a name's own lone surrogates
// read as themselves.
std::string json_name(std::u16string_view name);
// UTF-8 text as one CSV field, quoted only when it holds a comma, quote, CR or LF.
std::string csv_field(std::string_view text);

}  // namespace qln
