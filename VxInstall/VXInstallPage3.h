// The completion page: finish the installation (uninstall entry, menu links) and start the product.
#pragma once

#include "ControlRef.h"
#include "InstallOutcome.h"
#include "VXPage.h"
#include "controls/ButtonUI.h"
#include "controls/VerticalLayoutUI.h"

class CVXInstallPage3 : public CVXPage
{
public:
    // The outcome records where the entry and the menu links went; not owned.
    CVXInstallPage3(Lomar::CPaintManagerUI* manager, CVXInstallOutcome* outcome) : CVXPage(manager), m_outcome(outcome)
    {
    }

    const Lomar::NotifyMap* get_message_map() const override { return &s_message_map; }
    virtual void OnClick(Lomar::UINotify& msg);
    void InitControls();
    // The entry, the menu links and the record, then the run is kept. False when the record
    // could not be written: the installation was taken back, told and logged.
    bool FinishInstall();

    static const Lomar::NotifyMap s_message_map;

private:
    CVXInstallOutcome* m_outcome;
    bool m_finished = false;      // the finishing steps ran
    bool m_finishedWell = false;  // and the installation was kept
    ControlRef<Lomar::CVerticalLayoutUI> m_root;
    ControlRef<Lomar::CButtonUI> m_minimize;
    ControlRef<Lomar::CButtonUI> m_close;
    ControlRef<Lomar::CButtonUI> m_complete;
};
