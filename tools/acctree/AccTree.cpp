// acctree: prints what a screen reader is told about the running windows of a program: each
// top-level window's client object and its children with role, name, value, states and place.
//
//     acctree [--class CLASS] [--title TITLE]
//     acctree --events MILLISECONDS
//
// Every visible top-level window whose class and title match (all of them without filters) is
// printed, one block per window; the output is UTF-8. Exit code 0 when a window was printed,
// 1 when none matched, 2 for a bad command line. With --events it listens instead, for that
// long, to the WinEvents of every process, as a screen reader does, and prints one line per
// event of a window: the event, the window's handle and class (empty once the window is gone:
// events arrive after the fact), the object and child ids.
#include <windows.h>

#include <oleacc.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Filter
{
    std::wstring window_class;
    std::wstring title;
    std::vector<HWND> found;
};

void write(const std::wstring& text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    if (n <= 0) return;
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], n, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// Fixed English words, so that scripts read the same output in every locale.
const wchar_t* role_word(long role)
{
    switch (role)
    {
    case ROLE_SYSTEM_CLIENT: return L"client";
    case ROLE_SYSTEM_DIALOG: return L"dialog";
    case ROLE_SYSTEM_PUSHBUTTON: return L"push button";
    case ROLE_SYSTEM_CHECKBUTTON: return L"check box";
    case ROLE_SYSTEM_RADIOBUTTON: return L"radio button";
    case ROLE_SYSTEM_STATICTEXT: return L"text";
    case ROLE_SYSTEM_PROGRESSBAR: return L"progress bar";
    case ROLE_SYSTEM_PROPERTYPAGE: return L"page";
    case ROLE_SYSTEM_TITLEBAR: return L"title bar";
    case ROLE_SYSTEM_WINDOW: return L"window";
    default: return nullptr;
    }
}

std::wstring state_words(long state)
{
    static const struct
    {
        long bit;
        const wchar_t* word;
    } kStates[] = {
        {STATE_SYSTEM_UNAVAILABLE, L"unavailable"}, {STATE_SYSTEM_FOCUSED, L"focused"},
        {STATE_SYSTEM_FOCUSABLE, L"focusable"},     {STATE_SYSTEM_INVISIBLE, L"invisible"},
        {STATE_SYSTEM_CHECKED, L"checked"},         {STATE_SYSTEM_DEFAULT, L"default"},
    };
    std::wstring words;
    for (const auto& s : kStates)
        if (state & s.bit) words += (words.empty() ? L"" : L",") + std::wstring(s.word);
    return words;
}

std::wstring take(BSTR b)
{
    std::wstring s = b ? b : L"";
    SysFreeString(b);
    return s;
}

// One line: id, role, name, value, states, default action and the place on the screen.
std::wstring describe(IAccessible* acc, long id)
{
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    VARIANT role, state;
    VariantInit(&role);
    VariantInit(&state);
    BSTR name = nullptr, value = nullptr, action = nullptr;
    acc->get_accRole(child, &role);
    acc->get_accState(child, &state);
    acc->get_accName(child, &name);
    acc->get_accValue(child, &value);
    acc->get_accDefaultAction(child, &action);
    long x = 0, y = 0, w = 0, h = 0;
    acc->accLocation(&x, &y, &w, &h, child);

    std::wstring line = id == CHILDID_SELF ? L"window" : L"  " + std::to_wstring(id);
    const wchar_t* word = role.vt == VT_I4 ? role_word(role.lVal) : nullptr;
    line += L" " + (word ? std::wstring(word) : L"role " + std::to_wstring(role.vt == VT_I4 ? role.lVal : 0));
    line += L" \"" + take(name) + L"\"";
    const std::wstring v = take(value);
    if (!v.empty()) line += L" value=\"" + v + L"\"";
    line += L" state=" + state_words(state.vt == VT_I4 ? state.lVal : 0);
    const std::wstring a = take(action);
    if (!a.empty()) line += L" action=\"" + a + L"\"";
    line += L" at " + std::to_wstring(x) + L"," + std::to_wstring(y) + L" " + std::to_wstring(w) + L"x" +
            std::to_wstring(h) + L"\n";
    return line;
}

void print_window(HWND window)
{
    IAccessible* acc = nullptr;
    const HRESULT hr =
        AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&acc));
    if (FAILED(hr) || !acc)
    {
        write(L"window (no accessible object)\n");
        return;
    }
    write(describe(acc, CHILDID_SELF));
    long count = 0;
    acc->get_accChildCount(&count);
    if (count > 0)
    {
        std::vector<VARIANT> kids(static_cast<size_t>(count));
        long got = 0;
        if (SUCCEEDED(AccessibleChildren(acc, 0, count, kids.data(), &got)))
            for (long i = 0; i < got; ++i)
            {
                VARIANT& k = kids[static_cast<size_t>(i)];
                if (k.vt == VT_I4) write(describe(acc, k.lVal));
                VariantClear(&k);
            }
    }
    acc->Release();
}

const wchar_t* event_word(DWORD event)
{
    switch (event)
    {
    case EVENT_SYSTEM_DIALOGSTART: return L"dialog-start";
    case EVENT_SYSTEM_DIALOGEND: return L"dialog-end";
    case EVENT_SYSTEM_FOREGROUND: return L"foreground";
    case EVENT_OBJECT_FOCUS: return L"focus";
    case EVENT_OBJECT_STATECHANGE: return L"state";
    case EVENT_OBJECT_NAMECHANGE: return L"name";
    case EVENT_OBJECT_VALUECHANGE: return L"value";
    case EVENT_OBJECT_SHOW: return L"show";
    case EVENT_OBJECT_HIDE: return L"hide";
    default: return nullptr;
    }
}

void CALLBACK print_event(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    const wchar_t* word = event_word(event);
    if (!word || !window) return;
    wchar_t name[256] = L"";
    GetClassNameW(window, name, 256);
    wchar_t handle[32] = L"";
    swprintf(handle, 32, L"%08lx", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
    write(std::wstring(word) + L" " + handle + L" " + name + L" " + std::to_wstring(object) + L" " +
          std::to_wstring(child) + L"\n");
}

// Out of context, the events come to this thread's queue: pump it for the time asked.
int listen(DWORD milliseconds)
{
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, print_event, 0, 0,
                                         WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (!hook) return 1;
    write(L"listening\n");
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < milliseconds)
    {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    UnhookWinEvent(hook);
    return 0;
}

BOOL CALLBACK match_window(HWND window, LPARAM data)
{
    auto* filter = reinterpret_cast<Filter*>(data);
    if (!IsWindowVisible(window)) return TRUE;
    wchar_t text[256] = L"";
    if (!filter->window_class.empty())
    {
        GetClassNameW(window, text, 256);
        if (filter->window_class != text) return TRUE;
    }
    if (!filter->title.empty())
    {
        GetWindowTextW(window, text, 256);
        if (filter->title != text) return TRUE;
    }
    filter->found.push_back(window);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    Filter filter;
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring arg = argv[i];
        if (arg == L"--class" && i + 1 < argc)
            filter.window_class = argv[++i];
        else if (arg == L"--title" && i + 1 < argc)
            filter.title = argv[++i];
        else if (arg == L"--events" && i + 1 < argc)
            return listen(static_cast<DWORD>(wcstoul(argv[++i], nullptr, 10)));
        else
        {
            write(L"usage: acctree [--class CLASS] [--title TITLE]\n");
            return 2;
        }
    }
    CoInitialize(nullptr);
    EnumWindows(match_window, reinterpret_cast<LPARAM>(&filter));
    for (HWND window : filter.found) print_window(window);
    CoUninitialize();
    return filter.found.empty() ? 1 : 0;
}
