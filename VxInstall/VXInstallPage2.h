// The progress page: the bar and status text, the desktop shortcut once the files are in place
// (when the user asked for it), then the last page.
#pragma once

#include "ControlRef.h"
#include "InstallOutcome.h"
#include "VXPage.h"
#include "controls/ButtonUI.h"
#include "controls/LabelUI.h"
#include "controls/ProgressUI.h"
#include "controls/VerticalLayoutUI.h"

#include <cstddef>

const UINT_PTR kCompletionTimerId = 268;

class CVXInstallPage2 : public CVXPage
{
public:
    // The outcome records the desktop link; not owned.
    CVXInstallPage2(Lomar::CPaintManagerUI* manager, CVXInstallOutcome* outcome) : CVXPage(manager), m_outcome(outcome)
    {
    }

    const Lomar::NotifyMap* get_message_map() const override { return &s_message_map; }
    virtual void OnClick(Lomar::UINotify& msg);
    void InitControls();
    // A new attempt begins: 0 %, and completion may come again.
    void Restart();
    void OnProgChanged();
    // The attempt succeeded: 100 %, the desktop link, and the last page one second later.
    void OnInstallSucceeded();
    LRESULT OnTimer(UINT message, WPARAM timerId, LPARAM lparam, bool& handled);
    // The user cancelled: "正在取消安装…", and the bar goes back as the installation is taken back.
    void ShowCancelling();
    void ShowUndoProgress(size_t undone, size_t total);

    static const Lomar::NotifyMap s_message_map;

private:
    void Show(int64_t done, int64_t total);

    CVXInstallOutcome* m_outcome;
    int m_completed = 0;
    bool m_cancelling = false;  // progress reports no longer redraw
    int m_cancelFrom = 0;       // the bar's value when the user cancelled
    ControlRef<Lomar::CVerticalLayoutUI> m_root;
    ControlRef<Lomar::CButtonUI> m_minimize;
    ControlRef<Lomar::CButtonUI> m_close;
    ControlRef<Lomar::CProgressUI> m_bar;
    ControlRef<Lomar::CLabelUI> m_status;
};
