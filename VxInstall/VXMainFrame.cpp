#include "VXMainFrame.h"

#include "FailureNotice.h"
#include "InstallSettings.h"
#include "Log.h"
#include "VXMsgBox.h"

#include <utility>

using namespace Lomar;

namespace {

// Something the run created could not be taken back (a file held open by another program):
// it stays listed in the journal, and the log says so.
void WriteUndoLog()
{
    CUIString line;
    line.format(L"%s %s ", L"VxInstall\\VXMainFrame", L"VXMainFrame::OnInstallFinished");
    line += L"not everything the installation created could be removed; folder: ";
    line += GetInstallDir();
    WriteLog(line);
}

// User and kernel time of the calling thread, in 100 ns units; 0 when it cannot be read.
uint64_t ThreadCpuTime()
{
    FILETIME created = {}, exited = {}, kernel = {}, user = {};
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    const auto units = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return units(kernel) + units(user);
}

} // namespace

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
    // Stops a running attempt, which takes back what it created; what it reports now finds no window.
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

LRESULT VXMainFrame::on_close(UINT, WPARAM, LPARAM, bool& handled)
{
    // Whoever asks (a skin's close button, Alt+F4, the taskbar, another program), the answer
    // depends on how far the installation got; it is given from the message loop, so that a
    // program that sent WM_CLOSE does not wait for the user.
    if (m_closeAllowed)
    {
        handled = false;
        return 0;
    }
    handled = true;
    PostToWindow(VXE_CLOSE_REQUEST);
    return 0;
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
    case VXE_CLOSE_REQUEST:
        OnCloseRequest();
        break;
    case VXE_CLOSE_BUTTON:
        OnCloseButton();
        break;
    case VXE_UNDO_PROGRESS:
        OnUndoProgress(size_t(m_undoDone.load()), size_t(m_undoTotal.load()));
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
    m_progressPace.Restart();
    m_reportsReceived.store(0);
    m_reportsShown.store(0);
    m_attemptStartedAt = GetTickCount();
    m_journalAtStart = m_outcome->journal.WriteFigures();
    m_windowCpuAtStart = ThreadCpuTime();
    m_outcome->AttemptStarted();
    NINSTALL_INFO job;
    job.srcArchive = GetModuleDir() + L"\\vx.7z";
    job.destDir = GetInstallDir();
    job.onProgress = [this](uint64_t done, uint64_t total) { OnExtractProgress(done, total); };
    job.onFinished = [this](const InstallResult& result) { OnAttemptFinished(result); };
    job.isCancelled = [this] { return m_cancelRequested.load(); };
    job.journal = &m_outcome->journal;
    job.onUndo = [this](size_t undone, size_t total) {
        m_undoDone.store(undone);
        m_undoTotal.store(total);
        RaiseEvent(VXE_POST, VXE_UNDO_PROGRESS, 0);
    };
    m_worker.PostJob(job);
}

void VXMainFrame::OnCloseRequest()
{
    if (m_boxOpen || m_closeAllowed) return;  // the box is answered first; or the window is closing already
    switch (m_outcome->state)
    {
    case CVXInstallOutcome::State::NotStarted:
    case CVXInstallOutcome::State::Failed:
    case CVXInstallOutcome::State::Cancelled:
        CloseNow();
        return;
    case CVXInstallOutcome::State::Installed:
        // Installed: leaving finishes the installation, whichever way the user leaves.
        m_page3.FinishInstall();
        CloseNow();
        return;
    case CVXInstallOutcome::State::Running:
        break;
    }
    if (m_cancelRequested.load()) return;  // being taken back; the window closes when it is done
    m_boxOpen = true;
    int answer = ConfirmClose(&m_manager);
    m_boxOpen = false;
    // What counts is the state when the user answers: a result that came meanwhile waited.
    if (answer == 1) Cancel();
    else OnInstallFinished();
}

void VXMainFrame::OnCloseButton()
{
    if (m_boxOpen || m_closeAllowed) return;
    if (m_outcome->state == CVXInstallOutcome::State::Running)
    {
        OnCloseRequest();  // asks, and its "确定" cancels
        return;
    }
    // The skin's close buttons ask before the window goes, also where the system's close
    // routes close at once; "确定" then closes as any route does on this page.
    m_boxOpen = true;
    int answer = ConfirmClose(&m_manager);
    m_boxOpen = false;
    if (answer == 1) OnCloseRequest();
}

void VXMainFrame::Cancel()
{
    m_cancelledAt = GetTickCount();
    m_cancelRequested.store(true);
    m_page2.ShowCancelling();
    OnInstallFinished();  // a result that came while the box was open is taken back now
}

void VXMainFrame::OnUndoProgress(size_t undone, size_t total)
{
    if (m_cancelRequested.load()) m_page2.ShowUndoProgress(undone, total);
}

void VXMainFrame::CloseNow()
{
    m_closeAllowed = true;
    PostMessageW(get_hwnd(), WM_CLOSE, 0, 0);
}

bool VXMainFrame::TakePendingResult(InstallResult& result)
{
    std::lock_guard<std::mutex> lock(m_reportLock);
    if (!m_resultPending) return false;
    result = std::move(m_pendingResult);
    m_resultPending = false;
    return true;
}

void VXMainFrame::OnExtractProgress(uint64_t done, uint64_t total)
{
    CVXInstallSettings& settings = GetInstallSettings();
    settings.done.exchange(int64_t(done));
    settings.total.exchange(int64_t(total));
    m_reportsReceived.fetch_add(1, std::memory_order_relaxed);
    if (m_progressPace.ShouldShow(done, total, GetTickCount()))
    {
        m_reportsShown.fetch_add(1, std::memory_order_relaxed);
        RaiseEvent(VXE_POST, VXE_PROGRESS, done == total ? 1 : 0);
    }
}

void VXMainFrame::LogAttemptFigures()
{
    const JournalWriteFigures journal = m_outcome->journal.WriteFigures();
    CUIString line;
    line.format(L"%s %s install extracted in %lu ms: journal %lu items written, %lu flushed, %lu ms; "
                L"progress %lu reports, %lu shown; window thread %lu ms of CPU",
                L"VxInstall\\VXMainFrame", L"VXMainFrame::LogAttemptFigures",
                (unsigned long)(GetTickCount() - m_attemptStartedAt),
                (unsigned long)(journal.written - m_journalAtStart.written),
                (unsigned long)(journal.flushed - m_journalAtStart.flushed),
                (unsigned long)((journal.microseconds - m_journalAtStart.microseconds) / 1000u),
                (unsigned long)m_reportsReceived.load(), (unsigned long)m_reportsShown.load(),
                (unsigned long)((ThreadCpuTime() - m_windowCpuAtStart) / 10000u));
    WriteLog(line);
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
    // While a box is open the result waits for the answer.
    if (m_boxOpen) return;
    InstallResult result;
    if (!TakePendingResult(result)) return;
    if (m_cancelRequested.load())
    {
        if (result.Succeeded())
        {
            // It finished before it could stop: take the whole attempt back.
            NINSTALL_INFO undo;
            undo.undoOnly = true;
            undo.undoFrom = result.journalMark;
            undo.journal = &m_outcome->journal;
            undo.onUndo = [this](size_t undone, size_t total) {
                m_undoDone.store(undone);
                m_undoTotal.store(total);
                RaiseEvent(VXE_POST, VXE_UNDO_PROGRESS, 0);
            };
            undo.onFinished = [this](const InstallResult& r) { OnAttemptFinished(r); };
            m_worker.PostJob(undo);
            return;
        }
        // Taken back already (a cancelled or failed attempt undoes itself).
        const DWORD ended = GetTickCount();
        result.failure = InstallFailure::Cancelled;
        m_outcome->AttemptFinished(result);
        CUIString line;
        line.format(L"%s %s install cancelled: ended %lu ms after the answer, %lu items taken back in %lu ms",
                    L"VxInstall\\VXMainFrame", L"VXMainFrame::OnInstallFinished",
                    (unsigned long)(ended - m_cancelledAt), (unsigned long)result.undoneItems,
                    (unsigned long)result.undoMs);
        WriteLog(line);
        if (!result.undone) WriteUndoLog();
        CloseNow();
        return;
    }
    m_outcome->AttemptFinished(result);
    if (result.Succeeded())
    {
        // Kept only once it is registered and recorded (the completion page): until then a
        // kill is taken back at the next start, the backups of replaced files with it.
        LogAttemptFigures();
        m_page2.OnInstallSucceeded();
        return;
    }
    if (result.failure == InstallFailure::Cancelled) return;

    CUIString line;
    line.format(L"%s %s ", L"VxInstall\\VXMainFrame", L"VXMainFrame::OnInstallFinished");
    line += FailureLogMessage(result);
    WriteLog(line);

    if (!result.undone) WriteUndoLog();

    FailureNotice notice = DescribeFailure(result);
    // "退出" is always the second button; the first, when there is one, is the way on.
    m_boxOpen = true;
    int answer = AskOverMainWindow(&m_manager, notice.title, notice.message, notice.actionText, kExitText, false);
    m_boxOpen = false;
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
        CloseNow();
    }
}
