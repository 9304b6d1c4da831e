// Replacing an entry of this program's import tables for a test: the
// library is linked into each test program, so its calls go through them.
#pragma once

#include <windows.h>

#include <string.h>

// Replaces what this program's import table (or delayed-import table) holds
// for dll!name, restoring it when destroyed.
class ImportPatch {
public:
    ImportPatch(const char *dll, const char *name, const void *replacement)
    {
        Install(FindSlot(dll, name), replacement);
    }
    // A slot named by the linker's import symbol (delay-loaded functions:
    // MinGW's delay-load libraries register no delayed-import directory).
    ImportPatch(void *slot, const void *replacement) { Install(static_cast<ULONG_PTR *>(slot), replacement); }
    ~ImportPatch()
    {
        if (m_slot)
            Write(m_original);
    }
    ImportPatch(const ImportPatch &) = delete;
    ImportPatch &operator=(const ImportPatch &) = delete;

    bool Active() const { return m_slot != NULL; }
    ULONG_PTR Original() const { return m_original; }

private:
    static BYTE *Base() { return reinterpret_cast<BYTE *>(GetModuleHandleW(NULL)); }
    static const IMAGE_DATA_DIRECTORY &Directory(int index)
    {
        const IMAGE_DOS_HEADER *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(Base());
        const IMAGE_NT_HEADERS *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(Base() + dos->e_lfanew);
        return nt->OptionalHeader.DataDirectory[index];
    }
    static ULONG_PTR *SlotIn(ULONG_PTR nameTable, ULONG_PTR addressTable, const char *name)
    {
        const ULONG_PTR *names = reinterpret_cast<const ULONG_PTR *>(nameTable);
        ULONG_PTR *addresses = reinterpret_cast<ULONG_PTR *>(addressTable);
        for (size_t i = 0; names[i]; i++) {
            if (IMAGE_SNAP_BY_ORDINAL(names[i]))
                continue;
            const IMAGE_IMPORT_BY_NAME *byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(Base() + names[i]);
            if (strcmp(reinterpret_cast<const char *>(byName->Name), name) == 0)
                return &addresses[i];
        }
        return NULL;
    }
    static ULONG_PTR *FindSlot(const char *dll, const char *name)
    {
        const IMAGE_DATA_DIRECTORY &imports = Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
        if (imports.VirtualAddress) {
            for (const IMAGE_IMPORT_DESCRIPTOR *d =
                     reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(Base() + imports.VirtualAddress);
                 d->Name; d++) {
                if (_stricmp(reinterpret_cast<const char *>(Base() + d->Name), dll) != 0)
                    continue;
                ULONG_PTR table = d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk;
                if (ULONG_PTR *slot = SlotIn(ULONG_PTR(Base() + table), ULONG_PTR(Base() + d->FirstThunk), name))
                    return slot;
            }
        }
        const IMAGE_DATA_DIRECTORY &delayed = Directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT);
        if (delayed.VirtualAddress) {
            for (const IMAGE_DELAYLOAD_DESCRIPTOR *d =
                     reinterpret_cast<const IMAGE_DELAYLOAD_DESCRIPTOR *>(Base() + delayed.VirtualAddress);
                 d->DllNameRVA; d++) {
                // Relative addresses, or (older linkers) absolute ones.
                ULONG_PTR offset = d->Attributes.RvaBased ? ULONG_PTR(Base()) : 0;
                if (_stricmp(reinterpret_cast<const char *>(offset + d->DllNameRVA), dll) != 0)
                    continue;
                if (ULONG_PTR *slot = SlotIn(offset + d->ImportNameTableRVA, offset + d->ImportAddressTableRVA, name))
                    return slot;
            }
        }
        return NULL;
    }
    void Install(ULONG_PTR *slot, const void *replacement)
    {
        m_slot = slot;
        if (m_slot) {
            m_original = *m_slot;
            Write(reinterpret_cast<ULONG_PTR>(replacement));
        }
    }
    void Write(ULONG_PTR value)
    {
        DWORD protection;
        if (VirtualProtect(m_slot, sizeof(*m_slot), PAGE_READWRITE, &protection)) {
            *m_slot = value;
            VirtualProtect(m_slot, sizeof(*m_slot), protection, &protection);
        }
    }

    ULONG_PTR *m_slot = NULL;
    ULONG_PTR m_original = 0;
};
