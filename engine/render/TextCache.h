// CTextCache: GDI+ texts of a window kept as premultiplied bitmaps, so that a repaint
// composites the pixels instead of laying the text out and rasterising it again. The cache is
// bounded in entries and in pixel bytes; when full, the text used least recently goes first, so
// a label whose text keeps changing (a progress percentage) never pushes out the window's
// steady texts for long, nor grows without end.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "core/UIString.h"
#include "core/UIStringMap.h"

namespace Lomar {

class CTextCache
{
public:
    enum { kDefaultMaxEntries = 96 };
    static constexpr size_t kDefaultMaxBytes = size_t(4) << 20;

    struct Entry
    {
        HBITMAP bitmap = nullptr;   // top-down 32-bit premultiplied, width x height
        int width = 0;
        int height = 0;
        CUIString key;
        Entry* newer = nullptr;     // towards the most recently used
        Entry* older = nullptr;     // towards the least recently used
    };

    explicit CTextCache(int max_entries = kDefaultMaxEntries, size_t max_bytes = kDefaultMaxBytes);
    ~CTextCache();
    CTextCache(const CTextCache&) = delete;
    CTextCache& operator=(const CTextCache&) = delete;

    // Same text, font, colour, flags, box size and rendering hint: the same pixels.
    static CUIString key_of(HFONT font, uint32_t color, unsigned format, int width, int height, int hint,
                            const wchar_t* text);

    // The entry for the key, now the most recently used; null when absent.
    const Entry* find(const wchar_t* key);
    // Takes the bitmap over and returns the stored entry, after dropping the least recently used
    // entries that the new one leaves no room for.
    const Entry* insert(const wchar_t* key, HBITMAP bitmap, int width, int height);
    void clear();
    int size() const { return m_entries.get_size(); }
    size_t bytes() const { return m_bytes; }
    // Texts inserted since the cache was made: each one was rasterised once.
    uint64_t inserted() const { return m_inserted; }

private:
    void unlink(Entry* e);
    void link_newest(Entry* e);
    void drop(Entry* e);

    CUIStringMap m_entries;   // key -> owned Entry
    Entry* m_newest = nullptr;
    Entry* m_oldest = nullptr;
    int m_max_entries;
    size_t m_max_bytes;
    size_t m_bytes = 0;       // pixel bytes of all entries
    uint64_t m_inserted = 0;
};

} // namespace Lomar
