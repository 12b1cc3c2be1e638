// Counts of the process's threads, handles and GDI and USER objects, for the leak checks around many
// viewers. GetGuiResources and GetProcessHandleCount answer 0 under Wine, so the counts are also
// taken from the process's GDI handle table and from the system handle list.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace host {

struct Resources {
    int threads;
    DWORD handles;
    DWORD gdi;
    DWORD user;
    int gdi_table;
    int system_handles;
};

int thread_count();
// Live entries of this process in the GDI handle table; -1 when it cannot be read.
int gdi_table_count();
// Entries of this process in the system handle list; -1 when it cannot be read.
int system_handle_count();
// A handle leaked per viewer would add one for each of the hundreds of viewers a leak check opens;
// Wine itself now and then keeps a few more handles of the process's on first use of a service
// during such a loop, so the system handle list may grow by this many without a leak.
constexpr int kWineOwnHandles = 4;
Resources resources();
std::wstring resources_text(const Resources& r);

// The process's private bytes and working set, in bytes; 0 when they cannot be read.
struct MemoryUse {
    uint64_t private_bytes;
    uint64_t working_set;
};
MemoryUse memory_use();

}  // namespace host
