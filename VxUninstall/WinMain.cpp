// The uninstaller's entry point: as the installer's, COM, GDI+ and the skin source around one
// modal window; then, when the product is removed, the finisher that removes this program.
#include "AppWindow.h"
#include "InstallSettings.h"
#include "JournalRecovery.h"
#include "LibrarySearch.h"
#include "SelfRemoval.h"
#include "SkinSource.h"
#include "StartRecovery.h"
#include "VXUnInstallFrame.h"
#include "resources/ResourceModule.h"

#include <windows.h>
#include <objbase.h>
#include <gdiplus.h>

using namespace Lomar;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    RestrictLibrarySearchToSystemFolder();

    // An installation killed before it kept or took back its work is taken back first.
    RecoverUnfinishedRuns({GetModuleDir()});

    if (FAILED(CoInitialize(nullptr))) return kUninstallFailed;
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
    CResourceModule::set_instance(instance);
    SelectSkinSource(instance);

    wchar_t self[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    CUIString program = (n > 0 && n < MAX_PATH) ? CUIString(self) : CUIString();
    CUIString installDir = GetModuleDir();

    UninstallOutcome outcome;
    auto* frame = new VXUnInstallFrame(installDir, program, &outcome);
    RunAppWindow(frame, nullptr, nullptr, true, L"Ostrel", nullptr, nullptr,
                 WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_EX_WINDOWEDGE, SW_SHOW);

    // Not killed: whatever the removal left is the user's choice (or says so), not a run to finish.
    EndRemovalMark(installDir);

    Gdiplus::GdiplusShutdown(gdiplusToken);
    CoUninitialize();
    // Without its finisher (deleted by hand) the program goes at the next restart, where the
    // user may ask for that.
    if (outcome.exitCode == kUninstallRemoved && !program.is_empty() &&
        !StartFinisher(program, installDir, outcome.folderIsOurs, outcome.createdParents))
        MoveFileExW(program, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return outcome.exitCode;
}
