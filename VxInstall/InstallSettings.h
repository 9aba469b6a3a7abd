// Where things are: the process-wide install settings and the installer's path routines.
#pragma once

#include "core/UIString.h"

#include <atomic>
#include <cstdint>
#include <vector>

using Lomar::CUIString;

class CVXInstallSettings
{
public:
    CVXInstallSettings();

    CUIString baseDir;                 // the product goes into baseDir + "\Kestvane"
    bool desktopShortcut = true;
    bool taskbar = true;
    std::atomic<int64_t> done{0};      // written by the extraction's progress reports
    std::atomic<int64_t> total{INT64_MAX};
};

CVXInstallSettings& GetInstallSettings();

CUIString GetInstallDir();
CUIString GetModuleDir();
// GetModuleDir on top of a GetModuleFileNameW-like call (for tests of long paths).
using ModuleFileNameFn = unsigned long (*)(wchar_t* buffer, unsigned long size);
CUIString ModuleDirFrom(ModuleFileNameFn moduleFileName);
CUIString GetSpecialFolder(int csidl);
CUIString GetDefaultBaseDir();
CUIString GetLogDir();
int CreateDirectories(const wchar_t* path);

// Creates the folder and its missing parents, and tells what it did: each level it created is
// appended to `created`, outermost first. On failure, `failedLevel` is the level that could not
// be created (or is a file) and `error` the Windows error; the levels created before it stay.
bool CreateFolderChain(const wchar_t* path, std::vector<CUIString>* created, CUIString* failedLevel, uint32_t* error);

// The folder itself when it exists, else its nearest existing parent; empty when none exists.
// The folder picker opens there: the install folder is created only when the installation starts.
CUIString NearestExistingFolder(const wchar_t* path);

// Removes, deepest first, each of these folders that is empty; the others stay.
void RemoveEmptyFolders(const std::vector<CUIString>& folders);

// The install folder for a given base folder: base + "\" + "Kestvane", normalised once (a drive
// root "D:\" gives "D:\Kestvane"), so that every path below it is spelled as the library reports it.
CUIString InstallDirFor(const wchar_t* baseDir);
