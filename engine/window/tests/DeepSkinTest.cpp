// A skin nested as deep as the parser allows lives a whole window life (build, layout, paint,
// input bubbling up every level, the focus walk, destruction) on a thread whose stack is a
// quarter of the main thread's: the limit leaves the engine room to spare, in either build.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "TestWindow.h"
#include "controls/ContainerUI.h"
#include "markup/XmlDocument.h"

using namespace Lomar;
using namespace Lomar::test;

namespace {

// The stack the linker reserved for the main thread (the executable's SizeOfStackReserve).
size_t main_stack_reserve()
{
    auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return static_cast<size_t>(nt->OptionalHeader.SizeOfStackReserve);
}

struct DeepRun
{
    std::wstring skin;
    bool opened = false;
    bool clicked = false;
    bool wheel_reached_root = false;
    bool deepest_focused_by_tab = false;
    size_t stack_used = 0;   // bytes below the thread's entry that the window's life wrote
};

// The lowest address of the committed, writable part of the stack region holding `at`.
char* committed_floor(const void* at)
{
    MEMORY_BASIC_INFORMATION here{};
    VirtualQuery(at, &here, sizeof here);
    char* floor = static_cast<char*>(here.BaseAddress);
    for (char* p = static_cast<char*>(here.AllocationBase); p < floor;)
    {
        MEMORY_BASIC_INFORMATION m{};
        if (!VirtualQuery(p, &m, sizeof m)) break;
        if (m.State == MEM_COMMIT && (m.Protect & PAGE_READWRITE) && !(m.Protect & PAGE_GUARD))
            return static_cast<char*>(m.BaseAddress);
        p = static_cast<char*>(m.BaseAddress) + m.RegionSize;
    }
    return floor;
}

__attribute__((noinline)) int live_a_window(DeepRun* run)
{
    TestWindow w(run->skin);
    HWND hwnd = w.open();
    run->opened = hwnd != nullptr && w.manager().get_root() != nullptr;
    if (!run->opened) return 1;
    pump(300);
    CControlUI* deepest = w.manager().find_control_by_name(L"deepest");
    if (!deepest) return 2;
    const CUIRect& r = deepest->get_pos();
    const LPARAM p = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, p);
    SendMessageW(hwnd, WM_MOUSEHOVER, 0, p);
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, p);
    SendMessageW(hwnd, WM_LBUTTONUP, 0, p);
    run->clicked = w.count(L"click:deepest") == 1;
    // The wheel over the deepest button bubbles up every level to the scrolling root.
    POINT screen{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd, &screen);
    SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(screen.x, screen.y));
    auto* root = static_cast<CContainerUI*>(w.manager().get_root()->query_interface(L"Container"));
    run->wheel_reached_root = root && root->get_scroll_pos().cy > 0;
    w.manager().set_focus(nullptr);
    w.manager().set_next_tab_control(true);   // walks the whole depth
    run->deepest_focused_by_tab = w.manager().get_focus() == deepest;
    pump(100);
    DestroyWindow(hwnd);
    return 0;
}

// Paints the free stack below the entry with a pattern, lives the window's life, and measures
// how far down the pattern was overwritten (or the stack grew, where it is committed on demand).
DWORD WINAPI measured_thread(void* data)
{
    auto* run = static_cast<DeepRun*>(data);
    volatile char entry = 0;
    const uintptr_t entry_at = reinterpret_cast<uintptr_t>(&entry);
    char* top = reinterpret_cast<char*>(entry_at - 4096);
    char* floor = committed_floor(top) + 4096;
    for (volatile char* q = floor; q < top; ++q) *q = static_cast<char>(0xA5);
    const int code = live_a_window(run);
    char* low = committed_floor(top);
    if (low + 4096 < floor)
        run->stack_used = static_cast<size_t>(entry_at - reinterpret_cast<uintptr_t>(low));
    else
    {
        const char* q = floor;
        while (q < top && *q == static_cast<char>(0xA5)) ++q;
        run->stack_used = static_cast<size_t>(entry_at - reinterpret_cast<uintptr_t>(q));
    }
    return static_cast<DWORD>(code);
}

} // namespace

namespace {

// A skin `levels` deep: the Window element is level 1; layouts fill the levels down to a button
// at the last one, and the root scrolls a first layout taller than the window.
std::wstring deep_skin(int levels)
{
    std::wstring skin = L"<Window size=\"300,200\"><VerticalLayout vscrollbar=\"true\"><VerticalLayout height=\"400\">";
    for (int level = 4; level < levels; ++level) skin += L"<VerticalLayout>";
    skin += L"<Button name=\"deepest\" height=\"30\" bkcolor=\"#FF3366CC\" tooltip=\"deep\"/>";
    for (int level = 4; level < levels; ++level) skin += L"</VerticalLayout>";
    skin += L"</VerticalLayout></VerticalLayout></Window>";
    return skin;
}

} // namespace

// Half the limit and the limit itself: the difference gives the stack each level costs.
TEST(DeepSkin, NestingAtTheLimitLivesOnAQuarterOfTheMainStack)
{
    const int limit = CXmlDocument::kMaxDepth;
    const size_t stack = main_stack_reserve() / 4;
    size_t used[2] = {0, 0};
    const int depths[2] = {limit / 2, limit};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(depths[i]);
        DeepRun run;
        run.skin = deep_skin(depths[i]);
        HANDLE thread =
            CreateThread(nullptr, stack, measured_thread, &run, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        ASSERT_NE(thread, nullptr);
        ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeThread(thread, &code);
        CloseHandle(thread);
        EXPECT_EQ(code, 0u);
        EXPECT_TRUE(run.opened);
        EXPECT_TRUE(run.clicked);
        EXPECT_TRUE(run.wheel_reached_root);
        EXPECT_TRUE(run.deepest_focused_by_tab);
        // Wine gives every thread at least a megabyte, so the quarter is checked by measurement.
        EXPECT_LT(run.stack_used, stack);
        used[i] = run.stack_used;
    }
    const long long per_level = (static_cast<long long>(used[1]) - static_cast<long long>(used[0])) /
                                (depths[1] - depths[0]);
    std::printf("%d-bit: %d levels used %zu KiB of stack, %d levels %zu KiB: %lld bytes a level; "
                "a quarter of the main thread's stack is %zu KiB\n",
                static_cast<int>(sizeof(void*) * 8), depths[1], used[1] / 1024, depths[0], used[0] / 1024, per_level,
                stack / 1024);
}
