/*
 * The custom-install page, which shows and edits the process-wide install settings. InitControls
 * copies the base folder and the two flags into the controls, and OnSelectChanged writes the ticks
 * back. OnClick changes the base folder through BrowseForFolder, whose picker opens on the nearest
 * folder that exists. Install leads to page 2, and back leads to page 0.
 */
#include "VXInstallPage1.h"

#include "InstallSettings.h"

#include <shlobj.h>

#include <cwchar>
#include <vector>

using namespace Lomar;

namespace {
const NotifyMapEntry kEntries[] = {
    VX_NOTIFY_RECORD(L"click", L"", CVXInstallPage1, OnClick),
    VX_NOTIFY_RECORD(L"selectchanged", L"", CVXInstallPage1, OnSelectChanged),
    VX_NOTIFY_END,
};

// The size, in characters, of the picker's buffers, well above the MAX_PATH that
// SHGetPathFromIDListW needs.
const size_t kPickerBuffer = 4096;

int CALLBACK PickerCallback(HWND dialog, UINT message, LPARAM, LPARAM data)
{
    // Once the dialog is up, it selects the start folder. TRUE tells BFFM_SETSELECTIONW that data
    // is a path string, not an item list.
    if (message == BFFM_INITIALIZED) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}
} // namespace

const NotifyMap CVXInstallPage1::s_message_map = {&CNotifyPump::s_message_map, kEntries};

void CVXInstallPage1::InitControls()
{
    m_root = FindControlRef<CVerticalLayoutUI>(m_manager, L"verroot1", L"VerticalLayout");
    m_minimize = FindControlRef<CButtonUI>(m_manager, L"minbtn1", L"Button");
    m_close = FindControlRef<CButtonUI>(m_manager, L"closebtn1", L"Button");
    m_back = FindControlRef<CButtonUI>(m_manager, L"gobackbtn", L"Button");
    m_install = FindControlRef<CButtonUI>(m_manager, L"installBtn1", L"Button");
    m_path = FindControlRef<CLabelUI>(m_manager, L"pathLab", L"Label");
    m_change = FindControlRef<CButtonUI>(m_manager, L"modifyBtn", L"Button");
    m_desktop = FindControlRef<COptionUI>(m_manager, L"desktopShortCutOpt", L"Option");
    m_taskbar = FindControlRef<COptionUI>(m_manager, L"addtaskbarOpt", L"Option");

    // The controls start from the settings, so the page shows the values the installation will
    // use.
    CVXInstallSettings& settings = GetInstallSettings();
    if (m_path) m_path->set_text(settings.baseDir);
    if (m_desktop) m_desktop->set_selected(settings.desktopShortcut, true);
    if (m_taskbar) m_taskbar->set_selected(settings.taskbar, true);
    if (m_root) m_root->set_back_image(L"Install_and_uninstall\\table_bg_install_02.png");
}

void CVXInstallPage1::OnClick(UINotify& msg)
{
    CControlUI* sender = msg.sender;
    if (sender == nullptr) return;
    if (sender == m_minimize.get()) Minimize();
    else if (sender == m_close.get()) AskToClose();
    else if (sender == m_install.get()) RaiseEvent(VXE_SELECT_PAGE, 2, 0);
    else if (sender == m_back.get()) RaiseEvent(VXE_SELECT_PAGE, 0, 0);
    else if (sender == m_change.get())
    {
        CVXInstallSettings& settings = GetInstallSettings();
        // The picker opens on the nearest existing folder because the chosen base folder may not
        // exist yet. An empty answer, from a cancel or a failure, keeps the old folder.
        CUIString chosen = BrowseForFolder(MainWindow(), NearestExistingFolder(settings.baseDir));
        if (chosen.is_empty()) return;
        settings.baseDir = chosen;
        if (m_path) m_path->set_text(settings.baseDir);
    }
}

// The tick boxes are the settings' flags: what the user ticks is what the installation does.
void CVXInstallPage1::OnSelectChanged(UINotify& msg)
{
    CVXInstallSettings& settings = GetInstallSettings();
    if (msg.sender == nullptr) return;
    if (msg.sender == m_desktop.get()) settings.desktopShortcut = m_desktop->is_selected();
    else if (msg.sender == m_taskbar.get()) settings.taskbar = m_taskbar->is_selected();
}

CUIString BrowseForFolder(HWND owner, const wchar_t* initial)
{
    std::vector<wchar_t> buffer(kPickerBuffer, L'\0');
    // wcsncpy copies at most 4095 characters, so the last element stays zero and the string stays
    // terminated even when the start path is longer.
    if (initial) wcsncpy(buffer.data(), initial, kPickerBuffer - 1);
    // The dialog may write display names into its buffer while it starts: the folder to open
    // on is handed over in a copy of its own.
    std::vector<wchar_t> start(buffer);
    BROWSEINFOW info = {};
    info.hwndOwner = owner;
    info.pszDisplayName = buffer.data();
    info.lpszTitle = L"请选择文件路径";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE | BIF_UAHINT | BIF_BROWSEINCLUDEFILES;
    info.lpfn = PickerCallback;
    info.lParam = reinterpret_cast<LPARAM>(start.data());
    LPITEMIDLIST items = SHBrowseForFolderW(&info);
    // Null means the user cancelled or the dialog failed; both give an empty result, which the
    // caller treats as no change.
    if (items == nullptr) return CUIString();
    // The display-name buffer holds MAX_PATH characters at least, which the path needs.
    BOOL ok = SHGetPathFromIDListW(items, buffer.data());
    CoTaskMemFree(items);
    if (!ok) return CUIString();
    return CUIString(buffer.data());
}
