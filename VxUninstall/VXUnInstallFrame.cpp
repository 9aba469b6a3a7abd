#include "VXUnInstallFrame.h"

#include "JournalRecovery.h"
#include "VXMsgBox.h"

using namespace Lomar;

namespace {
const int kEventAsk = 100;
const UINT_PTR kStepTimer = 1;
const UINT kStepInterval = 15;  // milliseconds between batches: the page keeps painting
const size_t kStepsPerBatch = 8;

const wchar_t kTitleRunning[] = L"请先关闭 Ostrel";
const wchar_t kMessageRunning[] = L"Ostrel 正在运行，请关闭后点击\"重试\"。";
} // namespace

VXUnInstallFrame::VXUnInstallFrame(const CUIString& installDir, const CUIString& self, UninstallOutcome* outcome)
    : m_installDir(installDir), m_self(self), m_outcome(outcome)
{
    skin_file_name = L"VXUnInstall.xml";
    window_class_name = L"vxuninstall";
}

void VXUnInstallFrame::on_final_message(HWND window)
{
    CVXObjectWnd::on_final_message(window);
    delete this;
}

void VXUnInstallFrame::init_window()
{
    m_manager.set_layered(true);
    m_tab = FindControlRef<CTabLayoutUI>(&m_manager, L"tabUninstall", L"TabLayout");
    m_progress = FindControlRef<CProgressUI>(&m_manager, L"uninstallPrg", L"Progress");
    m_progressText = FindControlRef<CLabelUI>(&m_manager, L"uninstallproglab", L"Label");
    if (m_tab) m_tab->select_item(0);
    // Asked once the window shows, from the message loop.
    PostMessageW(get_hwnd(), WM_VXEVENT, WPARAM(kEventAsk), 0);
}

LRESULT VXUnInstallFrame::handle_custom_message(UINT message, WPARAM wparam, LPARAM, bool& handled)
{
    handled = false;
    if (message == WM_VXEVENT)
    {
        OnEvent(int(wparam), 0, 0);
        handled = true;
    }
    else if (message == WM_TIMER && wparam == kStepTimer)
    {
        RunSomeSteps();
        handled = true;
    }
    else if (message == WM_CLOSE && m_removing)
    {
        handled = true;  // the removal runs to its end; a half-removed product helps no one
    }
    return 0;
}

void VXUnInstallFrame::OnEvent(int code, int, int)
{
    if (code == kEventAsk) Ask();
}

void VXUnInstallFrame::on_click(UINotify& msg)
{
    CControlUI* sender = msg.sender;
    if (sender == nullptr) return;
    const CUIString& name = sender->get_name();
    if (name == L"closebtn") End(kUninstallDeclined);
    else if (name == L"closebtn2" || name == L"finishBtn") End(m_outcome ? m_outcome->exitCode : kUninstallRemoved);
}

void VXUnInstallFrame::End(int exitCode)
{
    if (m_outcome) m_outcome->exitCode = exitCode;
    PostMessageW(get_hwnd(), WM_CLOSE, 0, 0);
}

void VXUnInstallFrame::Ask()
{
    // The page is drawn (and a layered window shown) before the box opens over it.
    UpdateWindow(get_hwnd());
    m_plan = PlanRemoval(m_installDir, m_self);
    if (m_plan.source == PlanSource::Refused)
    {
        // Nothing of a record that is damaged or names other places is trusted: nothing is removed.
        AskOverMainWindow(&m_manager, L"安装记录已损坏",
                          L"安装记录无法读取，或指向安装文件夹以外的位置。为保护你的文件，本次没有删除任何内容。",
                          CUIString(), L"退出", false);
        End(kUninstallFailed);
        return;
    }
    if (AskOverMainWindow(&m_manager, L"确定删除吗？", L"本地文件也会同步删除", L"确定删除", L"取消", true) != 1)
    {
        End(kUninstallDeclined);
        return;
    }
    if (m_tab) m_tab->select_item(1);
    ShowProgress();
    if (!WaitForProductToClose())
    {
        End(kUninstallFailed);
        return;
    }
    if (m_outcome)
    {
        m_outcome->createdParents = m_plan.createdParents;
        m_outcome->folderIsOurs = m_plan.folderIsOurs;
    }
    m_removing = true;
    // Written before the first step: a kill from here on is finished at the next start.
    BeginRemovalMark(m_installDir);
    SetTimer(get_hwnd(), kStepTimer, kStepInterval, nullptr);
}

bool VXUnInstallFrame::WaitForProductToClose()
{
    while (IsProductRunning(m_installDir))
        if (AskOverMainWindow(&m_manager, kTitleRunning, kMessageRunning, L"重试", L"退出", false) != 1) return false;
    return true;
}

void VXUnInstallFrame::ShowProgress()
{
    size_t total = m_plan.steps.size();
    int percent = total == 0 ? 100 : int(m_next * 100 / total);
    if (m_progress) m_progress->set_value(percent);
    if (m_progressText)
    {
        CUIString text;
        text.format(L"正在卸载，请稍候 %d%%", percent);
        m_progressText->set_text(text);
    }
}

void VXUnInstallFrame::RunSomeSteps()
{
    for (size_t n = 0; n < kStepsPerBatch && m_next < m_plan.steps.size(); ++n)
    {
        const RemovalStep& step = m_plan.steps[m_next];
        // A product file that stayed keeps the links and the entry: the user can run us again.
        if (m_failed && step.kind != StepKind::File && step.kind != StepKind::Folder)
        {
            ++m_next;
            continue;
        }
        StepResult result = RunRemovalStep(step, m_installDir);
        if (result == StepResult::InUse)
        {
            KillTimer(get_hwnd(), kStepTimer);
            int answer = AskOverMainWindow(&m_manager, kTitleRunning, kMessageRunning, L"重试", L"退出", false);
            if (answer != 1)
            {
                // What is removed stays removed; the links, the entry and the record stay, so
                // that the uninstaller can be run again once the product is closed.
                m_removing = false;
                End(kUninstallFailed);
                return;
            }
            SetTimer(get_hwnd(), kStepTimer, kStepInterval, nullptr);
            return;  // the same step again
        }
        if (result == StepResult::Failed && !m_failed)
        {
            m_failed = true;
            m_failedPath = step.path;
        }
        ++m_next;
    }
    ShowProgress();
    if (m_next >= m_plan.steps.size()) Finish();
}

void VXUnInstallFrame::Finish()
{
    KillTimer(get_hwnd(), kStepTimer);
    m_removing = false;
    if (m_failed)
    {
        CUIString message = CUIString(L"以下文件未能删除，请关闭正在使用它的程序后重新运行卸载程序：") + m_failedPath;
        AskOverMainWindow(&m_manager, L"卸载未完成", message, CUIString(), L"退出", false);
        End(kUninstallFailed);
        return;
    }
    if (m_outcome) m_outcome->exitCode = kUninstallRemoved;
    if (m_tab) m_tab->select_item(2);
}
