// What a process holds, read from the system, and whether the library is
// mapped into it: used to show that loads, unloads and threads give back
// what they take.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#endif

struct ProcessCounters {
    long handles;          // open handles or file descriptors; 0 where the system does not count
    long nextHandle;       // number of the lowest free handle or file descriptor
    int64_t heapBytes;     // bytes in allocated heap blocks, all heaps
    int64_t mappedBytes;   // committed (Windows) or mapped (POSIX) address space
};

#if defined(_WIN32)

inline int64_t HeapBytesInUse()
{
    HANDLE heaps[256];
    DWORD count = GetProcessHeaps(256, heaps);
    if (count > 256)
        count = 256;
    int64_t total = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                total += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return total;
}

inline int64_t CommittedBytes()
{
    int64_t total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char *at = nullptr;
         VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const char *>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT)
            total += static_cast<int64_t>(region.RegionSize);
        if (static_cast<const char *>(region.BaseAddress) + region.RegionSize < at)
            break;
    }
    return total;
}

inline ProcessCounters ReadProcessCounters()
{
    ProcessCounters counters = {};
    // Wine answers the handle count with 0, but gives out the lowest free
    // handle number, so a leaked handle shows there.
    DWORD handles = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &handles))
        counters.handles = static_cast<long>(handles);
    HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    counters.nextHandle = static_cast<long>(reinterpret_cast<uintptr_t>(probe) / 4);
    CloseHandle(probe);
    counters.heapBytes = HeapBytesInUse();
    counters.mappedBytes = CommittedBytes();
    return counters;
}

// The lowest free thread-local slot: taken and given back at once.
inline long FreeTlsSlot()
{
    DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES)
        return -1;
    TlsFree(slot);
    return static_cast<long>(slot);
}

inline bool LibraryIsLoaded() { return GetModuleHandleA("ZuSdk.dll") != nullptr; }

#else

inline int64_t HeapBytesInUse()
{
    struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

inline ProcessCounters ReadProcessCounters()
{
    ProcessCounters counters = {};
    if (DIR *fds = opendir("/proc/self/fd")) {
        while (dirent *entry = readdir(fds))
            if (entry->d_name[0] != '.')
                ++counters.handles;
        closedir(fds);
    }
    counters.nextHandle = dup(0);
    if (counters.nextHandle >= 0)
        close(static_cast<int>(counters.nextHandle));
    counters.heapBytes = HeapBytesInUse();
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        long pages = 0;
        if (std::fscanf(statm, "%ld", &pages) == 1)
            counters.mappedBytes = int64_t(pages) * sysconf(_SC_PAGESIZE);
        std::fclose(statm);
    }
    return counters;
}

inline long FreeTlsSlot()
{
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0)
        return -1;
    pthread_key_delete(key);
    return static_cast<long>(key);
}

inline bool LibraryIsLoaded()
{
    void *handle = dlopen(ZU_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

#endif
