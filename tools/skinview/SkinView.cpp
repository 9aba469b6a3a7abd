// skinview: builds a skin in a window, lets the window paint itself as it does on the desktop
// (WM_PAINT) and writes the frame it painted as PNG.
//   skinview SKIN [--file ENTRY] [--dpi N] [--select TABNAME=INDEX]... [--scroll NAME=[X,]Y]... --out FILE.png
// SKIN is a skin file (its folder becomes the skin folder) or a skin archive (.zip), from
// which ENTRY (default VXMainFrame.xml) is built. --scroll shows the container NAME scrolled to
// X,Y pixels (or Y alone; a position past the end shows the end). --dpi draws the window at that
// display scale (144 is 150 %), as a monitor of that DPI shows it; without it, at the system DPI.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "PngWriter.h"
#include "builder/SkinBuilder.h"
#include "controls/ContainerUI.h"
#include "controls/TabLayoutUI.h"
#include "resources/ResourceSource.h"
#include "window/WindowImplBase.h"

using namespace Lomar;

namespace {

class PreviewWindow : public WindowImplBase
{
public:
    explicit PreviewWindow(std::wstring skin) : m_skin(std::move(skin)) {}
    const wchar_t* get_window_class_name() const override { return L"VxSkinPreview"; }
    const wchar_t* get_skin_file() override { return m_skin.c_str(); }

private:
    std::wstring m_skin;
};

bool ends_with_no_case(const std::wstring& s, const wchar_t* tail)
{
    const size_t n = std::wcslen(tail);
    return s.size() >= n && _wcsicmp(s.c_str() + s.size() - n, tail) == 0;
}

bool read_file(const std::wstring& path, std::vector<unsigned char>& out)
{
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return false;
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) out.insert(out.end(), buffer, buffer + n);
    fclose(f);
    return true;
}

int usage()
{
    std::fwprintf(stderr, L"usage: skinview SKIN [--file ENTRY] [--dpi N] [--select TABNAME=INDEX]... [--scroll NAME=[X,]Y]... "
                          L"--out FILE.png\n");
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::wstring skin, out, entry = L"VXMainFrame.xml";
    int dpi = 0;
    std::vector<std::pair<std::wstring, int>> selects;
    std::vector<std::pair<std::wstring, CUISize>> scrolls;
    for (int i = 1; i < argc; ++i)
    {
        std::wstring a = argv[i];
        if (a == L"--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == L"--file" && i + 1 < argc)
            entry = argv[++i];
        else if (a == L"--dpi" && i + 1 < argc)
        {
            dpi = static_cast<int>(std::wcstol(argv[++i], nullptr, 10));
            if (dpi < 24 || dpi > 768) return usage();
        }
        else if (a == L"--select" && i + 1 < argc)
        {
            std::wstring s = argv[++i];
            size_t eq = s.find(L'=');
            if (eq == std::wstring::npos) return usage();
            selects.emplace_back(s.substr(0, eq), static_cast<int>(std::wcstol(s.c_str() + eq + 1, nullptr, 10)));
        }
        else if (a == L"--scroll" && i + 1 < argc)
        {
            std::wstring s = argv[++i];
            size_t eq = s.find(L'=');
            if (eq == std::wstring::npos) return usage();
            wchar_t* end = nullptr;
            const long first = std::wcstol(s.c_str() + eq + 1, &end, 10);
            CUISize pos(0, static_cast<int>(first));
            if (*end == L',') pos = CUISize(static_cast<int>(first), static_cast<int>(std::wcstol(end + 1, nullptr, 10)));
            scrolls.emplace_back(s.substr(0, eq), pos);
        }
        else if (skin.empty() && a.size() > 0 && a[0] != L'-')
            skin = a;
        else
            return usage();
    }
    if (skin.empty() || out.empty()) return usage();

    std::vector<unsigned char> archive;   // must outlive the selection
    std::wstring file;
    if (ends_with_no_case(skin, L".zip"))
    {
        if (!read_file(skin, archive) || archive.empty())
        {
            std::fwprintf(stderr, L"skinview: cannot read %ls\n", skin.c_str());
            return 1;
        }
        CResourceSource::set_resource_zip(archive.data(), static_cast<uint32_t>(archive.size()), nullptr);
        file = entry;
    }
    else
    {
        size_t slash = skin.find_last_of(L"\\/");
        if (slash != std::wstring::npos) CResourceSource::set_resource_path(skin.substr(0, slash + 1).c_str());
        file = slash == std::wstring::npos ? skin : skin.substr(slash + 1);
    }

    // Refuse a skin that does not build before the window would show its error box.
    {
        CSkinBuilder probe;
        CControlUI* root = probe.create(file.c_str());
        if (!root)
        {
            std::fwprintf(stderr, L"skinview: cannot build %ls\n", file.c_str());
            return 1;
        }
        delete root;
    }

    PreviewWindow window(file);
    if (!window.create(nullptr, L"skinview", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, 0, 0, 400, 300)) return 1;
    CPaintManagerUI& m = window.manager();
    if (dpi > 0) m.set_scale_dpi(dpi);
    for (const auto& s : selects)
    {
        CControlUI* c = m.find_control_by_name(s.first.c_str());
        auto* tab = c ? static_cast<CTabLayoutUI*>(c->query_interface(L"TabLayout")) : nullptr;
        if (!tab || !tab->select_item(s.second))
        {
            std::fwprintf(stderr, L"skinview: no page %d in tab layout %ls\n", s.second, s.first.c_str());
            DestroyWindow(window.get_hwnd());
            return 1;
        }
    }

    // The frame comes from the window's own paint cycle: shown, then painted by WM_PAINT until
    // nothing is left to paint, exactly as on the desktop.
    ShowWindow(window.get_hwnd(), SW_SHOWNOACTIVATE);
    auto paint_until_done = [&window] {
        for (int round = 0; round < 8 && GetUpdateRect(window.get_hwnd(), nullptr, FALSE); ++round)
            UpdateWindow(window.get_hwnd());
    };
    paint_until_done();
    // A container knows how far it can scroll once it is laid out: scroll, then paint again.
    for (const auto& s : scrolls)
    {
        CControlUI* c = m.find_control_by_name(s.first.c_str());
        auto* container = c ? static_cast<CContainerUI*>(c->query_interface(L"Container")) : nullptr;
        if (!container)
        {
            std::fwprintf(stderr, L"skinview: no container %ls to scroll\n", s.first.c_str());
            DestroyWindow(window.get_hwnd());
            return 1;
        }
        container->set_scroll_pos(s.second, false);   // held to the range
    }
    paint_until_done();
    const CUISize size = m.get_frame_size();
    const uint32_t* bits = m.get_frame_bits();
    if (!bits || m.get_frame_count() == 0)
    {
        std::fwprintf(stderr, L"skinview: the window painted no frame\n");
        DestroyWindow(window.get_hwnd());
        return 1;
    }
    const int w = size.cx, h = size.cy;
    const bool layered = m.is_layered();

    // Premultiplied bottom-up BGRA to straight top-down RGBA; a window that is not layered is
    // opaque whatever GDI left in the alpha byte.
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint32_t px = bits[static_cast<size_t>(h - 1 - y) * w + x];
            const unsigned a = layered ? px >> 24 : 255;
            unsigned r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
            if (a != 0 && a != 255)
            {
                r = r * 255 / a > 255 ? 255 : r * 255 / a;
                g = g * 255 / a > 255 ? 255 : g * 255 / a;
                b = b * 255 / a > 255 ? 255 : b * 255 / a;
            }
            unsigned char* o = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            o[0] = static_cast<unsigned char>(r);
            o[1] = static_cast<unsigned char>(g);
            o[2] = static_cast<unsigned char>(b);
            o[3] = static_cast<unsigned char>(a);
        }
    DestroyWindow(window.get_hwnd());

    std::vector<unsigned char> png = encode_png(rgba.data(), w, h);
    FILE* f = _wfopen(out.c_str(), L"wb");
    if (png.empty() || !f)
    {
        if (f) fclose(f);
        std::fwprintf(stderr, L"skinview: cannot write %ls\n", out.c_str());
        return 1;
    }
    fwrite(png.data(), 1, png.size(), f);
    fclose(f);
    std::wprintf(L"wrote %ls (%dx%d)\n", out.c_str(), w, h);
    return 0;
}
