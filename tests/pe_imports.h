// What a built module imports, read from its file: the functions each DLL
// of the import directory gives by name, and the DLLs of the delayed-import
// directory. Also the functions a static library's objects leave for the
// linker to find (their undefined external symbols).
#pragma once

#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

namespace peimports {

// Parses PE images and COFF archives straight from their bytes on disk, so nothing is loaded or
// run. Both readers pull the whole file into memory through one helper, check the leading
// signature, then lay the Windows header structures over that buffer. Names are copied into the
// caller's containers, because the buffer is gone when a reader returns. Results are appended as
// they are found, so a false return can leave part of them behind.
inline bool ReadWholeFile(const std::wstring &path, std::vector<BYTE> *bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bytes->resize(GetFileSize(file, NULL));
    DWORD read = 0;
    BOOL ok = ReadFile(file, bytes->data(), DWORD(bytes->size()), &read, NULL);
    CloseHandle(file);
    // A short read counts as failure. An empty file succeeds with no bytes, so both callers test
    // the size before they look at a header.
    return ok && read == bytes->size();
}

struct ImportTable {
    // DLL name as the image writes it -> functions imported by name.
    std::map<std::string, std::vector<std::string>> functions;
    // In directory order. Only the DLL names are kept here, not the functions delayed.
    std::vector<std::string> delayedDlls;
};

// A 64-bit image's import and delayed-import directories.
inline bool ReadImportTable(const std::wstring &path, ImportTable *table)
{
    std::vector<BYTE> image;
    if (!ReadWholeFile(path, &image) || image.size() < sizeof(IMAGE_DOS_HEADER))
        return false;
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(image.data());
    // The NT headers must end within the file: with e_lfanew at 128 and 264 bytes of headers, the
    // image needs at least 392 bytes.
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || size_t(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS64) > image.size())
        return false;
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS64 *>(image.data() + dos->e_lfanew);
    // 32-bit images are refused because their optional header and thunks have another layout.
    if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        return false;
    const IMAGE_SECTION_HEADER *sections = IMAGE_FIRST_SECTION(nt);
    // Turns an address relative to the loaded image into a pointer into the file. With a section
    // at 0x1000 whose raw data starts at 0x400, rva 0x1234 gives file offset 0x634. An rva that no
    // section backs with file bytes gives null.
    auto at = [&](ULONGLONG rva) -> const BYTE * {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; i++) {
            const IMAGE_SECTION_HEADER &s = sections[i];
            if (rva >= s.VirtualAddress && rva < ULONGLONG(s.VirtualAddress) + s.SizeOfRawData &&
                s.PointerToRawData + (rva - s.VirtualAddress) < image.size())
                return image.data() + s.PointerToRawData + (rva - s.VirtualAddress);
        }
        return nullptr;
    };

    const IMAGE_DATA_DIRECTORY &importDir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(at(importDir.VirtualAddress));
    for (; descriptor != nullptr && descriptor->Name != 0; descriptor++) {
        const char *dll = reinterpret_cast<const char *>(at(descriptor->Name));
        if (dll == nullptr)
            return false;
        // The entry is created before any function is read, so a DLL imported by ordinal alone
        // still appears, with an empty list.
        std::vector<std::string> &names = table->functions[dll];
        // FirstThunk is the fallback for images without a separate lookup table; on disk it still
        // holds name addresses, which the loader replaces only in memory.
        DWORD thunks = descriptor->OriginalFirstThunk ? descriptor->OriginalFirstThunk : descriptor->FirstThunk;
        for (auto thunk = reinterpret_cast<const IMAGE_THUNK_DATA64 *>(at(thunks));
             thunk != nullptr && thunk->u1.AddressOfData != 0; thunk++) {
            // An ordinal entry holds a number, not an rva, so it must be skipped before the lookup
            // below.
            if (IMAGE_SNAP_BY_ORDINAL64(thunk->u1.Ordinal))
                continue;
            auto byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(at(thunk->u1.AddressOfData));
            if (byName == nullptr)
                return false;
            names.push_back(reinterpret_cast<const char *>(byName->Name));
        }
    }

    const IMAGE_DATA_DIRECTORY &delayDir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
    if (delayDir.VirtualAddress != 0) {
        auto delay = reinterpret_cast<const IMAGE_DELAYLOAD_DESCRIPTOR *>(at(delayDir.VirtualAddress));
        for (; delay != nullptr && delay->DllNameRVA != 0; delay++) {
            const char *dll = reinterpret_cast<const char *>(at(delay->DllNameRVA));
            if (dll == nullptr)
                return false;
            table->delayedDlls.push_back(dll);
        }
    }
    // An image without ordinary imports is reported as a failure, even if delayed DLLs were found.
    return !table->functions.empty();
}

// The undefined external symbols of every COFF object in an archive (a
// MinGW .a or a Microsoft .lib), with the "__imp_" of a dllimport call
// removed: what the library needs from the modules it is linked with.
inline bool ReadUndefinedSymbols(const std::wstring &path, std::vector<std::string> *symbols)
{
    std::vector<BYTE> archive;
    if (!ReadWholeFile(path, &archive) || archive.size() < 8 || memcmp(archive.data(), "!<arch>\n", 8) != 0)
        return false;
    size_t objects = 0;
    for (size_t offset = 8; offset + 60 <= archive.size();) {
        const char *header = reinterpret_cast<const char *>(archive.data() + offset);
        // The size is ten characters of space-padded decimal with no terminator; the copy gives
        // strtoul an end to stop at.
        size_t size = strtoul(std::string(header + 48, 10).c_str(), NULL, 10);
        size_t data = offset + 60;
        if (data + size > archive.size())
            return false;
        // Members start at even offsets: data at 68 with size 101 puts the next header at 170.
        // Advancing here lets each continue below move on.
        offset = data + size + (size & 1);
        if (header[0] == '/' && (header[1] == ' ' || header[1] == '/'))
            continue;   // the symbol index and the long-name table
        if (size < sizeof(IMAGE_FILE_HEADER))
            continue;
        auto coff = reinterpret_cast<const IMAGE_FILE_HEADER *>(archive.data() + data);
        if (coff->Machine != IMAGE_FILE_MACHINE_AMD64)
            continue;
        size_t table = data + coff->PointerToSymbolTable;
        // The string table directly follows the symbol records, and its first four bytes are its
        // own length.
        size_t strings = table + size_t(coff->NumberOfSymbols) * IMAGE_SIZEOF_SYMBOL;
        if (strings + 4 > data + size)
            return false;
        objects++;
        for (DWORD i = 0; i < coff->NumberOfSymbols; i++) {
            auto symbol = reinterpret_cast<const IMAGE_SYMBOL *>(archive.data() + table + i * IMAGE_SIZEOF_SYMBOL);
            // An undefined external with a nonzero Value is a common symbol, whose size it gives;
            // the linker allocates that itself.
            if (symbol->SectionNumber == IMAGE_SYM_UNDEFINED && symbol->StorageClass == IMAGE_SYM_CLASS_EXTERNAL &&
                symbol->Value == 0) {
                std::string name;
                // Zero in the first four bytes marks a long name kept in the string table. A short
                // name of exactly eight characters has no terminator, hence strnlen.
                if (symbol->N.Name.Short != 0)
                    name.assign(reinterpret_cast<const char *>(symbol->N.ShortName),
                                strnlen(reinterpret_cast<const char *>(symbol->N.ShortName), 8));
                else if (strings + symbol->N.Name.Long < data + size)
                    name = reinterpret_cast<const char *>(archive.data() + strings + symbol->N.Name.Long);
                if (name.compare(0, 6, "__imp_") == 0)
                    name.erase(0, 6);
                symbols->push_back(name);
            }
            // Auxiliary records occupy symbol slots: one after index 4 makes the next symbol index
            // 6.
            i += symbol->NumberOfAuxSymbols;
        }
    }
    return objects != 0;
}

}  // namespace peimports
