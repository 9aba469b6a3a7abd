// CAccessibleWindow: the MSAA object a skinned window hands out for WM_GETOBJECT (its client
// area). Its children are simple elements, one per control that AccessibleInfo lists; a child id
// is the control's position in that list plus one, read afresh on every call so that page
// changes need no bookkeeping. The paint manager owns one reference and detaches the object
// when it dies; clients may hold theirs longer and then get RPC_E_DISCONNECTED. UI thread only.
#pragma once

#include <windows.h>

#include <oleacc.h>

namespace Lomar {

class CPaintManagerUI;
class CControlUI;

class CAccessibleWindow final : public IAccessible
{
public:
    explicit CAccessibleWindow(CPaintManagerUI* manager);
    CAccessibleWindow(const CAccessibleWindow&) = delete;
    CAccessibleWindow& operator=(const CAccessibleWindow&) = delete;

    // The manager is gone: every later call fails.
    void detach() { m_manager = nullptr; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch: no type information; clients call the vtable.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;
    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

private:
    ~CAccessibleWindow() = default;
    // S_OK with the control of a child id (null for the window itself), E_INVALIDARG for an id
    // that names nothing, RPC_E_DISCONNECTED once detached.
    HRESULT resolve(const VARIANT& child, CControlUI** control) const;
    long child_count() const;
    // The string properties: checks the out pointer and the child id, then asks `read`.
    template <typename Read>
    HRESULT read_string(const VARIANT& child, BSTR* out, Read read) const;
    // The same for role and state, which are numbers.
    template <typename Read>
    HRESULT read_number(const VARIANT& child, VARIANT* out, Read read) const;
    // Attached to a manager whose window still exists.
    bool alive() const;

    LONG m_refs = 1;
    CPaintManagerUI* m_manager;
};

} // namespace Lomar
