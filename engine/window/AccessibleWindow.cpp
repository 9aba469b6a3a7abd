// The client-area MSAA object of a skinned window.
#include "window/AccessibleWindow.h"

#include <cwctype>
#include <vector>

#include "controls/AccessibleInfo.h"
#include "controls/ControlUI.h"
#include "window/OleaccFunctions.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

namespace {

// Empty text gives S_FALSE with a null BSTR, so the property reads as absent. A failed allocation
// gives E_OUTOFMEMORY. On S_OK the caller owns the BSTR and must free it.
HRESULT put_string(const CUIString& text, BSTR* out)
{
    *out = nullptr;
    if (text.is_empty()) return S_FALSE;
    *out = SysAllocString(text.data());
    return *out ? S_OK : E_OUTOFMEMORY;
}

// VariantInit clears the variant before it is typed as a VT_I4 child id.
void set_child(VARIANT* v, long id)
{
    VariantInit(v);
    v->vt = VT_I4;
    v->lVal = id;
}

// AccessibleRole::none, and any value not listed here, falls back to ROLE_SYSTEM_CLIENT.
long msaa_role(AccessibleRole role)
{
    switch (role)
    {
    case AccessibleRole::push_button: return ROLE_SYSTEM_PUSHBUTTON;
    case AccessibleRole::check_box: return ROLE_SYSTEM_CHECKBUTTON;
    case AccessibleRole::radio_button: return ROLE_SYSTEM_RADIOBUTTON;
    case AccessibleRole::static_text: return ROLE_SYSTEM_STATICTEXT;
    case AccessibleRole::progress_bar: return ROLE_SYSTEM_PROGRESSBAR;
    case AccessibleRole::page: return ROLE_SYSTEM_PROPERTYPAGE;
    case AccessibleRole::none: break;
    }
    return ROLE_SYSTEM_CLIENT;
}

// Flags are translated bit by bit, and engine bits not listed are dropped. For example,
// ACCSTATE_FOCUSABLE | ACCSTATE_CHECKED gives STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED.
long msaa_state(uint32_t state)
{
    long s = 0;
    if (state & ACCSTATE_UNAVAILABLE) s |= STATE_SYSTEM_UNAVAILABLE;
    if (state & ACCSTATE_FOCUSED) s |= STATE_SYSTEM_FOCUSED;
    if (state & ACCSTATE_FOCUSABLE) s |= STATE_SYSTEM_FOCUSABLE;
    if (state & ACCSTATE_INVISIBLE) s |= STATE_SYSTEM_INVISIBLE;
    if (state & ACCSTATE_CHECKED) s |= STATE_SYSTEM_CHECKED;
    if (state & ACCSTATE_DEFAULT) s |= STATE_SYSTEM_DEFAULT;
    return s;
}

// The control's rectangle in screen coordinates.
RECT screen_rect(HWND window, const CUIRect& r)
{
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    // A null target maps the two corners from client to screen coordinates in one call.
    MapWindowPoints(window, nullptr, corners, 2);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

} // namespace

CAccessibleWindow::CAccessibleWindow(CPaintManagerUI* manager) : m_manager(manager) {}

// A detached object and a destroyed window both count as gone, so every method that checks this
// answers RPC_E_DISCONNECTED.
bool CAccessibleWindow::alive() const { return m_manager && IsWindow(m_manager->get_window()); }

HRESULT CAccessibleWindow::QueryInterface(REFIID riid, void** out)
{
    if (!out) return E_POINTER;
    // __uuidof, not the IID_ symbols: the 64-bit import library links IID_IAccessible to a jump stub.
    if (IsEqualIID(riid, __uuidof(IUnknown)) || IsEqualIID(riid, __uuidof(IDispatch)) ||
        IsEqualIID(riid, __uuidof(IAccessible)))
    {
        *out = static_cast<IAccessible*>(this);
        // COM requires the returned interface to carry its own reference, which the caller
        // releases.
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CAccessibleWindow::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

ULONG CAccessibleWindow::Release()
{
    // The destructor is private, so this is the only place the object is freed. n is returned
    // because m_refs may already belong to deleted memory.
    const LONG n = InterlockedDecrement(&m_refs);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
}

HRESULT CAccessibleWindow::GetTypeInfoCount(UINT* count)
{
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}
HRESULT CAccessibleWindow::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info) *info = nullptr;
    return E_NOTIMPL;
}
HRESULT CAccessibleWindow::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT CAccessibleWindow::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return E_NOTIMPL;
}

// CHILDID_SELF is accepted before the list is built. Other ids index a list collected afresh: with
// three controls, id 3 gives items[2], while 0 below self and 4 give E_INVALIDARG. A variant that
// is not VT_I4 is refused.
HRESULT CAccessibleWindow::resolve(const VARIANT& child, CControlUI** control) const
{
    *control = nullptr;
    if (!alive()) return RPC_E_DISCONNECTED;
    if (child.vt != VT_I4) return E_INVALIDARG;
    if (child.lVal == CHILDID_SELF) return S_OK;
    std::vector<CControlUI*> items;
    collect_accessible(m_manager->get_root(), items);
    if (child.lVal < 1 || child.lVal > static_cast<long>(items.size())) return E_INVALIDARG;
    *control = items[static_cast<size_t>(child.lVal - 1)];
    return S_OK;
}

// Collects the list again on every call, so a page change shows up at once.
long CAccessibleWindow::child_count() const
{
    if (!alive()) return 0;
    std::vector<CControlUI*> items;
    collect_accessible(m_manager->get_root(), items);
    return static_cast<long>(items.size());
}

HRESULT CAccessibleWindow::get_accParent(IDispatch** parent)
{
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!alive()) return RPC_E_DISCONNECTED;
    // The window's frame object, which the system makes, is the client area's parent.
    const CreateStdAccessibleObjectFn create = oleacc_functions().create_std_accessible_object;
    // The oleacc entry point may be unavailable, and then the parent cannot be made.
    if (!create) return E_FAIL;
    return create(m_manager->get_window(), OBJID_WINDOW, __uuidof(IDispatch), reinterpret_cast<void**>(parent));
}

HRESULT CAccessibleWindow::get_accChildCount(long* count)
{
    if (!count) return E_POINTER;
    if (!alive()) return RPC_E_DISCONNECTED;
    *count = child_count();
    return S_OK;
}

HRESULT CAccessibleWindow::get_accChild(VARIANT child, IDispatch** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    CControlUI* control = nullptr;
    const HRESULT hr = resolve(child, &control);
    if (FAILED(hr)) return hr;
    // S_FALSE with a null out tells the client that the child is a simple element, reached through
    // this object's methods with its id. Self resolves to no control and is not a child of itself.
    return control ? S_FALSE : E_INVALIDARG;   // children are simple elements
}

template <typename Read>
HRESULT CAccessibleWindow::read_string(const VARIANT& child, BSTR* out, Read read) const
{
    // out is cleared before resolve, so every failure leaves it null.
    if (!out) return E_POINTER;
    *out = nullptr;
    CControlUI* control = nullptr;
    const HRESULT hr = resolve(child, &control);
    return FAILED(hr) ? hr : read(control, out);
}

HRESULT CAccessibleWindow::get_accName(VARIANT child, BSTR* name)
{
    return read_string(child, name, [this](CControlUI* control, BSTR* out) {
        if (control) return put_string(accessible_name(control), out);
        // For the window itself the name is its title, cut to 255 characters by the buffer.
        wchar_t title[256] = L"";
        GetWindowTextW(m_manager->get_window(), title, 256);
        return put_string(CUIString(title), out);
    });
}

HRESULT CAccessibleWindow::get_accValue(VARIANT child, BSTR* value)
{
    return read_string(child, value, [](CControlUI* control, BSTR* out) {
        // Only progress bars have a value; anything else, the window included, reports that the
        // property does not exist.
        if (!control || accessible_role(control) != AccessibleRole::progress_bar) return DISP_E_MEMBERNOTFOUND;
        return put_string(accessible_value(control), out);
    });
}

HRESULT CAccessibleWindow::get_accDescription(VARIANT child, BSTR* text)
{
    // The tooltip says what an image button does, beyond its name.
    return read_string(child, text, [](CControlUI* control, BSTR* out) {
        // The window itself has no description.
        return control ? put_string(control->get_tooltip(), out) : S_FALSE;
    });
}

template <typename Read>
HRESULT CAccessibleWindow::read_number(const VARIANT& child, VARIANT* out, Read read) const
{
    if (!out) return E_POINTER;
    // The variant is cleared first, so a failed call leaves it VT_EMPTY.
    VariantInit(out);
    CControlUI* control = nullptr;
    const HRESULT hr = resolve(child, &control);
    if (FAILED(hr)) return hr;
    out->vt = VT_I4;
    out->lVal = read(control);
    return S_OK;
}

HRESULT CAccessibleWindow::get_accRole(VARIANT child, VARIANT* role)
{
    return read_number(child, role, [this](CControlUI* control) -> long {
        if (control) return msaa_role(accessible_role(control));
        // The window is reported as a dialog only when the manager says it is an accessible
        // dialog.
        return m_manager->is_accessible_dialog() ? ROLE_SYSTEM_DIALOG : ROLE_SYSTEM_CLIENT;
    });
}

HRESULT CAccessibleWindow::get_accState(VARIANT child, VARIANT* state)
{
    return read_number(child, state, [this](CControlUI* control) -> long {
        const HWND window = m_manager->get_window();
        long s = 0;
        if (control)
            s = msaa_state(accessible_state(control));
        else
        {
            s = STATE_SYSTEM_FOCUSABLE;
            // The window itself shows as focused only while it holds the keyboard focus and no
            // control holds the engine's focus; otherwise the focused control carries the state.
            if (GetFocus() == window && !m_manager->get_focus()) s |= STATE_SYSTEM_FOCUSED;
            if (!IsWindowEnabled(window)) s |= STATE_SYSTEM_UNAVAILABLE;
        }
        // A hidden or minimized window makes the window and every control invisible, whatever the
        // control's own state.
        if (!IsWindowVisible(window) || IsIconic(window)) s |= STATE_SYSTEM_INVISIBLE;
        return s;
    });
}

HRESULT CAccessibleWindow::get_accHelp(VARIANT, BSTR* help)
{
    if (!help) return E_POINTER;
    *help = nullptr;
    // Help text is never offered; S_FALSE just confirms the object is still attached.
    return alive() ? S_FALSE : RPC_E_DISCONNECTED;
}

HRESULT CAccessibleWindow::get_accHelpTopic(BSTR* file, VARIANT, long* topic)
{
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return alive() ? S_FALSE : RPC_E_DISCONNECTED;
}

HRESULT CAccessibleWindow::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut)
{
    return read_string(child, shortcut, [](CControlUI* control, BSTR* out) {
        if (!control || !control->get_shortcut()) return S_FALSE;
        CUIString keys;
        // The mnemonic is upper-cased for display; for example 'i' becomes "Alt+I".
        keys.format(L"Alt+%c", static_cast<wchar_t>(towupper(control->get_shortcut())));
        return put_string(keys, out);
    });
}

HRESULT CAccessibleWindow::get_accFocus(VARIANT* focus)
{
    if (!focus) return E_POINTER;
    VariantInit(focus);
    if (!alive()) return RPC_E_DISCONNECTED;
    // Uses the same list order as resolve, so the id returned here maps back to the same control.
    // If the focus matches no listed control, the window itself is reported, as CHILDID_SELF.
    if (GetFocus() != m_manager->get_window()) return S_FALSE;   // VT_EMPTY: the focus is elsewhere
    std::vector<CControlUI*> items;
    collect_accessible(m_manager->get_root(), items);
    long id = CHILDID_SELF;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == m_manager->get_focus()) id = static_cast<long>(i + 1);
    set_child(focus, id);
    return S_OK;
}

HRESULT CAccessibleWindow::get_accSelection(VARIANT* selection)
{
    if (!selection) return E_POINTER;
    VariantInit(selection);
    // Nothing in the client area is selectable.
    return alive() ? S_FALSE : RPC_E_DISCONNECTED;
}

HRESULT CAccessibleWindow::get_accDefaultAction(VARIANT child, BSTR* action)
{
    return read_string(child, action, [](CControlUI* control, BSTR* out) {
        if (!control) return S_FALSE;
        const CUIString text = accessible_default_action(control);
        // A control with no default action reports the property as missing; the window itself
        // gives S_FALSE.
        return text.is_empty() ? DISP_E_MEMBERNOTFOUND : put_string(text, out);
    });
}

HRESULT CAccessibleWindow::accSelect(long flags, VARIANT child)
{
    CControlUI* control = nullptr;
    const HRESULT hr = resolve(child, &control);
    if (FAILED(hr)) return hr;
    // Only a bare SELFLAG_TAKEFOCUS is honoured; any other flag or combination, or the window
    // itself, is refused.
    if (!control || flags != SELFLAG_TAKEFOCUS) return DISP_E_MEMBERNOTFOUND;
    // A control that cannot take the focus gives S_FALSE and its focus is left unchanged.
    if (!(accessible_state(control) & ACCSTATE_FOCUSABLE)) return S_FALSE;
    control->set_focus();
    return S_OK;
}

HRESULT CAccessibleWindow::accLocation(long* left, long* top, long* width, long* height, VARIANT child)
{
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    CControlUI* control = nullptr;
    const HRESULT hr = resolve(child, &control);
    if (FAILED(hr)) return hr;
    const HWND window = m_manager->get_window();
    RECT client{};
    GetClientRect(window, &client);
    // The window itself is located by its client rectangle, converted to screen coordinates like a
    // control's.
    const RECT r = screen_rect(window, control ? control->get_pos()
                                               : CUIRect(client.left, client.top, client.right, client.bottom));
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
}

HRESULT CAccessibleWindow::accNavigate(long direction, VARIANT start, VARIANT* end)
{
    if (!end) return E_POINTER;
    VariantInit(end);
    CControlUI* control = nullptr;
    const HRESULT hr = resolve(start, &control);
    if (FAILED(hr)) return hr;
    // resolve returned a control, so start.lVal is a valid id from 1 to count.
    const long count = child_count();
    long id = 0;
    if (!control)
    {
        // With no children, the first and last child both come out as 0, which gives S_FALSE
        // below.
        if (direction == NAVDIR_FIRSTCHILD) id = count > 0 ? 1 : 0;
        else if (direction == NAVDIR_LASTCHILD) id = count;
        else return DISP_E_MEMBERNOTFOUND;   // siblings of the client area are the frame's to tell
    }
    else if (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN || direction == NAVDIR_RIGHT)
        id = start.lVal < count ? start.lVal + 1 : 0;
    else if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP || direction == NAVDIR_LEFT)
        id = start.lVal - 1;
    else
        return E_INVALIDARG;   // simple elements have no children
    // Id 0 means nothing lies that way. For example, with 3 children, next from 3 and previous
    // from 1 both end here.
    if (id <= 0) return S_FALSE;
    set_child(end, id);
    return S_OK;
}

HRESULT CAccessibleWindow::accHitTest(long x, long y, VARIANT* child)
{
    if (!child) return E_POINTER;
    VariantInit(child);
    if (!alive()) return RPC_E_DISCONNECTED;
    const HWND window = m_manager->get_window();
    POINT p{x, y};
    ScreenToClient(window, &p);
    RECT client{};
    GetClientRect(window, &client);
    // A point outside the client area belongs to some other object, so VT_EMPTY with S_FALSE is
    // returned.
    if (!PtInRect(&client, p)) return S_FALSE;
    std::vector<CControlUI*> items;
    collect_accessible(m_manager->get_root(), items);
    // Later in tree order is drawn later, on top: a page's controls before the page itself.
    long id = CHILDID_SELF;
    // The loop counts down with i-- > 0, so the unsigned index never wraps. A point inside the
    // client area that hits no control resolves to the window itself.
    for (size_t i = items.size(); i-- > 0;)
    {
        const CUIRect& r = items[i]->get_pos();
        // Right and bottom edges are excluded, so a point on a shared edge belongs to only one
        // control.
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
        {
            id = static_cast<long>(i + 1);
            break;
        }
    }
    set_child(child, id);
    return S_OK;
}

HRESULT CAccessibleWindow::accDoDefaultAction(VARIANT child)
{
    CControlUI* control = nullptr;
    const HRESULT hr = resolve(child, &control);
    if (FAILED(hr)) return hr;
    if (!control || accessible_default_action(control).is_empty()) return DISP_E_MEMBERNOTFOUND;
    // S_FALSE when the control declines the activation.
    return control->activate() ? S_OK : S_FALSE;
}

// Names and values cannot be set through this object.
HRESULT CAccessibleWindow::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }
HRESULT CAccessibleWindow::put_accValue(VARIANT, BSTR) { return E_NOTIMPL; }

} // namespace Lomar
