#include "render/TextCache.h"

namespace Lomar {

namespace {

void delete_entry(void* data)
{
    auto* e = static_cast<CTextCache::Entry*>(data);
    if (e->bitmap) DeleteObject(e->bitmap);
    delete e;
}

} // namespace

CTextCache::~CTextCache() { clear(); }

CUIString CTextCache::key_of(HFONT font, uint32_t color, unsigned format, int width, int height, int hint,
                             const wchar_t* text)
{
    CUIString key;
    key.format(L"%p|%08x|%x|%d|%d|%d|", static_cast<void*>(font), color, format, width, height, hint);
    key += text;
    return key;
}

const CTextCache::Entry* CTextCache::find(const wchar_t* key) const
{
    return static_cast<const Entry*>(m_entries.find(key));
}

const CTextCache::Entry* CTextCache::insert(const wchar_t* key, HBITMAP bitmap, int width, int height)
{
    if (m_entries.get_size() >= kMaxEntries) clear();
    auto* e = new Entry{bitmap, width, height};
    if (void* old = m_entries.set(key, e)) delete_entry(old);
    return e;
}

void CTextCache::clear()
{
    m_entries.for_each([](const wchar_t*, void* data) {
        delete_entry(data);
        return true;
    });
    m_entries.remove_all();
}

} // namespace Lomar
