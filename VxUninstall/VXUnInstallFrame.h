// VXUnInstallFrame: the uninstaller's window. It asks first, over its start page; then removes
// the installation step by step on its progress page, asking the user to close the product when
// it runs; then shows the done page. What happened is left in the caller's outcome.
#pragma once

#include "ControlRef.h"
#include "Removal.h"
#include "VXObjectWnd.h"
#include "controls/ButtonUI.h"
#include "controls/LabelUI.h"
#include "controls/ProgressUI.h"
#include "controls/TabLayoutUI.h"

// Exit codes of the uninstaller.
enum UninstallerExitCode
{
    kUninstallRemoved = 0,   // the product is removed
    kUninstallDeclined = 2,  // the user said no, or closed the window before removing; nothing changed
    kUninstallFailed = 4,    // the record was refused, the user left while the product ran, or a file stayed
};

struct UninstallOutcome
{
    int exitCode = kUninstallDeclined;
    int createdParents = 0;  // from the plan, for the finisher
    bool folderIsOurs = false;  // from the plan: the finisher may remove the install folder
};

class VXUnInstallFrame : public CVXObjectWnd
{
public:
    VXUnInstallFrame(const CUIString& installDir, const CUIString& self, UninstallOutcome* outcome);

    void on_final_message(HWND window) override;
    void init_window() override;
    void on_click(Lomar::UINotify& msg) override;
    LRESULT handle_custom_message(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;
    void OnEvent(int code, int argument, int extra) override;

private:
    void Ask();
    bool WaitForProductToClose();
    void RunSomeSteps();
    void ShowProgress();
    void Finish();
    void End(int exitCode);

    CUIString m_installDir;
    CUIString m_self;
    UninstallOutcome* m_outcome;  // not owned; outlives the window
    RemovalPlan m_plan;
    size_t m_next = 0;            // the next step to run
    bool m_failed = false;        // a file or folder of the product could not be removed
    CUIString m_failedPath;
    bool m_removing = false;

    ControlRef<Lomar::CTabLayoutUI> m_tab;
    ControlRef<Lomar::CProgressUI> m_progress;
    ControlRef<Lomar::CLabelUI> m_progressText;
};
