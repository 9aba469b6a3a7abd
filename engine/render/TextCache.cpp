/*
 * Implements the text cache as a string map from key to a heap Entry, together with a doubly
 * linked list running from m_oldest to m_newest. find moves a hit to the newest end. insert
 * replaces any entry with the same key, drops the oldest entries until both the count and the byte
 * budget leave room, and then links the new entry as newest. drop alone unlinks an entry, removes
 * it from the map, subtracts its bytes and frees its bitmap and memory, which keeps all three in
 * step.
 */
#include "render/TextCache.h"

namespace Lomar {

namespace {

size_t bytes_of(int width, int height)
{
    // Four bytes a pixel, with negative sizes counted as zero: 100 x 20 gives 8000.
    return static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(height > 0 ? height : 0) * 4;
}

} // namespace

CTextCache::CTextCache(int max_entries, size_t max_bytes)
    : m_max_entries(max_entries > 0 ? max_entries : 1), m_max_bytes(max_bytes)
{
}

CTextCache::~CTextCache() { clear(); }

CUIString CTextCache::key_of(HFONT font, uint32_t color, unsigned format, int width, int height, int hint,
                             const wchar_t* text)
{
    CUIString key;
    // The text goes last, after a '|', so the fixed fields before it cannot run into it.
    key.format(L"%p|%08x|%x|%d|%d|%d|", static_cast<void*>(font), color, format, width, height, hint);
    key += text;
    return key;
}

// Neighbours are relinked to each other, or at an end the m_newest or m_oldest pointer is moved;
// the entry's own links are cleared.
void CTextCache::unlink(Entry* e)
{
    (e->newer ? e->newer->older : m_newest) = e->older;
    (e->older ? e->older->newer : m_oldest) = e->newer;
    e->newer = e->older = nullptr;
}

void CTextCache::link_newest(Entry* e)
{
    e->older = m_newest;
    e->newer = nullptr;
    (m_newest ? m_newest->newer : m_oldest) = e;
    m_newest = e;
}

void CTextCache::drop(Entry* e)
{
    unlink(e);
    m_entries.remove(e->key);
    m_bytes -= bytes_of(e->width, e->height);
    if (e->bitmap) DeleteObject(e->bitmap);
    delete e;
}

const CTextCache::Entry* CTextCache::find(const wchar_t* key)
{
    auto* e = static_cast<Entry*>(m_entries.find(key));
    if (e && e != m_newest)
    {
        unlink(e);
        link_newest(e);
    }
    return e;
}

const CTextCache::Entry* CTextCache::insert(const wchar_t* key, HBITMAP bitmap, int width, int height)
{
    // An existing entry for the key is freed first, with its bitmap, so the map never holds two
    // entries for one key.
    if (auto* old = static_cast<Entry*>(m_entries.find(key))) drop(old);
    const size_t need = bytes_of(width, height);
    // A text larger than the whole budget is still kept, alone: it is being drawn now.
    while (m_oldest && (m_entries.get_size() >= m_max_entries || m_bytes + need > m_max_bytes)) drop(m_oldest);
    auto* e = new Entry;
    e->bitmap = bitmap;
    e->width = width;
    e->height = height;
    e->key = key;
    m_entries.insert(key, e);
    link_newest(e);
    m_bytes += need;
    // Replacements count too, and clear does not reset the count.
    ++m_inserted;
    return e;
}

void CTextCache::clear()
{
    while (m_oldest) drop(m_oldest);
    m_entries.remove_all();
    m_bytes = 0;
}

} // namespace Lomar
