// 7zCore.dll, loaded at run time from the installer's own folder. Loading it by full path
// only, and not importing it, means a missing or broken library is a result the wizard can
// tell the user about, instead of the system loader's error before any window.
#pragma once

#include "PayloadExtractor.h"

#include <windows.h>

class C7zCoreLibrary : public IPayloadExtractor
{
public:
    C7zCoreLibrary() = default;
    ~C7zCoreLibrary() override;
    C7zCoreLibrary(const C7zCoreLibrary&) = delete;
    C7zCoreLibrary& operator=(const C7zCoreLibrary&) = delete;

    // Loads the library at this full path and resolves its wide-path exports. True when both
    // were found; otherwise Status() says why. A relative path is refused: it would be searched.
    bool Load(const wchar_t* fullPath);

    ExtractorStatus Status() const override { return m_status; }
    int32_t Query(const wchar_t* archivePath, Vx7zReport* report) override;
    int32_t Extract(const Vx7zJob* job, Vx7zReport* report) override;

private:
    using QueryFn = int32_t(VX7Z_CALL*)(const wchar_t*, Vx7zReport*);
    using ExtractFn = int32_t(VX7Z_CALL*)(const Vx7zJob*, Vx7zReport*);

    HMODULE m_module = nullptr;
    QueryFn m_query = nullptr;
    ExtractFn m_extract = nullptr;
    ExtractorStatus m_status;
};

// The library's file name beside the installer.
extern const wchar_t k7zCoreFileName[];
