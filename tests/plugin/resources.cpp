#include "resources.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace host {

int thread_count() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 te{};
    te.dwSize = sizeof(te);
    int n = 0;
    if (Thread32First(snap, &te)) {
        do
            if (te.th32OwnerProcessID == GetCurrentProcessId()) ++n;
        while (Thread32Next(snap, &te));
    }
    CloseHandle(snap);
    return n;
}

// The PEB field at 0xF8 on x64 points to the GDI handle table: 24-byte entries, a non-zero type byte
// at offset 14 marks a live object.
int gdi_table_count() {
    using QueryFn = LONG(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
    auto query = reinterpret_cast<QueryFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    // PROCESS_BASIC_INFORMATION: exit status, then the PEB address.
    ULONG_PTR basic[6] = {};
    if (!query || query(GetCurrentProcess(), 0, basic, sizeof(basic), nullptr) != 0) return -1;
    auto* peb = reinterpret_cast<const unsigned char*>(basic[1]);
    const unsigned char* table = *reinterpret_cast<const unsigned char* const*>(peb + 0xF8);
    if (table == nullptr) return -1;
    int n = 0;
    for (int i = 0; i < 0x10000; ++i) {
        const unsigned char* entry = table + static_cast<size_t>(i) * 24;
        // Wine keeps the table per process and leaves the owner 0; Windows shares it and names the owner.
        uint16_t pid = *reinterpret_cast<const uint16_t*>(entry + 8);
        const DWORD self = GetCurrentProcessId();
        if (entry[14] != 0 &&
            (pid == 0 || pid == static_cast<uint16_t>(self >> 2) || pid == static_cast<uint16_t>(self)))
            ++n;
    }
    return n;
}

int system_handle_count() {
    using QueryFn = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
    auto query = reinterpret_cast<QueryFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return -1;
    std::vector<unsigned char> buffer(1 << 20);
    ULONG needed = 0;
    for (int attempt = 0; attempt < 6; ++attempt) {
        LONG status = query(16, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == 0) break;
        if (attempt == 5) return -1;
        buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 65536));
    }
    // SYSTEM_HANDLE_INFORMATION: a ULONG count (padded to 8), then 24-byte entries whose first
    // field is the owning process id.
    ULONG count = *reinterpret_cast<ULONG*>(buffer.data());
    int n = 0;
    for (ULONG i = 0; i < count; ++i) {
        const unsigned char* entry = buffer.data() + 8 + static_cast<size_t>(i) * 24;
        if (*reinterpret_cast<const ULONG*>(entry) == GetCurrentProcessId()) ++n;
    }
    return n;
}

Resources resources() {
    Resources r{};
    r.threads = thread_count();
    GetProcessHandleCount(GetCurrentProcess(), &r.handles);
    r.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    r.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    r.gdi_table = gdi_table_count();
    r.system_handles = system_handle_count();
    return r;
}

MemoryUse memory_use() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof(counters)))
        return {0, 0};
    return {counters.PrivateUsage, counters.WorkingSetSize};
}

std::wstring resources_text(const Resources& r) {
    return L"threads " + std::to_wstring(r.threads) + L", handles " + std::to_wstring(r.handles) + L", GDI " +
           std::to_wstring(r.gdi) + L", USER " + std::to_wstring(r.user) + L", GDI table " +
           std::to_wstring(r.gdi_table) + L", system handle list " + std::to_wstring(r.system_handles);
}

}  // namespace host
