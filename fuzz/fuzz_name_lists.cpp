// The lists --files-from and --files0-from read, from any bytes: a NUL list gives back its names,
// the empty ones said with their place; a line list never gives a name holding a line feed, a NUL
// or nothing, and its record numbers only grow.
#include <memory>

#include "cli/name_lists.h"
#include "fuzz_support.h"
#include "services/list_text.h"

using namespace qln;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes = fuzz::as_view(data + 1, size - 1);
    const bool nul = data[0] & 1;
    NameListReader reader(memory_input(bytes), nul ? NameSeparator::nul : NameSeparator::line);
    std::vector<std::string_view> expected = fuzz::split_nul(bytes);
    if (!expected.empty() && expected.back().empty()) expected.pop_back();  // the last NUL ends a name
    size_t at = 0;
    uint64_t last = 0;
    for (;;) {
        std::u16string name;
        const ListRecord record = reader.next(name);
        if (record == ListRecord::end) break;
        FUZZ_CHECK(record != ListRecord::failed);
        FUZZ_CHECK(reader.record_number() > last);
        last = reader.record_number();
        if (nul) {
            FUZZ_CHECK(at < expected.size());
            FUZZ_CHECK(record == (expected[at].empty() ? ListRecord::empty : ListRecord::name));
            if (record == ListRecord::name) FUZZ_CHECK(encode_native_name(name) == expected[at]);
            ++at;
        } else if (record == ListRecord::name) {
            FUZZ_CHECK(!name.empty() && name.find(u'\n') == std::u16string::npos &&
                       name.find(u'\0') == std::u16string::npos);
        }
    }
    if (nul) FUZZ_CHECK(at == expected.size());
    return 0;
}
