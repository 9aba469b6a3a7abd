#include "VXInstallPage3.h"

#include "InstallRecordFile.h"
#include "InstallSettings.h"
#include "Log.h"
#include "Registration.h"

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

void CVXInstallPage3::FinishInstall()
{
    // Once per run, whichever way the user leaves.
    if (m_finished) return;
    m_finished = true;
    InstallRegistration done = RegisterInstallation(GetInstallDir());
    if (m_outcome == nullptr) return;
    m_outcome->entryPlace = done.entryPlace;
    if (done.menu.folderCreated)
    {
        m_outcome->menuFolders.push_back(done.menu.folder);
        m_outcome->journal.AddMenuFolder(done.menu.folder);
    }
    m_outcome->links.insert(m_outcome->links.end(), done.menu.links.begin(), done.menu.links.end());
    for (const CUIString& link : done.menu.links) m_outcome->journal.AddLink(link, false);
    // Last: the record of everything above, which the uninstaller removes again.
    CUIString dir = GetInstallDir();
    InstallRecord record = RecordOfJournal(dir, m_outcome->journal.Items(), m_outcome->entryPlace, IsRunningUnderWow64());
    if (!WriteInstallRecordFile(dir, record))
        WriteLog(CUIString(L"VxInstall\\VXInstallPage3 CVXInstallPage3::FinishInstall install record not written: ") + dir);
}

void CVXInstallPage3::OnClick(UINotify& msg)
{
    CControlUI* sender = msg.sender;
    if (sender == nullptr) return;
    if (sender == m_minimize.get()) Minimize();
    else if (sender == m_close.get()) AskToClose();  // on "确定" the main frame finishes, then closes
    else if (sender == m_complete.get())
    {
        FinishInstall();
        CUIString product = GetInstallDir() + L"\\VXApp.exe";
        ShowWindow(MainWindow(), SW_HIDE);
        PostMessageW(MainWindow(), WM_CLOSE, 0, 0);
        ShellExecuteW(nullptr, L"open", product, nullptr, nullptr, SW_SHOWNORMAL);
    }
}
