/*
 * The progress page. It shows the extraction counters from the install settings, and on cancel it
 * switches to a display that counts down as work is undone. On success it shows full progress,
 * makes the optional desktop link and moves to page 3 after a one-second timer. Restart returns
 * the page to its starting state and stops that timer.
 */
#include "VXInstallPage2.h"

#include "InstallSettings.h"
#include "Log.h"
#include "ProgressText.h"
#include "Shortcuts.h"

using namespace Lomar;

namespace {
const NotifyMapEntry kEntries[] = {
    VX_NOTIFY_RECORD(L"click", L"", CVXInstallPage2, OnClick),
    VX_NOTIFY_END,
};
} // namespace

const NotifyMap CVXInstallPage2::s_message_map = {&CNotifyPump::s_message_map, kEntries};

void CVXInstallPage2::InitControls()
{
    m_root = FindControlRef<CVerticalLayoutUI>(m_manager, L"verroot2", L"VerticalLayout");
    m_minimize = FindControlRef<CButtonUI>(m_manager, L"minbtn2", L"Button");
    m_close = FindControlRef<CButtonUI>(m_manager, L"closebtn2", L"Button");
    m_bar = FindControlRef<CProgressUI>(m_manager, L"installPrg", L"Progress");
    m_status = FindControlRef<CLabelUI>(m_manager, L"installproglab", L"Label");
    if (m_bar) m_bar->set_value(0);
    if (m_root) m_root->set_back_image(L"pkg_enum3-kstv\\table_bg_install_03.png");
}

void CVXInstallPage2::OnClick(UINotify& msg)
{
    CControlUI* sender = msg.sender;
    if (sender == nullptr) return;
    if (sender == m_minimize.get()) Minimize();
    else if (sender == m_close.get()) AskToClose();
}

void CVXInstallPage2::Show(int64_t done, int64_t total)
{
    ProgressView view = ComputeProgressView(done, total);
    if (m_status) m_status->set_text(view.text);
    if (m_bar) m_bar->set_value(view.value);
}

void CVXInstallPage2::Restart()
{
    m_completed = 0;
    m_cancelling = false;
    KillTimer(MainWindow(), kCompletionTimerId);
    // A total of INT64_MAX makes the view show 0%.
    Show(0, INT64_MAX);
}

void CVXInstallPage2::OnProgChanged()
{
    // Completion is decided by the attempt's result, not by the counters: a failed attempt may
    // have reported part of the total, and an empty payload reports nothing.
    if (m_cancelling) return;
    CVXInstallSettings& settings = GetInstallSettings();
    Show(settings.done.load(), settings.total.load());
}

void CVXInstallPage2::ShowCancelling()
{
    m_cancelling = true;
    // The bar value at the moment of cancelling is kept as the starting point for the countdown.
    m_cancelFrom = m_bar ? m_bar->get_value() : 0;
    if (m_status) m_status->set_text(kCancellingText);
}

void CVXInstallPage2::ShowUndoProgress(size_t undone, size_t total)
{
    if (!m_cancelling || total == 0 || undone > total) return;
    // Example: cancelled at 60 with 10 items, after 4 are undone the bar shows 60 * 6 / 10 = 36,
    // and it reaches 0 when all are undone. The 64-bit product keeps the multiplication from
    // overflowing.
    const int value = int(int64_t(m_cancelFrom) * int64_t(total - undone) / int64_t(total));
    if (m_bar) m_bar->set_value(value);
}

void CVXInstallPage2::OnInstallSucceeded()
{
    // m_completed makes success act only once: a second call neither restarts the timer nor makes
    // a second link.
    if (m_completed != 0) return;
    m_completed = 1;
    // Show(1, 1) forces 100% whatever the counters say.
    Show(1, 1);
    SetTimer(MainWindow(), kCompletionTimerId, 1000, nullptr);

    if (!GetInstallSettings().desktopShortcut) return;
    CUIString dir = GetInstallDir();
    CUIString target = dir + L"\\VXApp.exe";
    CUIString link = GetDesktopDirectory() + L"\\" + L"Ostrel" + L".lnk";
    // Whether the link was already there is journaled with it, so the journal knows whether this
    // run created the link.
    const bool existed = GetFileAttributesW(link) != INVALID_FILE_ATTRIBUTES;
    // Written down before it is made: a kill in between is taken back at the next start.
    if (m_outcome) m_outcome->journal.AddLink(link, existed);
    if (CreateShortcut(target, dir, L"Ostrel", target, 0, link))
    {
        if (m_outcome) m_outcome->links.push_back(link);
        return;
    }
    // The line support already looks for, under the name the step has always had.
    CUIString message;
    message.format(L"%s %s ", L"VxInstall\\VXInstallPage2", L"CVXInstallPage2::OnProgChanged");
    message += L"CreateShortcut error.";
    WriteLog(message);
}

LRESULT CVXInstallPage2::OnTimer(UINT, WPARAM timerId, LPARAM, bool&)
{
    // Only the completion timer leads on: it is stopped after firing once, and then page 3 is
    // selected.
    if (timerId != kCompletionTimerId) return 0;
    KillTimer(MainWindow(), kCompletionTimerId);
    RaiseEvent(VXE_SELECT_PAGE, 3, 0);
    return 0;
}
