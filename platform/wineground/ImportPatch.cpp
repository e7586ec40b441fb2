/*
 * Redirects calls by rewriting the import address table of a module already loaded in memory. It
 * walks the import descriptors to the named library, pairs each imported name with its address
 * slot and swaps in the replacement. The address that stood there is returned, so that the caller
 * can still reach the function it replaced.
 */
#include "ImportPatch.h"

namespace ground {

void* PatchImport(HMODULE module, const char* library, const char* function, void* replacement) {
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) {
        return nullptr;
    }
    void* original = nullptr;
    for (auto* imports = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         imports->Name != 0; ++imports) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + imports->Name), library) != 0) {
            continue;
        }
        // Once the module is loaded, the FirstThunk slots hold addresses, so the names are read
        // from OriginalFirstThunk where there is one. Both arrays run in step, entry for entry.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (imports->OriginalFirstThunk != 0
                                                                      ? imports->OriginalFirstThunk
                                                                      : imports->FirstThunk));
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imports->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), function) != 0) {
                continue;
            }
            DWORD old = 0;
            // The table may lie in read-only pages, so the slot is made writable for the swap and
            // then gets its old protection back.
            VirtualProtect(&addresses->u1.Function, sizeof(void*), PAGE_READWRITE, &old);
            original = reinterpret_cast<void*>(addresses->u1.Function);
            addresses->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&addresses->u1.Function, sizeof(void*), old, &old);
        }
    }
    return original;
}

} // namespace ground
