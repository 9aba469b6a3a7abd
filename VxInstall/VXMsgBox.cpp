/*
 * Shows the installer's modal boxes. ShowMsgBox creates a CVXMsgBox window that deletes itself,
 * fills its texts and buttons, centres it and runs it modally. It returns 1 for the first button,
 * 2 for the second, the stored result for the close button, and 0 when no window could be created.
 * AskOverMainWindow dims the main window while the box runs by putting a floating coloured control
 * over its root container, and removes it afterwards. ConfirmClose is the close question built on
 * it.
 */
#include "VXMsgBox.h"

#include "controls/ContainerUI.h"
#include "window/ShadowUI.h"

using namespace Lomar;

namespace {
const uint32_t kOverlayColor = 0x8F000000;
const uint32_t kBoxStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
const uint32_t kBoxExStyle = WS_EX_WINDOWEDGE;
const UINT kIconResource = 101;
const wchar_t kShadowImage[] = L"vx_appended\\shadow\\shadow_black.png";
} // namespace

CVXMsgBox::CVXMsgBox()
{
    skin_file_name = L"VXMsgBox.xml";
    window_class_name = L"vxmsgbox";
}

CVXMsgBox::~CVXMsgBox() = default;

void CVXMsgBox::on_final_message(HWND window)
{
    // Pairs with the DIALOGSTART event raised in ShowMsgBox, so screen readers hear the dialog
    // end. After the delete, nothing may touch the box.
    NotifyWinEvent(EVENT_SYSTEM_DIALOGEND, window, OBJID_WINDOW, CHILDID_SELF);
    CVXObjectWnd::on_final_message(window);
    delete this;
}

void CVXMsgBox::init_window()
{
    m_manager.set_layered(true);
    m_manager.set_accessible_dialog(true);
    CShadowUI& shadow = m_manager.get_shadow();
    shadow.set_image(kShadowImage);
    shadow.set_shadow_corner(38, 38, 38, 38);
    shadow.show_shadow(true);
    shadow.set_size(16);
    // The skin archive has no shadow image, so the box shows without a shadow; a shadow window
    // with nothing to draw is not attached at all.
    ImageView image;
    if (m_manager.lookup_image(kShadowImage, nullptr, 0, nullptr, image)) shadow.create(&m_manager);
    m_title = FindControlRef<CTextUI>(&m_manager, L"vx_txt_title", L"Text");
    m_message = FindControlRef<CTextUI>(&m_manager, L"vx_txt_msg", L"Text");
    m_icon = FindControlRef<CLabelUI>(&m_manager, L"vx_lab_ico", L"Label");
    m_closeButton = FindControlRef<CButtonUI>(&m_manager, L"closebtn", L"Button");
    m_ok = FindControlRef<CButtonUI>(&m_manager, L"okBtn", L"Button");
    m_cancel = FindControlRef<CButtonUI>(&m_manager, L"cancelBtn", L"Button");
}

void CVXMsgBox::on_click(UINotify& msg)
{
    CControlUI* sender = msg.sender;
    if (sender == nullptr) return;
    // The close button is matched by name, not by pointer. It returns m_result unchanged, which is
    // whatever value the box held, since each other button closes the box as soon as it sets a
    // value.
    if (sender->get_name() == L"closebtn") close(UINT(m_result));
    else if (sender == m_ok.get())
    {
        m_result = 1;
        close(1);
    }
    else if (sender == m_cancel.get())
    {
        m_result = 2;
        close(2);
    }
}

void CVXMsgBox::Fill(const wchar_t* title, const wchar_t* message, const CUIString& okText,
                     const CUIString& cancelText, const wchar_t* iconImage, bool showClose)
{
    if (m_ok)
    {
        // An empty text hides the button rather than showing a blank one, so a box can have one
        // button or two.
        if (okText.is_empty()) m_ok->set_visible(false);
        else m_ok->set_text(okText);
    }
    if (m_closeButton) m_closeButton->set_visible(showClose);
    if (m_cancel)
    {
        if (cancelText.is_empty()) m_cancel->set_visible(false);
        else m_cancel->set_text(cancelText);
    }
    if (m_title) m_title->set_text(title);
    if (m_message) m_message->set_text(message);
    // Without an icon image, the skin's own icon stays.
    if (iconImage && m_icon) m_icon->set_back_image(iconImage);
}

int ShowMsgBox(HWND parent, const wchar_t* caption, const wchar_t* title, const wchar_t* message,
               const CUIString& okText, const CUIString& cancelText, const wchar_t* iconImage, uint32_t style,
               uint32_t exStyle, bool showCloseButton)
{
    CVXMsgBox* box = new CVXMsgBox;
    // With no window, nothing will delete the box on its final message, so it is deleted here;
    // callers see 0, which matches neither button.
    if (box->create(parent, caption, style, exStyle) == nullptr)
    {
        delete box;
        return 0;
    }
    box->Fill(title, message, okText, cancelText, iconImage, showCloseButton);
    box->Center();
    box->set_icon(kIconResource);
    // Screen readers announce the box, with the texts just filled in, as a dialog.
    NotifyWinEvent(EVENT_SYSTEM_DIALOGSTART, box->get_hwnd(), OBJID_WINDOW, CHILDID_SELF);
    // The box deletes itself when its window is gone: nothing may touch it after this.
    return int(box->show_modal());
}

int AskOverMainWindow(CPaintManagerUI* manager, const wchar_t* title, const wchar_t* message, const CUIString& okText,
                      const CUIString& cancelText, bool showCloseButton)
{
    if (manager == nullptr) return 0;
    CControlUI* root = manager->get_root();
    // The dimming is added only when the root is a container; otherwise the box shows over an
    // undimmed window.
    CContainerUI* container = root ? static_cast<CContainerUI*>(root->query_interface(L"Container")) : nullptr;
    CControlUI* overlay = nullptr;
    if (container)
    {
        // The overlay takes the root's current size and floats, so the layout does not move the
        // other children. Being added last puts it above them.
        CUIRect area = root->get_pos();
        overlay = new CControlUI;
        overlay->set_fixed_width(area.width());
        overlay->set_fixed_height(area.height());
        overlay->set_float(true);
        overlay->set_back_color(kOverlayColor);
        // A failed add leaves the overlay outside the tree, so it is deleted here and the box
        // shows without dimming.
        if (!container->add_at(overlay, container->get_count()))
        {
            delete overlay;
            overlay = nullptr;
        }
    }
    int result = ShowMsgBox(manager->get_window(), L"Ostrel", title, message, okText, cancelText, nullptr, kBoxStyle,
                            kBoxExStyle, showCloseButton);
    // The overlay comes off only after the modal loop returns, so the window stays dimmed for as
    // long as the box is open.
    if (overlay) container->remove(overlay);
    return result;
}

int ConfirmClose(CPaintManagerUI* manager)
{
    // Returns 1 for "确定" and 2 for "取消"; the main frame cancels or closes only on 1.
    return AskOverMainWindow(manager, L"确定关闭？", L"关闭后将中断安装流程", L"确定", L"取消", true);
}
