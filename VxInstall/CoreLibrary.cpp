/*
 * Loads the extraction library by full path, resolves its two wide-path entry points, and records
 * in an ExtractorStatus why a load failed. Until Load succeeds, Query and Extract return
 * VX7Z_INTERNAL_ERROR instead of calling into the library, and the destructor releases the module.
 */
#include "CoreLibrary.h"

#include <shlwapi.h>

const wchar_t k7zCoreFileName[] = L"7zCore.dll";

namespace {

template <typename Fn>
Fn Resolve(HMODULE module, const char* name)
{
    // The cast goes through void* to turn the FARPROC into the typed pointer; an absent export
    // gives null.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace

C7zCoreLibrary::~C7zCoreLibrary()
{
    if (m_module) FreeLibrary(m_module);
}

bool C7zCoreLibrary::Load(const wchar_t* fullPath)
{
    // Resetting the status means a repeated Load keeps no earlier reason or usable flag.
    m_status = ExtractorStatus();
    m_status.path = fullPath ? fullPath : L"";
    if (fullPath == nullptr || PathIsRelativeW(fullPath))
    {
        m_status.reason = "the library path is not a full path";
        return false;
    }
    // A damaged file must fail quietly, not with a system error box of its own.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    m_module = LoadLibraryW(fullPath);
    // The error is read before SetErrorMode runs again, so that call cannot replace it.
    DWORD error = m_module ? 0 : GetLastError();
    SetErrorMode(oldMode);
    if (m_module == nullptr)
    {
        m_status.systemError = error;
        // The attribute check tells an absent file from one that exists but will not load.
        m_status.reason = GetFileAttributesW(fullPath) == INVALID_FILE_ATTRIBUTES ? "the library is missing"
                                                                                   : "the library does not load";
        return false;
    }
    m_query = Resolve<QueryFn>(m_module, "Vx7zQueryW");
    m_extract = Resolve<ExtractFn>(m_module, "Vx7zExtractW");
    if (m_query == nullptr || m_extract == nullptr)
    {
        m_status.reason = "the library lacks Vx7zQueryW or Vx7zExtractW";
        // Clearing both pointers and freeing the module means a half-resolved library is never
        // called.
        m_query = nullptr;
        m_extract = nullptr;
        FreeLibrary(m_module);
        m_module = nullptr;
        return false;
    }
    m_status.usable = true;
    return true;
}

int32_t C7zCoreLibrary::Query(const wchar_t* archivePath, Vx7zReport* report)
{
    if (m_query == nullptr) return VX7Z_INTERNAL_ERROR;
    return m_query(archivePath, report);
}

int32_t C7zCoreLibrary::Extract(const Vx7zJob* job, Vx7zReport* report)
{
    if (m_extract == nullptr) return VX7Z_INTERNAL_ERROR;
    return m_extract(job, report);
}
