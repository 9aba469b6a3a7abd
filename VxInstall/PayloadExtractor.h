// What the extraction worker needs from the extraction library: reading an archive's headers
// and extracting it. 7zCore.dll provides it (C7zCoreLibrary); tests hand in stand-ins.
#pragma once

#include "UnzipCore7z.h"
#include "core/UIString.h"

#include <cstdint>
#include <string>

// Why the library cannot be used, for the log; usable is true when it can.
struct ExtractorStatus
{
    bool usable = false;
    Lomar::CUIString path;     // the library file that was looked for
    uint32_t systemError = 0;  // the loader's error code, 0 when the file loaded
    std::string reason;        // a short English explanation
};

class IPayloadExtractor
{
public:
    virtual ~IPayloadExtractor() = default;

    virtual ExtractorStatus Status() const = 0;
    // The library's Vx7zQueryW and Vx7zExtractW: a Vx7zCode, with details in the report.
    virtual int32_t Query(const wchar_t* archivePath, Vx7zReport* report) = 0;
    virtual int32_t Extract(const Vx7zJob* job, Vx7zReport* report) = 0;
};
