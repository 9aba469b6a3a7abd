/*
 * Relays posted events onward, minimises the main window and posts the close button's event.
 */
#include "VXPage.h"

void CVXPage::OnEvent(int code, int argument, int extra)
{
    if (code == VXE_POST && HasRelayTarget()) RaiseEvent(code, argument, extra);
}

void CVXPage::Minimize() const { SendMessageW(MainWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0); }

void CVXPage::AskToClose() { RaiseEvent(VXE_POST, VXE_CLOSE_BUTTON, 0); }
