/*
 * Carries out the program's kernel calls on the current machine instead of the host system.
 * Handles stand for entries in the machine's object table, and most calls look an entry up by its
 * type, so a handle of the wrong kind is refused like an unknown one. Time is the machine's clock:
 * a wait runs the deferred work that falls due before its deadline, then advances the clock over
 * what remains. Failures are reported through the return value and, in general, the current
 * thread's last error.
 */
#include "platform/win32/kernel.h"

#include "platform/machine/Machine.h"
#include "platform/win32/kernel/modules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

machine::KernelObjects::Handle ToHandle(HANDLE h) {
    return static_cast<machine::KernelObjects::Handle>(HandleToLong(h));
}

HANDLE FromHandle(machine::KernelObjects::Handle h) {
    return LongToHandle(static_cast<LONG>(h));
}

// strncpy leaves no terminator when the text fills the space, so the last byte is set separately;
// the size must be at least 1.
void CopyText(CHAR* dest, std::size_t size, const char* text) {
    std::strncpy(dest, text, size - 1);
    dest[size - 1] = '\0';
}

} // namespace

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    // The size field is the caller's input and says how much memory may be written, so it is
    // checked before the first store.
    if (info == nullptr || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                            info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const auto& os = machine::Current().Os();
    info->dwMajorVersion = os.major;
    info->dwMinorVersion = os.minor;
    info->dwBuildNumber = os.build;
    info->dwPlatformId = os.platformId;
    CopyText(info->szCSDVersion, sizeof info->szCSDVersion, "");
    // Both records share their first 148 bytes. The cast is made only when the caller announced
    // 156, so the 8 extra bytes are there to write.
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA)) {
        auto* ex = reinterpret_cast<OSVERSIONINFOEXA*>(info);
        ex->wServicePackMajor = 0;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = 1; // workstation
        ex->wReserved = 0;
    }
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // Where a 32-bit program is loaded. The libraries the program loads are its own
    // references, taken and given back with LoadLibraryA and FreeLibrary.
    constexpr ULONG_PTR kProgramModule = 0x00400000;
    if (moduleName == nullptr) {
        return reinterpret_cast<HMODULE>(kProgramModule);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE LoadLibraryA(LPCSTR fileName) {
    auto& m = machine::Current();
    if (fileName == nullptr || !m.HasModule(fileName)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Each load adds an object of its own, so loading a library twice gives two handles, and each
    // needs its own FreeLibrary.
    return FromHandle(m.Objects().Add(std::make_unique<machine::ModuleObject>(fileName)));
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    auto* object = machine::Current().Objects().GetAs<machine::ModuleObject>(ToHandle(module));
    if (object == nullptr || procName == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    FARPROC proc = win32::FindExport(object->Name(), procName);
    if (proc == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
    }
    return proc;
}

BOOL FreeLibrary(HMODULE module) {
    auto& objects = machine::Current().Objects();
    // Close takes handles of other kinds as well; without this check, freeing an event's handle
    // would close the event.
    if (objects.GetAs<machine::ModuleObject>(ToHandle(module)) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    objects.Close(ToHandle(module));
    return TRUE;
}

DWORD GetLastError() {
    return machine::Current().Program().CurrentThread().lastError;
}

void SetLastError(DWORD error) {
    machine::Current().Program().CurrentThread().lastError = error;
}

// The name is not used: two calls with the same name make two independent events.
HANDLE CreateEventA(LPVOID, BOOL manualReset, BOOL initialState, LPCSTR) {
    return FromHandle(machine::Current().Objects().Add(
        std::make_unique<machine::EventObject>(manualReset != FALSE, initialState != FALSE)));
}

// Sets the last error itself, so callers only need to return their own failure value.
static machine::EventObject* FindEvent(HANDLE event) {
    auto* object = machine::Current().Objects().GetAs<machine::EventObject>(ToHandle(event));
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return object;
}

BOOL SetEvent(HANDLE event) {
    auto* object = FindEvent(event);
    if (object == nullptr) {
        return FALSE;
    }
    object->m_bSignalled = true;
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto* object = FindEvent(event);
    if (object == nullptr) {
        return FALSE;
    }
    object->m_bSignalled = false;
    return TRUE;
}

// The sum is 64 bits wide, so a large wait does not wrap. INFINITE is added like any other number
// and comes to about 49.7 days of machine time.
static std::uint64_t Deadline(DWORD milliseconds) {
    return machine::Current().NowMs() + milliseconds;
}

// A mutex is the program's one thread's at once unless another process of the host holds
// it: then it is looked at again every kMutexPollMs until that process lets go or the time
// is up.
static DWORD WaitForMutex(HANDLE handle, DWORD milliseconds) {
    constexpr std::uint64_t kMutexPollMs = 50;
    auto& m = machine::Current();
    const std::uint64_t deadline = Deadline(milliseconds);
    for (;;) {
        // Looked up anew in each round, because deferred work run below may have closed the handle
        // and destroyed the object.
        auto* mutex = m.Objects().GetAs<machine::MutexObject>(ToHandle(handle));
        if (mutex == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // Tried before the deadline is tested, so a wait of 0 milliseconds still takes a free
        // mutex.
        if (m.Mutexes().TryOwn(mutex->SharedState())) {
            return WAIT_OBJECT_0;
        }
        if (m.NowMs() >= deadline) {
            return WAIT_TIMEOUT;
        }
        // The last step is cut to the deadline: a wait of 120 ms looks at 0, 50, 100 and 120 ms,
        // unless deferred work moves the clock further.
        const std::uint64_t next = std::min(deadline, m.NowMs() + kMutexPollMs);
        while (m.RunNextDeferred(next)) {
        }
        // Deferred work may already have moved the clock to this point or past it, and the
        // unsigned difference would then wrap.
        if (next > m.NowMs()) {
            m.GetClock().Advance(next - m.NowMs());
        }
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    auto& m = machine::Current();
    // Mutexes are sorted out first, since FindEvent would reject their handles as invalid.
    if (m.Objects().GetAs<machine::MutexObject>(ToHandle(handle)) != nullptr) {
        return WaitForMutex(handle, milliseconds);
    }
    if (FindEvent(handle) == nullptr) {
        return WAIT_FAILED;
    }
    const std::uint64_t deadline = Deadline(milliseconds);
    // Devices complete their work while the thread waits; the event may be closed by the
    // work itself, so it is looked up again each round.
    for (;;) {
        auto* event = m.Objects().GetAs<machine::EventObject>(ToHandle(handle));
        if (event == nullptr) {
            return WAIT_FAILED;
        }
        if (event->m_bSignalled) {
            // A successful wait uses up an automatic event's signal, so the next wait blocks
            // again; a manual one stays set until ResetEvent.
            if (!event->m_bManualReset) {
                event->m_bSignalled = false;
            }
            return WAIT_OBJECT_0;
        }
        // One piece of work is run at a time and the event tested after each, so the wait ends at
        // the first signal without running the rest. When nothing more is due by the deadline, the
        // wait times out.
        if (!m.RunNextDeferred(deadline)) {
            break;
        }
    }
    if (deadline > m.NowMs()) {
        m.GetClock().Advance(deadline - m.NowMs());
    }
    return WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle) {
    if (!machine::Current().Objects().Close(ToHandle(handle))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HANDLE CreateMutexA(LPVOID, BOOL initialOwner, LPCSTR name) {
    auto& m = machine::Current();
    std::shared_ptr<machine::MutexState> state;
    bool existed = false;
    if (name == nullptr) {
        // An unnamed mutex is not entered among the named ones, so OpenMutexA cannot find it.
        state = std::make_shared<machine::MutexState>();
    } else {
        state = m.Mutexes().Create(name, &existed);
    }
    // An existing mutex is opened, not taken.
    if (initialOwner && !existed) {
        state->ownerCount = 1;
    }
    HANDLE handle = FromHandle(m.Objects().Add(std::make_unique<machine::MutexObject>(state)));
    // A valid handle comes back in both cases, so the last error is what tells a new mutex from an
    // opened one. It is set last, and to ERROR_SUCCESS for a new one, so that no older code is
    // mistaken for an answer.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
    auto& m = machine::Current();
    auto state = name != nullptr ? m.Mutexes().Open(name) : nullptr;
    if (state == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return FromHandle(m.Objects().Add(std::make_unique<machine::MutexObject>(state)));
}

BOOL ReleaseMutex(HANDLE mutex) {
    auto* object = machine::Current().Objects().GetAs<machine::MutexObject>(ToHandle(mutex));
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Ownership is a count. A mutex created with initialOwner starts at 1, so one release brings
    // it to 0 and a second without a new wait fails; the test also keeps the count from going
    // below zero.
    if (object->State().ownerCount == 0) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    --object->State().ownerCount;
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    auto& m = machine::Current();
    const std::uint64_t deadline = Deadline(milliseconds);
    // Work due during the sleep runs in the course of it, so even Sleep(0) lets work that is
    // already due complete.
    while (m.RunNextDeferred(deadline)) {
    }
    if (deadline > m.NowMs()) {
        m.GetClock().Advance(deadline - m.NowMs());
    }
}

DWORD GetTickCount() {
    // Cut to 32 bits, the count returns to 0 after 4294967296 ms, about 49.7 days; differences
    // should be taken in unsigned arithmetic.
    return static_cast<DWORD>(machine::Current().NowMs());
}

DWORD GetCurrentThreadId() {
    constexpr DWORD kProgramThreadId = 1;
    return kProgramThreadId;
}

void ExitProcess(UINT exitCode) {
    machine::Current().ExitProcess(static_cast<int>(exitCode));
}

HLOCAL LocalAlloc(UINT flags, std::size_t bytes) {
    // At least one byte is requested, because the C library may return null for a size of 0 and
    // null here has to mean that memory ran out.
    void* memory = (flags & LMEM_ZEROINIT) ? std::calloc(1, std::max<std::size_t>(bytes, 1))
                                           : std::malloc(std::max<std::size_t>(bytes, 1));
    if (memory == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return memory;
}

HLOCAL LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}

// Only volume paths and names known to OpenUnit can be opened; access, sharing and disposition are
// ignored. Failure is INVALID_HANDLE_VALUE, not null as with most calls here that return handles.
HANDLE CreateFileA(LPCSTR fileName, DWORD, DWORD, LPVOID, DWORD, DWORD, HANDLE) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto& m = machine::Current();
    // A volume, "\\.\e:": present while its drive is.
    if (char letter = machine::Drives::VolumePathLetter(fileName)) {
        if (m.GetDrives().IsPresent(letter)) {
            return FromHandle(m.Objects().Add(std::make_unique<machine::VolumeObject>(letter)));
        }
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (auto unit = m.OpenUnit(fileName)) {
        return FromHandle(*unit);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

// A host pointer may not fit in 32 bits, so the program gets a token for it. A pass-through
// request carries that token as its data buffer, and DeviceIoControl resolves it to the pointer
// and then releases it.
ULONG PtrToUlong(const void* p) {
    return machine::Current().Tokens().Map(p);
}
