// skinbench: what painting costs in the installer's own main window, measured through the real
// paint path. Input and progress reports travel as window messages through a message loop and
// end in WM_PAINT, which paints the off-screen frame and pushes it to the layered window. Every
// figure is printed as one line "NAME: T ms, R x push", R being T over one bare
// UpdateLayeredWindow push of the whole frame in the same run, then the goals, met or not.
//   skinbench [SKIN] [--installer SETUP.exe]
// SKIN is a skin archive (.zip) or a skin folder holding VXMainFrame.xml; without it, the
// archive inside the installer is used. With the installer, the time from starting it to its
// first frame on the screen is measured too. Exit code 1 when a measurement could not be made
// (a skin that does not build, an input that showed no frame, an installer that showed none).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "AppWindow.h"
#include "VXMainFrame.h"
#include "builder/SkinBuilder.h"
#include "controls/ControlUI.h"
#include "controls/LabelUI.h"
#include "controls/TabLayoutUI.h"
#include "resources/DibSection.h"
#include "resources/ResourceSource.h"
#include "render/SkinRenderer.h"
#include "render/TextCache.h"
#include "window/PaintManagerUI.h"

using namespace Lomar;

namespace {

double now_ms()
{
    static const LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// The message loop of the installer, run until the queue is empty: posted messages first, then
// WM_PAINT for whatever was invalidated.
void pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void pump_for(double ms)
{
    for (const double end = now_ms() + ms; now_ms() < end;)
    {
        pump();
        Sleep(2);
    }
}

bool read_file(const std::wstring& path, std::vector<unsigned char>& out)
{
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return false;
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
    fclose(f);
    return true;
}

// The skin archive the installer carries as its resource VXZIP_RES 113.
bool read_installer_skin(const std::wstring& installer, std::vector<unsigned char>& out)
{
    HMODULE module = LoadLibraryExW(installer.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return false;
    bool ok = false;
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(113), L"VXZIP_RES"))
        if (HGLOBAL loaded = LoadResource(module, found))
        {
            const auto* bytes = static_cast<const unsigned char*>(LockResource(loaded));
            const DWORD size = SizeofResource(module, found);
            if (bytes && size > 0)
            {
                out.assign(bytes, bytes + size);
                ok = true;
            }
        }
    FreeLibrary(module);
    return ok;
}

bool ends_with_no_case(const std::wstring& s, const wchar_t* tail)
{
    const size_t n = std::wcslen(tail);
    return s.size() >= n && _wcsicmp(s.c_str() + s.size() - n, tail) == 0;
}

// Nothing is extracted here: the progress reports are made up by the benchmark.

LPARAM at(CUIPoint p) { return MAKELPARAM(p.x, p.y); }

CUIPoint centre(const CUIRect& r) { return CUIPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

struct Figure
{
    const char* name;
    double ms;
};

// Starts `program` (with `arguments`) `runs` times and returns the times from the start of its
// process until it set the event named in VX_FIRST_FRAME_EVENT; empty when it did not within
// the time allowed. The process is ended once it has.
std::vector<double> times_to_event(const std::wstring& program, const std::wstring& arguments, int runs)
{
    std::vector<double> times;
    std::wstring folder = program.substr(0, program.find_last_of(L"\\/") + 1);
    for (int i = 0; i < runs; ++i)
    {
        wchar_t name[64];
        std::swprintf(name, 64, L"vx-skinbench-%lu-%d", GetCurrentProcessId(), i);
        HANDLE shown = CreateEventW(nullptr, TRUE, FALSE, name);
        if (!shown) return {};
        SetEnvironmentVariableW(L"VX_FIRST_FRAME_EVENT", name);
        std::wstring command = L"\"" + program + L"\" " + arguments;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        const double start = now_ms();
        const BOOL started = CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                            folder.empty() ? nullptr : folder.c_str(), &si, &pi);
        DWORD waited = WAIT_FAILED;
        if (started) waited = WaitForSingleObject(shown, 30000);
        const double end = now_ms();
        SetEnvironmentVariableW(L"VX_FIRST_FRAME_EVENT", nullptr);
        CloseHandle(shown);
        if (started)
        {
            if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 0);
            WaitForSingleObject(pi.hProcess, 10000);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
        if (waited != WAIT_OBJECT_0) return {};
        times.push_back(end - start);
    }
    return times;
}

// The other end of a start measured by times_to_event: a program that only tells it started.
int signal_start()
{
    wchar_t name[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"VX_FIRST_FRAME_EVENT", name, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
    if (!event) return 1;
    SetEvent(event);
    CloseHandle(event);
    return 0;
}

int usage()
{
    std::fwprintf(stderr, L"usage: skinbench [SKIN.zip | SKIN_FOLDER] [--installer SETUP.exe]\n");
    return 2;
}

int fail(const char* what)
{
    std::printf("skinbench: %s\n", what);
    return 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::wstring skin, installer;
    if (argc == 2 && std::wcscmp(argv[1], L"--signal-start") == 0) return signal_start();
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring a = argv[i];
        if (a == L"--installer" && i + 1 < argc)
            installer = argv[++i];
        else if (skin.empty() && !a.empty() && a[0] != L'-')
            skin = a;
        else
            return usage();
    }
    if (skin.empty() && installer.empty()) return usage();

    std::vector<unsigned char> archive;   // the skin source reads it for the whole run
    if (skin.empty())
    {
        if (!read_installer_skin(installer, archive)) return fail("the installer carries no skin archive");
    }
    else if (ends_with_no_case(skin, L".zip"))
    {
        if (!read_file(skin, archive) || archive.empty()) return fail("cannot read the skin archive");
    }
    if (!archive.empty())
        CResourceSource::set_resource_zip(archive.data(), static_cast<uint32_t>(archive.size()), nullptr);
    else
        CResourceSource::set_resource_path((skin + L"\\").c_str());
    const wchar_t* skin_file = L"VXMainFrame.xml";

    // The first window of a process starts the windowing system in it: a cost of its own, which
    // the installer pays too before its first frame. This one later hosts the skin builds.
    double t_first_window = now_ms();
    HWND spare = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    t_first_window = now_ms() - t_first_window;

    // The installer's main window, made and shown as the installer makes it, on its progress
    // page, where every figure but the first frame is taken.
    const double made_at = now_ms();
    double shown_at = 0;
    // No extraction library: the bench shows the progress page without starting a job.
    auto* frame = new VXMainFrame(nullptr, nullptr);
    frame->manager().frame_hooks.add([&shown_at](CUIRect&) {
        if (shown_at == 0) shown_at = now_ms();
        return true;
    });
    if (!RunAppWindow(frame, nullptr, nullptr, false, L"Ostrel", nullptr, nullptr,
                      WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_EX_WINDOWEDGE, SW_SHOW))
        return fail("the main window could not be made");
    const double created = now_ms() - made_at;
    HWND hwnd = frame->get_hwnd();
    CPaintManagerUI& m = frame->manager();
    CControlUI* tab_control = m.find_control_by_name(L"tabInstall");
    auto* tab = tab_control ? static_cast<CTabLayoutUI*>(tab_control->query_interface(L"TabLayout")) : nullptr;
    if (!tab || !tab->select_item(2)) return fail("the skin has no progress page");
    CControlUI* button = m.find_control_by_name(L"minbtn2");
    if (!button) return fail("the progress page has no button named minbtn2");
    pump_for(300);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    // The real pointer rests on the window's background, so that the window keeps it.
    const CUIPoint rest(350, 200);
    SetCursorPos(wr.left + rest.x, wr.top + rest.y);
    pump_for(200);
    if (m.get_frame_count() == 0 || !m.is_layered()) return fail("the main window showed no layered frame");
    const CUISize size = m.get_frame_size();
    const int W = size.cx, H = size.cy;
    const CUIRect br = button->get_pos();
    const CUIPoint inside = centre(br);

    // Skin build: parse, build and attach the whole tree, on a manager of a window of its own.
    std::vector<double> builds;
    for (int i = 0; i < 20; ++i)
    {
        const double t0 = now_ms();
        CPaintManagerUI other;
        other.init(spare, L"bench");
        CSkinBuilder builder;
        CControlUI* root = builder.create(skin_file, nullptr, nullptr, &other);
        if (!root) return fail("the skin does not build");
        other.attach_root(root);
        builds.push_back(now_ms() - t0);
    }
    DestroyWindow(spare);

    // The bare push: the frame as it stands, copied, pushed by the layered-window functions alone:
    // whole, and with the dirty rectangle of a hover.
    uint32_t* copy_bits = nullptr;
    HDC copy_dc = CreateCompatibleDC(m.get_paint_dc());
    HBITMAP copy = create_dib32(copy_dc, W, H, false, &copy_bits);
    HGDIOBJ copy_old = SelectObject(copy_dc, copy);
    std::memcpy(copy_bits, m.get_frame_bits(), static_cast<size_t>(W) * H * 4);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using Ulw = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
    using UlwIndirect = BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*);
    auto ulw = reinterpret_cast<Ulw>(reinterpret_cast<void*>(GetProcAddress(user32, "UpdateLayeredWindow")));
    auto ulw_indirect =
        reinterpret_cast<UlwIndirect>(reinterpret_cast<void*>(GetProcAddress(user32, "UpdateLayeredWindowIndirect")));
    auto bare_push = [&](const RECT* dirty) {
        POINT dst{wr.left, wr.top}, src{0, 0};
        SIZE sz{W, H};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        const double t0 = now_ms();
        if (!dirty)
            ulw(hwnd, m.get_paint_dc(), &dst, &sz, copy_dc, &src, 0, &blend, ULW_ALPHA);
        else if (ulw_indirect)
        {
            UPDATELAYEREDWINDOWINFO info{};
            info.cbSize = sizeof info;
            info.hdcDst = m.get_paint_dc();
            info.hdcSrc = copy_dc;
            info.pptSrc = &src;
            info.pblend = &blend;
            info.dwFlags = ULW_ALPHA;
            info.prcDirty = dirty;
            ulw_indirect(hwnd, &info);
        }
        return now_ms() - t0;
    };

    // The figures are taken in interleaved rounds, so that whatever else the machine does
    // weighs on all of them alike.
    std::vector<double> pushes, small_pushes, fulls, hovers, helds, progress, texts;
    uint32_t hover_frames = 0, held_frames = 0, progress_frames = 0;
    CUIRect hover_rect, progress_rect;
    const RECT hover_dirty = br;
    const int rounds = 100;
    const uint64_t texts_before = m.text_cache().inserted();
    uint32_t* text_bits = nullptr;
    HDC text_dc = CreateCompatibleDC(m.get_paint_dc());
    HBITMAP text_canvas = create_dib32(text_dc, W, H, false, &text_bits);
    HGDIOBJ text_old = SelectObject(text_dc, text_canvas);
    CControlUI* status = m.find_control_by_name(L"installproglab");
    auto* status_label = status ? static_cast<CLabelUI*>(status->query_interface(L"Label")) : nullptr;
    for (int round = 0; round < rounds; ++round)
    {
        pushes.push_back(bare_push(nullptr));
        small_pushes.push_back(bare_push(&hover_dirty));

        // Full repaint: the whole window invalidated and painted by WM_PAINT.
        double t0 = now_ms();
        m.invalidate_all();
        pump();
        fulls.push_back(now_ms() - t0);

        // Hover: the pointer moves onto a window button and off it again; each move is one figure.
        for (CUIPoint p : {inside, rest})
        {
            const uint32_t before = m.get_frame_count();
            t0 = now_ms();
            PostMessageW(hwnd, WM_MOUSEMOVE, 0, at(p));
            pump();
            hovers.push_back(now_ms() - t0);
            hover_frames += m.get_frame_count() - before;
            hover_rect = m.get_last_frame_rect();
        }

        // Held moves: the button is pressed, then the pointer moves 20 times inside it.
        PostMessageW(hwnd, WM_MOUSEMOVE, 0, at(inside));
        PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at(inside));
        pump();
        uint32_t before = m.get_frame_count();
        t0 = now_ms();
        for (int i = 0; i < 20; ++i)
        {
            PostMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, at(CUIPoint(inside.x + (i % 5) - 2, inside.y + (i % 3) - 1)));
            pump();
        }
        helds.push_back(now_ms() - t0);
        held_frames += m.get_frame_count() - before;
        // Released outside the button (no click); the next move leaves it.
        PostMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, at(rest));
        PostMessageW(hwnd, WM_LBUTTONUP, 0, at(rest));
        PostMessageW(hwnd, WM_MOUSEMOVE, 0, at(rest));
        pump();

        // Progress updates: the reports of an extraction from 0.0 % to 99.9 %, posted to the
        // window as the worker posts them, ten a round.
        for (int j = 0; j < 10; ++j)
        {
            const int done = round * 10 + j;
            before = m.get_frame_count();
            t0 = now_ms();
            frame->OnExtractProgress(static_cast<uint64_t>(done), rounds * 10);
            pump();
            progress.push_back(now_ms() - t0);
            progress_frames += m.get_frame_count() - before;
            if (j == 0 && round > 0) progress_rect = m.get_last_frame_rect();
        }

        // One new progress text alone, drawn the way the status label draws it.
        if (status_label)
        {
            CUIString text;
            text.format(L"%s %.1f%%", status->get_text().left(10).data(), 100.0 - round / 10.0);
            CUIRect box = status->get_pos();
            t0 = now_ms();
            CSkinRenderer::draw_text(text_dc, &m, box, text, 0xFFEAEAEA, status_label->get_font(),
                                     status_label->get_text_style());
            texts.push_back(now_ms() - t0);
        }
    }
    const uint64_t texts_drawn = m.text_cache().inserted() - texts_before - texts.size();
    SelectObject(text_dc, text_old);
    DeleteObject(text_canvas);
    DeleteDC(text_dc);
    SelectObject(copy_dc, copy_old);
    DeleteObject(copy);
    DeleteDC(copy_dc);
    if (hover_frames == 0) return fail("hovering the button showed no frame");
    if (progress_frames == 0) return fail("the progress reports showed no frame");
    const int cached_texts = m.text_cache().size();
    const double cached_mib = static_cast<double>(m.text_cache().bytes()) / (1024.0 * 1024.0);
    DestroyWindow(hwnd);   // the window deletes its object
    pump();

    std::vector<double> firsts, bare_starts;
    if (!installer.empty())
    {
        firsts = times_to_event(installer, L"", 5);
        if (firsts.empty()) return fail("the installer showed no first frame within 30 s");
        wchar_t self[MAX_PATH];
        const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
        if (n > 0 && n < MAX_PATH) bare_starts = times_to_event(self, L"--signal-start", 5);
    }

    const double push = median(pushes);
    const double hover = median(hovers), held = median(helds), update = mean(progress), full = median(fulls);
    std::printf("skinbench: the installer's main window, %d x %d layered, through WM_PAINT\n", W, H);
    std::printf("push: %.2f ms (one bare UpdateLayeredWindow of the whole frame, median of %d)\n", push, rounds);
    std::vector<Figure> figures = {{"hover", hover},
                                   {"held moves", held},
                                   {"progress update", update},
                                   {"full repaint", full},
                                   {"skin build", median(builds)}};
    if (!firsts.empty()) figures.push_back({"first frame", median(firsts)});
    for (const Figure& f : figures) std::printf("%s: %.2f ms, %.2f x push\n", f.name, f.ms, f.ms / push);
    std::printf("  hover: median of %d moves on and off a %d x %d button; %u frames, the last %d x %d; a bare "
                "push of that rectangle alone: %.2f ms\n",
                2 * rounds, br.width(), br.height(), hover_frames, hover_rect.width(), hover_rect.height(),
                median(small_pushes));
    std::printf("  held moves: median of %d rounds of 20 moves inside the held button; %u frames in all\n", rounds,
                held_frames);
    std::printf("  progress update: mean of %d reports, 0.0 %% to 99.9 %%; %u frames, a bar step %d x %d; "
                "%llu texts drawn, %d kept in the text cache (%.2f MiB); a new progress text alone: %.2f ms\n",
                rounds * 10, progress_frames, progress_rect.width(), progress_rect.height(),
                static_cast<unsigned long long>(texts_drawn), cached_texts, cached_mib, median(texts));
    std::printf("  full repaint: median of %d; skin build: median of 20 (parse, build, attach)\n", rounds);
    if (!firsts.empty())
    {
        std::printf("  first frame: median of 5 starts of %ls, from the start of its process\n",
                    installer.substr(installer.find_last_of(L"\\/") + 1).c_str());
        std::printf("  the same main window in this process: made in %.2f ms, its first frame %.2f ms after the "
                    "start of making it\n",
                    created, shown_at - made_at);
        if (!bare_starts.empty())
            std::printf("  a program that only tells it started takes %.2f ms (median of 5); the first window of a "
                        "process takes %.2f ms to make\n",
                        median(bare_starts), t_first_window);
    }
    else
        std::printf("  first frame: not measured (no installer given)\n");

    auto verdict = [](bool met) { return met ? "met" : "not met"; };
    std::printf("goals, in this run:\n");
    std::printf("  hover <= 0.3 x full repaint: %s (%.2f x)\n", verdict(hover <= 0.3 * full), hover / full);
    std::printf("  held moves show no frame: %s (%u frames)\n", verdict(held_frames == 0), held_frames);
    std::printf("  progress update <= 0.5 x full repaint: %s (%.2f x)\n", verdict(update <= 0.5 * full),
                update / full);
    if (!firsts.empty())
        std::printf("  first frame <= 150 ms: %s (%.0f ms)\n", verdict(median(firsts) <= 150), median(firsts));
    return 0;
}
