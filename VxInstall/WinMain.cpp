// The installer's entry point: COM, GDI+ and the skin source around one modal main window;
// the exit code tells deployment tools how far the installation got.
#include "AppWindow.h"
#include "CoreLibrary.h"
#include "FirstFrameReport.h"
#include "InstallOutcome.h"
#include "InstallSettings.h"
#include "LibrarySearch.h"
#include "VXMainFrame.h"
#include "SkinSource.h"
#include "StartRecovery.h"
#include "resources/ResourceModule.h"

#include <windows.h>
#include <objbase.h>
#include <gdiplus.h>

using namespace Lomar;


int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // First of all: nothing below may pick up a library planted beside the installer.
    RestrictLibrarySearchToSystemFolder();

    // A run killed before it kept or took back its work: the machine gets its earlier state back
    // before anything else is shown.
    RecoverUnfinishedRuns({GetInstallDir()});

    if (FAILED(CoInitialize(nullptr))) return kExitStartFailed;
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);

    CResourceModule::set_instance(instance);
    SelectSkinSource(instance);

    // Our own library, by its full path beside the installer and nowhere else. When it is
    // missing or broken, the wizard still opens and says so when the user installs.
    C7zCoreLibrary library;
    library.Load(GetModuleDir() + L"\\" + k7zCoreFileName);

    CVXInstallOutcome outcome;
    auto* frame = new VXMainFrame(&library, &outcome);
    ReportFirstFrame(frame->manager());
    RunAppWindow(frame, nullptr, nullptr, true, L"Ostrel", nullptr, nullptr,
                 WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_EX_WINDOWEDGE, SW_SHOW);
    // The window and its worker are gone: no attempt is running any more.
    outcome.RemoveUnusedFolders();

    Gdiplus::GdiplusShutdown(gdiplusToken);
    CoUninitialize();
    return outcome.ExitCode();
}
