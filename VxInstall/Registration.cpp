#include "Registration.h"

#include <shlobj.h>

InstallRegistration RegisterInstallation(const wchar_t* installDir)
{
    return RegisterInstallation(installDir, IsRunningUnderWow64(), &CreateKeyForWriting);
}

InstallRegistration RegisterInstallation(const wchar_t* installDir, bool wow64, KeyCreateFn createKey)
{
    CUIString dir(installDir);
    InstallRegistration done;
    done.entryPlace = WriteUninstallEntry(dir, wow64, createKey);
    // Whoever could not write the machine-wide list cannot write the common menu either.
    int programs = done.entryPlace == UninstallEntryPlace::Machine ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS;
    done.menu = CreateProgramsShortcuts(programs, dir + L"\\VXApp.exe", dir + L"\\VXUnInstall.exe", dir, L"Ostrel");
    return done;
}
