// CTextCache: GDI+ texts of a window kept as premultiplied bitmaps, so that a repaint
// composites the pixels instead of laying the text out and rasterising it again.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/UIString.h"
#include "core/UIStringMap.h"

namespace Lomar {

class CTextCache
{
public:
    enum { kMaxEntries = 256 };   // the whole cache is dropped when it would grow beyond this

    struct Entry
    {
        HBITMAP bitmap = nullptr;   // top-down 32-bit premultiplied, width x height
        int width = 0;
        int height = 0;
    };

    CTextCache() = default;
    ~CTextCache();
    CTextCache(const CTextCache&) = delete;
    CTextCache& operator=(const CTextCache&) = delete;

    // Same text, font, colour, flags, box size and rendering hint: the same pixels.
    static CUIString key_of(HFONT font, uint32_t color, unsigned format, int width, int height, int hint,
                            const wchar_t* text);

    const Entry* find(const wchar_t* key) const;
    // Takes the bitmap over; returns the stored entry.
    const Entry* insert(const wchar_t* key, HBITMAP bitmap, int width, int height);
    void clear();
    int size() const { return m_entries.get_size(); }

private:
    mutable CUIStringMap m_entries;   // key -> owned Entry (lookups reorder the chains)
};

} // namespace Lomar
