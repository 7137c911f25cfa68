/*
 * Finds the already-loaded shared object at a given path and reads its relocation slots, counting
 * how many allocator symbols are bound to this executable's counting replacements.
 * inspectAllocatorLinks resolves the path, builds the table of replacement addresses and walks the
 * loaded objects with dl_iterate_phdr. visitLoadedObject, on the matching object, finds its loaded
 * address range, its dynamic section, symbol and string tables and both relocation tables.
 * inspectRelocations then compares each slot that names a listed symbol with that symbol's
 * replacement address. All three share one Search, whose result is returned.
 */
#include "AllocatorLinks.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <link.h>
#include <new>
#include <string>
#include <vector>

namespace
{
// A symbol name as the dynamic symbol table spells it, paired with the address this executable
// binds that symbol to.
struct Replacement
{
    const char* symbol;
    const void* address;
};

// This executable's own definitions (tests/support/AllocationCounter.cpp), by their mangled names.
std::vector<Replacement> countingReplacements()
{
    using Plain = void* (*) (std::size_t);
    using NoThrow = void* (*) (std::size_t, const std::nothrow_t&) noexcept;
    using Aligned = void* (*) (std::size_t, std::align_val_t);
    // static_cast selects the operator new overload whose signature matches each listed name, so
    // each address is that overload's own.
    return {
        { "malloc", reinterpret_cast<const void*> (&std::malloc) },
        { "calloc", reinterpret_cast<const void*> (&std::calloc) },
        { "realloc", reinterpret_cast<const void*> (&std::realloc) },
        { "_Znwm", reinterpret_cast<const void*> (static_cast<Plain> (&::operator new)) },
        { "_Znam", reinterpret_cast<const void*> (static_cast<Plain> (&::operator new[])) },
        { "_ZnwmRKSt9nothrow_t", reinterpret_cast<const void*> (static_cast<NoThrow> (&::operator new)) },
        { "_ZnamRKSt9nothrow_t", reinterpret_cast<const void*> (static_cast<NoThrow> (&::operator new[])) },
        { "_ZnwmSt11align_val_t", reinterpret_cast<const void*> (static_cast<Aligned> (&::operator new)) },
        { "_ZnamSt11align_val_t", reinterpret_cast<const void*> (static_cast<Aligned> (&::operator new[])) },
    };
}

// State passed through dl_iterate_phdr's void* context. The wanted path and the replacements are
// inputs, the address range is filled for the matched object, and result accumulates the counts.
struct Search
{
    std::string wantedPath;
    std::vector<Replacement> replacements;
    // Bounds of the object's PT_LOAD segments; a slot pointing inside them has not been bound
    // outside the object yet.
    ElfW (Addr) objectStart = 0, objectEnd = 0;
    AllocatorLinks result;
};

// Walks one relocation table whose size is given in bytes, so the entry count is bytes /
// sizeof(Rela): 240 bytes of 24-byte entries gives 10. An absent table arrives as null and is
// skipped.
void inspectRelocations (const ElfW (Rela) * first, std::size_t bytes, const ElfW (Sym) * symbols, const char* names,
                         ElfW (Addr) base, Search& search)
{
    if (first == nullptr)
        return;
    for (std::size_t i = 0; i < bytes / sizeof (ElfW (Rela)); ++i)
    {
        const auto& relocation = first[i];
        const auto symbolIndex = ELF64_R_SYM (relocation.r_info);
        // Symbol index 0 is ELF's undefined symbol, so such a relocation has no name to compare.
        if (symbolIndex == 0)
            continue;
        // st_name is an offset into the string table; adding it to names gives the symbol's
        // NUL-terminated name.
        const std::string name = names + symbols[symbolIndex].st_name;
        for (const auto& replacement : search.replacements)
        {
            if (name != replacement.symbol)
                continue;
            // r_offset is relative to the object's load base; the slot at that address holds what
            // the loader bound.
            const auto* slot = reinterpret_cast<const void* const*> (base + relocation.r_offset);
            const auto target = reinterpret_cast<ElfW (Addr)> (*slot);
            // A lazily bound call not made yet still points into the object's own trampoline: no answer yet.
            if (target >= search.objectStart && target < search.objectEnd)
                continue;
            // Each resolved slot is counted once, and compared only with the replacement of the
            // same name. A mismatch records the name once in elsewhere, however many slots carry
            // it.
            ++search.result.references;
            if (*slot == replacement.address)
                ++search.result.boundToCounter;
            else
                search.result.elsewhere.addIfNotAlreadyThere (name);
        }
    }
}

std::string realPath (const char* path)
{
    // realpath resolves relative parts and symbolic links, so the requested file and the loader's
    // name compare as equal strings. An empty result means the path could not be resolved.
    char resolved[PATH_MAX];
    return ::realpath (path, resolved) != nullptr ? std::string (resolved) : std::string();
}

int visitLoadedObject (dl_phdr_info* info, std::size_t, void* context)
{
    auto& search = *static_cast<Search*> (context);
    // Returning 0 lets dl_iterate_phdr go on to the next object; an unnamed or different object is
    // passed over.
    if (info->dlpi_name == nullptr || realPath (info->dlpi_name) != search.wantedPath)
        return 0;

    search.result.objectFound = true;
    const auto base = info->dlpi_addr;
    const ElfW (Dyn)* dynamic = nullptr;
    // The start begins at the largest address and the end at 0, so the first PT_LOAD segment's min
    // and max replace them.
    search.objectStart = ~ElfW (Addr) (0);
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const auto& header = info->dlpi_phdr[i];
        if (header.p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW (Dyn)*> (base + header.p_vaddr);
        if (header.p_type == PT_LOAD)
        {
            search.objectStart = std::min (search.objectStart, base + header.p_vaddr);
            search.objectEnd = std::max (search.objectEnd, base + header.p_vaddr + header.p_memsz);
        }
    }
    // A nonzero return ends the walk. The first matching object settles the search, even when it
    // has no dynamic section.
    if (dynamic == nullptr)
        return 1;

    // The loader rewrites most of these entries to absolute addresses once the object is mapped; an entry it left
    // alone is still relative to the object's base.
    const auto absolute = [base] (ElfW (Addr) address) { return address >= base ? address : address + base; };
    const ElfW (Sym)* symbols = nullptr;
    const char* names = nullptr;
    const ElfW (Rela)* data = nullptr;
    const ElfW (Rela)* calls = nullptr;
    std::size_t dataBytes = 0, callBytes = 0;
    // The dynamic array ends at DT_NULL. DT_RELA/DT_RELASZ give the data relocations, and
    // DT_JMPREL/DT_PLTRELSZ give the call relocations.
    for (const auto* entry = dynamic; entry->d_tag != DT_NULL; ++entry)
    {
        switch (entry->d_tag)
        {
            case DT_SYMTAB:
                symbols = reinterpret_cast<const ElfW (Sym)*> (absolute (entry->d_un.d_ptr));
                break;
            case DT_STRTAB:
                names = reinterpret_cast<const char*> (absolute (entry->d_un.d_ptr));
                break;
            case DT_RELA:
                data = reinterpret_cast<const ElfW (Rela)*> (absolute (entry->d_un.d_ptr));
                break;
            case DT_RELASZ:
                dataBytes = entry->d_un.d_val;
                break;
            case DT_JMPREL:
                calls = reinterpret_cast<const ElfW (Rela)*> (absolute (entry->d_un.d_ptr));
                break;
            case DT_PLTRELSZ:
                callBytes = entry->d_un.d_val;
                break;
            default:
                break;
        }
    }
    // Without both tables no symbol name can be read, so the object is reported as found with zero
    // references.
    if (symbols == nullptr || names == nullptr)
        return 1;
    inspectRelocations (data, dataBytes, symbols, names, base, search);
    inspectRelocations (calls, callBytes, symbols, names, base, search);
    return 1;
}
} // namespace

AllocatorLinks inspectAllocatorLinks (const juce::File& loadedObject)
{
    Search search;
    search.wantedPath = realPath (loadedObject.getFullPathName().toRawUTF8());
    // A path that cannot be resolved returns the default result, with objectFound false, and no
    // object is visited.
    if (search.wantedPath.empty())
        return search.result;
    search.replacements = countingReplacements();
    dl_iterate_phdr (visitLoadedObject, &search);
    return search.result;
}
