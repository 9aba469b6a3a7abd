// The uninstaller's entry point: as the installer's, COM, GDI+ and the skin source around one
// modal window; then, when the product is removed, the finisher that removes this program. Run
// as the finisher (a copy in the temporary folder), it does only that.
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
#include <shellapi.h>

using namespace Lomar;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    RestrictLibrarySearchToSystemFolder();

    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv != nullptr && argc > 1 && wcscmp(argv[1], kFinishSwitch) == 0)
    {
        FinisherArgs args;
        bool ok = ParseFinisherArgs(argc, argv, &args);
        LocalFree(argv);
        return ok ? RunFinisher(args) : kFinisherFailed;
    }
    if (argv != nullptr) LocalFree(argv);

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
    if (outcome.exitCode == kUninstallRemoved && !program.is_empty())
        StartFinisher(program, installDir, outcome.folderIsOurs, outcome.createdParents);
    return outcome.exitCode;
}
