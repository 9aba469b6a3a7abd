#include "VXPage.h"

void CVXPage::OnEvent(int code, int argument, int extra)
{
    if (code == VXE_POST && HasRelayTarget()) RaiseEvent(code, argument, extra);
}

void CVXPage::Minimize() const { SendMessageW(MainWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0); }

void CVXPage::RequestClose() const { PostMessageW(MainWindow(), WM_CLOSE, 0, 0); }
