/*
 * Keeps one shared table, handed out by instance(), from control class names to the functions that
 * create them, keyed case-insensitively. The constructor fills it from the built-in list,
 * register_control adds names afterwards, and create_control looks a name up and calls its
 * creator. The table owns its entries and frees them when the factory is destroyed.
 */
#include "builder/ControlFactory.h"

#include "controls/ButtonUI.h"
#include "controls/ContainerUI.h"
#include "controls/HorizontalLayoutUI.h"
#include "controls/LabelUI.h"
#include "controls/OptionUI.h"
#include "controls/ProgressUI.h"
#include "controls/ScrollBarUI.h"
#include "controls/TabLayoutUI.h"
#include "controls/TextUI.h"
#include "controls/VerticalLayoutUI.h"

namespace Lomar {

namespace {

// Creators only allocate; the factory keeps no pointer to what they make.
template <typename T>
CControlUI* make() { return new T; }

struct BuiltIn
{
    const wchar_t* name;
    ControlCreator creator;   // null: the class belongs to the further controls, not built here
};

// Rows with a null creator still register their name, so is_registered is true for them while
// create_control returns null.
const BuiltIn kBuiltIns[] = {
    {L"CControlUI", make<CControlUI>},
    {L"CContainerUI", make<CContainerUI>},
    {L"CButtonUI", make<CButtonUI>},
    {L"CComboUI", nullptr},
    {L"CComboBoxUI", nullptr},
    {L"CDateTimeUI", nullptr},
    {L"CEditUI", nullptr},
    {L"CActiveXUI", nullptr},
    {L"CFlashUI", nullptr},
    {L"CGifAnimUI", nullptr},
    {L"CGroupBoxUI", nullptr},
    {L"CIPAddressUI", nullptr},
    {L"CIPAddressExUI", nullptr},
    {L"CLabelUI", make<CLabelUI>},
    {L"CListUI", nullptr},
    {L"CListHeaderUI", nullptr},
    {L"CListHeaderItemUI", nullptr},
    {L"CListLabelElementUI", nullptr},
    {L"CListTextElementUI", nullptr},
    {L"CListContainerElementUI", nullptr},
    {L"CMenuUI", nullptr},
    {L"CMenuElementUI", nullptr},
    {L"COptionUI", make<COptionUI>},
    {L"CCheckBoxUI", make<CCheckBoxUI>},
    {L"CProgressUI", make<CProgressUI>},
    {L"CRichEditUI", nullptr},
    {L"CScrollBarUI", make<CScrollBarUI>},
    {L"CSliderUI", nullptr},
    {L"CTextUI", make<CTextUI>},
    {L"CTreeNodeUI", nullptr},
    {L"CTreeViewUI", nullptr},
    {L"CWebBrowserUI", nullptr},
    {L"CAnimationTabLayoutUI", nullptr},
    {L"CChildLayoutUI", nullptr},
    {L"CHorizontalLayoutUI", make<CHorizontalLayoutUI>},
    {L"CTabLayoutUI", make<CTabLayoutUI>},
    {L"CTileLayoutUI", nullptr},
    {L"CVerticalLayoutUI", make<CVerticalLayoutUI>},
    {L"CRollTextUI", nullptr},
    {L"CColorPaletteUI", nullptr},
    {L"CListExUI", nullptr},
    {L"CListContainerHeaderItemUI", nullptr},
    {L"CListTextExtElementUI", nullptr},
    {L"CHotKeyUI", nullptr},
    {L"CFadeButtonUI", nullptr},
    {L"CRingUI", nullptr},
};

} // namespace

CControlFactory& CControlFactory::instance()
{
    static CControlFactory factory;   // C++ makes the first construction thread-safe
    return factory;
}

// Built-ins go in first, so a later register_control for any of these names changes nothing.
CControlFactory::CControlFactory()
{
    for (const BuiltIn& b : kBuiltIns) register_control(b.name, b.creator);
}

// Each Entry was allocated by register_control and is deleted here.
CControlFactory::~CControlFactory() { delete_values<Entry>(m_classes); }

// Lower-cased keys make lookups case-insensitive: CButtonUI and cbuttonui both find the key
// cbuttonui.
CUIString CControlFactory::key_of(const wchar_t* class_name)
{
    CUIString key(class_name);
    key.make_lower();
    return key;
}

const CControlFactory::Entry* CControlFactory::find(const wchar_t* class_name) const
{
    return static_cast<const Entry*>(m_classes.find(key_of(class_name)));
}

void CControlFactory::register_control(const wchar_t* class_name, ControlCreator creator)
{
    const CUIString key = key_of(class_name);
    // A name already present keeps its first creator, even a null one.
    if (m_classes.find(key, false)) return;
    m_classes.insert(key, new Entry{creator});
}

bool CControlFactory::is_registered(const wchar_t* class_name) const { return find(class_name) != nullptr; }

CControlUI* CControlFactory::create_control(const wchar_t* class_name) const
{
    const Entry* entry = find(class_name);
    // Returns null for an unknown name and for a registered name without a creator, such as
    // CEditUI.
    return entry && entry->creator ? entry->creator() : nullptr;
}

} // namespace Lomar
