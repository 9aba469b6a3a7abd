// IRenderHost: what the drawing operations ask of the window they draw for. The paint manager
// answers from its tables, so the renderer stands below it and needs no window of its own.
#pragma once

#include <windows.h>

#include <cstdint>

namespace Lomar {

struct ImageDrawSpec;
class CTextCache;

// What the renderer needs of a cached image.
struct ImageView
{
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
    bool has_alpha = false;
};

class IRenderHost
{
public:
    // The parsed image string for draw + modify, cached by the host; null for an empty key.
    virtual const ImageDrawSpec* get_draw_spec(const wchar_t* draw, const wchar_t* modify) = 0;
    // The bitmap drawn for an image name (loaded on first use); false when it is missing.
    virtual bool lookup_image(const wchar_t* name, const wchar_t* type, uint32_t mask, HINSTANCE module,
                              ImageView& out) = 0;
    // The font of a skin font id; the stock GUI font for an unknown id.
    virtual HFONT get_font(int id) = 0;
    // Texts go through GDI+ when the window is layered or asks for it ("gdiplustext").
    virtual bool is_layered() const = 0;
    virtual bool is_use_gdiplus_text() const = 0;
    virtual int get_text_rendering_hint() const = 0;
    // The window's GDI+ texts already rasterised.
    virtual CTextCache& text_cache() = 0;
};

} // namespace Lomar
