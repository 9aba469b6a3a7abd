/*
 * Runs the completion page: it finds its buttons and, on the completion button, finishes the
 * installation once, then either closes the window after a failure or hides the window, closes it
 * and starts the installed program. FinishInstall registers the install folder. When there is an
 * outcome, it finishes against the journal, copies the entry place, menu folder and links into the
 * outcome, and turns any failure into an InstallResult that is recorded, logged and shown. Its
 * result is cached, so the main frame's close path and the button can both call it.
 */
#include "VXInstallPage3.h"

#include "FailureNotice.h"
#include "InstallRecordFile.h"
#include "InstallSettings.h"
#include "Log.h"
#include "Registration.h"
#include "SetupPaths.h"
#include "VXMsgBox.h"

#include <shellapi.h>

using namespace Lomar;

namespace {
const NotifyMapEntry kEntries[] = {
    VX_NOTIFY_RECORD(L"click", L"", CVXInstallPage3, OnClick),
    VX_NOTIFY_END,
};
} // namespace

const NotifyMap CVXInstallPage3::s_message_map = {&CNotifyPump::s_message_map, kEntries};

void CVXInstallPage3::InitControls()
{
    m_root = FindControlRef<CVerticalLayoutUI>(m_manager, L"verroot3", L"VerticalLayout");
    m_minimize = FindControlRef<CButtonUI>(m_manager, L"minbtn3", L"Button");
    m_close = FindControlRef<CButtonUI>(m_manager, L"closebtn3", L"Button");
    m_complete = FindControlRef<CButtonUI>(m_manager, L"completeBtn", L"Button");
    if (m_root) m_root->set_back_image(L"pkg_enum3-kstv\\table_bg_install_04.png");
}

bool CVXInstallPage3::FinishInstall()
{
    // Once per run, whichever way the user leaves.
    if (m_finished) return m_finishedWell;
    m_finished = true;
    CUIString dir = GetInstallDir();
    // Without an outcome there is no journal to finish against, so only the registration runs and
    // the run counts as kept.
    if (m_outcome == nullptr)
    {
        RegisterInstallation(dir);
        return m_finishedWell = true;
    }
    FinishedInstallation finished = FinishInstallation(dir, m_outcome->journal);
    m_outcome->entryPlace = finished.registration.entryPlace;
    const ProgramsShortcuts& menu = finished.registration.menu;
    // Only a menu folder that this run created is recorded; the links are appended either way.
    if (menu.folderCreated) m_outcome->menuFolders.push_back(menu.folder);
    m_outcome->links.insert(m_outcome->links.end(), menu.links.begin(), menu.links.end());
    if (finished.kept) return m_finishedWell = true;
    // Without a record or a whole entry the installation could not be removed, and an earlier
    // installation that cannot go would be left orphaned: failures like the others.
    const bool retireFailed = !finished.retireFailedPath.is_empty();
    // The failure kind is chosen once: a retire path means FileInUse, otherwise FolderNotWritable.
    // For example, an entry failure with no retire path stays FolderNotWritable, but its path and
    // reason are replaced below.
    InstallResult failed;
    failed.failure = retireFailed ? InstallFailure::FileInUse : InstallFailure::FolderNotWritable;
    failed.systemError = finished.recordError;
    failed.path = retireFailed ? finished.retireFailedPath : JoinPath(dir, kRecordFileName);
    failed.reason = retireFailed ? "cannot remove the installation in another folder" : "cannot write the install record";
    // An entry failure overrides only the path and reason, never the failure kind chosen above.
    if (finished.entryFailed)
    {
        failed.path = UninstallSubkey(IsRunningUnderWow64());
        failed.reason = "cannot write the uninstall entry";
    }
    failed.undone = finished.undone;
    m_outcome->AttemptFinished(failed);
    WriteLog(CUIString(L"VxInstall\\VXInstallPage3 CVXInstallPage3::FinishInstall ") + FailureLogMessage(failed));
    // Every box here has only the exit button, so its answer is not read; the caller closes the
    // window afterwards.
    if (retireFailed)
        AskOverMainWindow(m_manager, L"安装失败",
                          L"原来安装的 Ostrel 无法移除，可能正在运行。安装已撤销，电脑上的内容已恢复原样。请关闭 Ostrel 后重新安装。",
                          nullptr, kExitText, false);
    else if (finished.entryFailed)
        AskOverMainWindow(m_manager, L"安装失败", L"无法写入卸载信息，安装已撤销，电脑上的内容已恢复原样。请稍后重新安装。",
                          nullptr, kExitText, false);
    else
        AskOverMainWindow(m_manager, L"安装失败", L"无法写入安装记录，安装已撤销，电脑上的内容已恢复原样。请选择其他目录后重新安装。",
                          nullptr, kExitText, false);
    return m_finishedWell = false;
}

void CVXInstallPage3::OnClick(UINotify& msg)
{
    CControlUI* sender = msg.sender;
    if (sender == nullptr) return;
    if (sender == m_minimize.get()) Minimize();
    else if (sender == m_close.get()) AskToClose();  // on "确定" the main frame finishes, then closes
    else if (sender == m_complete.get())
    {
        // The installation has already been taken back and reported, so the window closes without
        // starting the program.
        if (!FinishInstall())
        {
            PostMessageW(MainWindow(), WM_CLOSE, 0, 0);
            return;
        }
        CUIString product = GetInstallDir() + L"\\VXApp.exe";
        // The main frame's close handler sees the Installed state and calls FinishInstall again,
        // which returns the cached answer, so the close does not repeat the finishing steps.
        ShowWindow(MainWindow(), SW_HIDE);
        PostMessageW(MainWindow(), WM_CLOSE, 0, 0);
        ShellExecuteW(nullptr, L"open", product, nullptr, nullptr, SW_SHOWNORMAL);
    }
}
