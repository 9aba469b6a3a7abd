#include "VXMainFrame.h"

#include "FailureNotice.h"
#include "InstallSettings.h"
#include "Log.h"
#include "VXMsgBox.h"

#include <utility>

using namespace Lomar;

VXMainFrame::VXMainFrame(IPayloadExtractor* extractor, CVXInstallOutcome* outcome, FreeSpaceFn freeSpace)
    : m_outcome(outcome ? outcome : &m_ownOutcome), m_worker(extractor, freeSpace), m_page0(&m_manager),
      m_page1(&m_manager), m_page2(&m_manager, m_outcome), m_page3(&m_manager, m_outcome)
{
    skin_file_name = L"VXMainFrame.xml";
    window_class_name = L"vxmainframe";
    CVXPage* pages[] = {&m_page0, &m_page1, &m_page2, &m_page3};
    for (int n = 0; n < 4; ++n)
    {
        CUIString name;
        name.format(L"install%d", n);
        add_virtual_wnd(name, pages[n]);
        pages[n]->SetRelayTarget(this);
    }
}

VXMainFrame::~VXMainFrame()
{
    for (int n = 0; n < 4; ++n)
    {
        CUIString name;
        name.format(L"install%d", n);
        remove_virtual_wnd(name);
    }
    m_tab.reset();
    // Waits for a running attempt; what it reports now finds no window.
    m_worker.Stop();
    // An attempt that ended after the window closed: what it created is kept for the clean-up.
    std::lock_guard<std::mutex> lock(m_reportLock);
    if (m_resultPending) m_outcome->KeepCreated(m_pendingResult);
    m_resultPending = false;
}

void VXMainFrame::on_final_message(HWND window)
{
    {
        std::lock_guard<std::mutex> lock(m_reportLock);
        m_reportWindow = nullptr;
    }
    CVXObjectWnd::on_final_message(window);
    delete this;
}

void VXMainFrame::init_window()
{
    m_manager.set_layered(true);
    m_tab = FindControlRef<CTabLayoutUI>(&m_manager, L"tabInstall", L"TabLayout");
    m_page0.InitControls();
    m_page1.InitControls();
    m_page2.InitControls();
    m_page3.InitControls();
    if (m_tab) m_tab->select_item(0);
    std::lock_guard<std::mutex> lock(m_reportLock);
    m_reportWindow = get_hwnd();
}

LRESULT VXMainFrame::handle_custom_message(UINT message, WPARAM wparam, LPARAM lparam, bool& handled)
{
    handled = false;
    if (message == WM_TIMER) OnWindowTimer(message, wparam, lparam, handled);
    else if (message == WM_VXEVENT) OnEvent(int(wparam), 0, 0);
    return 0;
}

LRESULT VXMainFrame::OnWindowTimer(UINT message, WPARAM wparam, LPARAM lparam, bool& handled)
{
    return m_page2.OnTimer(message, wparam, lparam, handled);
}

void VXMainFrame::PostToWindow(int code)
{
    std::lock_guard<std::mutex> lock(m_reportLock);
    if (m_reportWindow) PostMessageW(m_reportWindow, WM_VXEVENT, WPARAM(code), 0);
}

void VXMainFrame::OnEvent(int code, int argument, int)
{
    switch (code)
    {
    case VXE_POST:
        PostToWindow(argument);
        break;
    case VXE_SELECT_PAGE:
        if (m_tab) m_tab->select_item(argument);
        if (argument == 2) OnEvent(VXE_START_INSTALL, 0, 0);
        break;
    case VXE_START_INSTALL:
        StartInstall();
        break;
    case VXE_PROGRESS:
        m_page2.OnProgChanged();
        break;
    case VXE_INSTALL_FINISHED:
        OnInstallFinished();
        break;
    default:
        break;
    }
}

void VXMainFrame::StartInstall()
{
    // The worker creates the folder, after the payload has been checked: a payload that is
    // missing leaves no folder behind.
    CVXInstallSettings& settings = GetInstallSettings();
    settings.done.exchange(0);
    settings.total.exchange(INT64_MAX);
    m_page2.Restart();
    m_outcome->AttemptStarted();
    NINSTALL_INFO job;
    job.srcArchive = GetModuleDir() + L"\\vx.7z";
    job.destDir = GetInstallDir();
    job.onProgress = [this](uint64_t done, uint64_t total) { OnExtractProgress(done, total); };
    job.onFinished = [this](const InstallResult& result) { OnAttemptFinished(result); };
    m_worker.PostJob(job);
}

void VXMainFrame::OnExtractProgress(uint64_t done, uint64_t total)
{
    CVXInstallSettings& settings = GetInstallSettings();
    settings.done.exchange(int64_t(done));
    settings.total.exchange(int64_t(total));
    RaiseEvent(VXE_POST, VXE_PROGRESS, done == total ? 1 : 0);
}

void VXMainFrame::OnAttemptFinished(const InstallResult& result)
{
    {
        std::lock_guard<std::mutex> lock(m_reportLock);
        m_pendingResult = result;
        m_resultPending = true;
    }
    RaiseEvent(VXE_POST, VXE_INSTALL_FINISHED, 0);
}

void VXMainFrame::OnInstallFinished()
{
    InstallResult result;
    {
        std::lock_guard<std::mutex> lock(m_reportLock);
        if (!m_resultPending) return;
        result = std::move(m_pendingResult);
        m_resultPending = false;
    }
    m_outcome->AttemptFinished(result);
    if (result.Succeeded())
    {
        m_page2.OnInstallSucceeded();
        return;
    }
    if (result.failure == InstallFailure::Cancelled) return;  // asked for by the user: nothing to tell

    CUIString line;
    line.format(L"%s %s ", L"VxInstall\\VXMainFrame", L"VXMainFrame::OnInstallFinished");
    line += FailureLogMessage(result);
    WriteLog(line);

    FailureNotice notice = DescribeFailure(result);
    // "退出" is always the second button; the first, when there is one, is the way on.
    int answer = AskOverMainWindow(&m_manager, notice.title, notice.message, notice.actionText, kExitText, false);
    if (answer == 1 && notice.action == FailureAction::ChooseAgain)
    {
        if (m_tab) m_tab->select_item(1);
    }
    else if (answer == 1 && notice.action == FailureAction::Retry)
    {
        StartInstall();
    }
    else
    {
        PostMessageW(get_hwnd(), WM_CLOSE, 0, 0);
    }
}
