// CWindowResourceCache (see WindowResourceCache.h).
#include "resources/WindowResourceCache.h"

#include "resources/ImageLoader.h"
#include "resources/ResourceBytes.h"
#include "resources/ResourceSource.h"

#include <cwchar>
#include <cwctype>

namespace Lomar {

namespace {

// Defaults in 0xAARRGGBB, in the order of the ColorSlot enum that indexes them.
const uint32_t kDefaultColors[] = {
    0xFFA7A6AA,   // disabled text
    0xFF000000,   // text
    0xFF0000FF,   // link text
    0xFFD3215F,   // link text when hovered
    0xFFBAE4FF,   // selected background
};

LOGFONTW stock_logfont()
{
    LOGFONTW lf = {};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    return lf;
}

// Face names longer than the LOGFONTW field holds (31 characters) are cut.
void copy_face(LOGFONTW& lf, const wchar_t* face)
{
    // A null or empty face keeps the stock face already in `lf`.
    if (!face || !*face)
        return;
    size_t n = 0;
    for (; face[n] && n < LF_FACESIZE - 1; ++n)
        lf.lfFaceName[n] = face[n];
    lf.lfFaceName[n] = 0;
}

void delete_fonts(CUIStringMap& table)
{
    // Each record owns its HFONT, which is deleted with it. Returning true keeps the walk going
    // over every entry.
    table.for_each([](const wchar_t*, void* data) {
        auto* record = static_cast<FontRecord*>(data);
        if (record->font)
            DeleteObject(record->font);
        delete record;
        return true;
    });
    table.remove_all();
}

void delete_images(CUIStringMap& table)
{
    table.for_each([](const wchar_t*, void* data) {
        destroy_image(static_cast<ImageRecord*>(data));
        return true;
    });
    table.remove_all();
}

// Calls fn on every font record of the table until it returns true.
template <typename Fn> void for_each_font(const CUIStringMap& table, Fn fn)
{
    // The walk stops as soon as fn returns true, because the callback inverts fn's result.
    table.for_each([&fn](const wchar_t*, void* data) { return !fn(static_cast<FontRecord*>(data)); });
}

} // namespace

// A single instance shared by every cache in the process, kept until the process ends. Cache
// destructors never free it.
struct CWindowResourceCache::SharedState
{
    CUIStringMap images{83};
    CUIStringMap fonts{83};
    FontRecord default_font;      // from the stock GUI font
    uint32_t colors[kColorCount];
    bool initialised = false;
};

CWindowResourceCache::SharedState& CWindowResourceCache::shared_state()
{
    static SharedState state;   // lives as long as the process
    return state;
}

// Only the first cache fills the shared colours and default font. Every cache then copies the
// shared colours as they are at its construction.
CWindowResourceCache::CWindowResourceCache() : m_images(83), m_fonts(83)
{
    SharedState& s = shared_state();
    if (!s.initialised)
    {
        for (int i = 0; i < kColorCount; ++i)
            s.colors[i] = kDefaultColors[i];
        LOGFONTW lf = stock_logfont();
        lf.lfCharSet = DEFAULT_CHARSET;
        s.default_font.font = CreateFontIndirectW(&lf);
        s.default_font.face_name = lf.lfFaceName;
        s.default_font.size = -lf.lfHeight;
        s.default_font.bold = lf.lfWeight >= FW_BOLD;
        s.default_font.underline = lf.lfUnderline != 0;
        s.default_font.italic = lf.lfItalic != 0;
        s.initialised = true;
    }
    for (int i = 0; i < kColorCount; ++i)
        m_colors[i] = s.colors[i];
}

// Frees this window's tables, its own default font and its memory fonts. Shared tables and the
// shared default font are left alone.
CWindowResourceCache::~CWindowResourceCache()
{
    remove_window_resources();
    if (m_default_font.font)
        DeleteObject(m_default_font.font);
    for (int i = 0; i < m_font_files.size(); ++i)
        RemoveFontMemResourceEx(static_cast<HANDLE>(m_font_files[i]));
    m_font_files.empty();
}

void CWindowResourceCache::remove_window_resources()
{
    remove_all_images(false);
    remove_all_fonts(false);
}

CUIStringMap& CWindowResourceCache::image_table(bool shared)
{
    // With m_all_shared set, even window-scope adds and removals through these helpers go to the
    // shared tables.
    return (shared || m_all_shared) ? shared_state().images : m_images;
}

CUIStringMap& CWindowResourceCache::font_table(bool shared)
{
    return (shared || m_all_shared) ? shared_state().fonts : m_fonts;
}

// ---- images ----

ImageRecord* CWindowResourceCache::add_image(const wchar_t* name, const wchar_t* type, uint32_t mask, bool,
                                             bool shared, HINSTANCE module)
{
    // With a type, the name must be a decimal resource id from 1 to 65535: "101" with type "PNG"
    // loads resource 101. Parsing stops at the first non-digit, so "12a" gives 12. Such images
    // load at the default scale, whereas named skin files load at this window's m_scale.
    if (!name || !*name)
        return nullptr;
    ImageRecord* image;
    if (type && *type)
    {
        if (!iswdigit(name[0]))
            return nullptr;
        long id = std::wcstol(name, nullptr, 10);
        if (id <= 0 || id > 0xFFFF)
            return nullptr;
        image = load_image(MAKEINTRESOURCEW(id), type, mask, module);
    }
    else
        image = load_image(name, nullptr, mask, module, m_scale);
    if (!image)
        return nullptr;
    image->resource_type = type;
    image->mask = mask;
    image->colour_adjust = false;   // colour adjustment is not part of this engine
    CUIStringMap& table = image_table(shared);
    // Replacing a name destroys the old record, so pointers returned earlier for that name must
    // not be kept.
    if (ImageRecord* old = static_cast<ImageRecord*>(table.find(name)))
    {
        destroy_image(old);
        table.remove(name);
    }
    // When insertion fails, the new image is destroyed and nothing is stored.
    if (!table.insert(name, image))
    {
        destroy_image(image);
        return nullptr;
    }
    return image;
}

ImageRecord* CWindowResourceCache::get_image(const wchar_t* name)
{
    if (!name)
        return nullptr;
    // The window table is searched first, so a window image hides a shared one of the same name.
    if (ImageRecord* image = static_cast<ImageRecord*>(m_images.find(name)))
        return image;
    return static_cast<ImageRecord*>(shared_state().images.find(name));
}

ImageRecord* CWindowResourceCache::get_image_ex(const wchar_t* name, const wchar_t* type, uint32_t mask,
                                                bool colour_adjust, HINSTANCE module)
{
    if (ImageRecord* image = get_image(name))
        return image;
    return add_image(name, type, mask, colour_adjust, false, module);
}

void CWindowResourceCache::remove_all_images(bool shared)
{
    delete_images(shared ? shared_state().images : m_images);
}

// ---- fonts ----

void CWindowResourceCache::measure(FontRecord* record)
{
    // Metrics are measured once: a nonzero tmHeight marks them as done. Without a paint DC the
    // record stays unmeasured and is retried on the next lookup.
    if (!m_paint_dc || !record || !record->font || record->metrics.tmHeight != 0)
        return;
    HGDIOBJ old = SelectObject(m_paint_dc, record->font);
    GetTextMetricsW(m_paint_dc, &record->metrics);
    SelectObject(m_paint_dc, old);
}

LOGFONTW CWindowResourceCache::font_logfont(const wchar_t* face, int size, bool bold, bool underline,
                                            bool italic) const
{
    LOGFONTW lf = stock_logfont();
    copy_face(lf, face);
    lf.lfCharSet = DEFAULT_CHARSET;
    // The DPI-scaled size is negated, so Windows matches the character height rather than the cell
    // height.
    lf.lfHeight = -scale(size);
    if (bold)
        lf.lfWeight = kBoldWeight;
    if (underline)
        lf.lfUnderline = TRUE;
    if (italic)
        lf.lfItalic = TRUE;
    return lf;
}

HFONT CWindowResourceCache::add_font(int id, const wchar_t* face, int size, bool bold, bool underline,
                                     bool italic, bool shared)
{
    LOGFONTW lf = font_logfont(face, size, bold, underline, italic);
    HFONT font = CreateFontIndirectW(&lf);
    if (!font)
        return nullptr;
    // The record keeps the unscaled size, so rebuild can rescale it for a new DPI. face_name is
    // the face actually used, which is the stock face when none was given, cut to 31 characters.
    FontRecord* record = new FontRecord;
    record->font = font;
    record->face_name = lf.lfFaceName;
    record->size = size;
    record->bold = bold;
    record->underline = underline;
    record->italic = italic;
    measure(record);

    CUIString key;
    key.small_format(L"%d", id);
    CUIStringMap& table = font_table(shared);
    // Replacing an id deletes the old HFONT, so handles returned earlier for that id become
    // invalid.
    if (FontRecord* old = static_cast<FontRecord*>(table.find(key)))
    {
        DeleteObject(old->font);
        delete old;
        table.remove(key);
    }
    if (!table.insert(key, record))
    {
        DeleteObject(font);
        delete record;
        return nullptr;
    }
    return font;
}

FontRecord* CWindowResourceCache::get_font_info(int id)
{
    // A negative or unknown id falls back to the default font. Window fonts are searched before
    // shared ones.
    if (id < 0)
        return default_font_info();
    CUIString key;
    key.small_format(L"%d", id);
    FontRecord* record = static_cast<FontRecord*>(m_fonts.find(key));
    if (!record)
        record = static_cast<FontRecord*>(shared_state().fonts.find(key));
    if (!record)
        return default_font_info();
    measure(record);
    return record;
}

HFONT CWindowResourceCache::get_font(int id)
{
    FontRecord* record = get_font_info(id);
    return record ? record->font : nullptr;
}

HFONT CWindowResourceCache::find_font(const wchar_t* face, int size, bool bold, bool underline, bool italic)
{
    HFONT found = nullptr;
    // Compares the unscaled size and the stored face name. A font added without a face is stored
    // under the stock face, so a null face here does not match it.
    auto match = [&](FontRecord* r) {
        if (r->face_name == (face ? face : L"") && r->size == size && r->bold == bold &&
            r->underline == underline && r->italic == italic)
            found = r->font;
        return found != nullptr;
    };
    for_each_font(m_fonts, match);
    if (!found)
        for_each_font(shared_state().fonts, match);
    return found;
}

FontRecord* CWindowResourceCache::get_font_info(HFONT font)
{
    FontRecord* found = nullptr;
    // A linear search over both tables. An HFONT that is not found gives the default font info.
    auto match = [&](FontRecord* r) {
        if (r->font == font)
            found = r;
        return found != nullptr;
    };
    for_each_font(m_fonts, match);
    if (!found)
        for_each_font(shared_state().fonts, match);
    if (!found)
        return default_font_info();
    measure(found);
    return found;
}

FontRecord* CWindowResourceCache::default_font_info()
{
    // The window default is used only once set_default_font has given it a face in window scope.
    FontRecord* record = m_default_font.face_name.is_empty() ? &shared_state().default_font : &m_default_font;
    measure(record);
    return record;
}

bool CWindowResourceCache::set_default_font(const wchar_t* face, int size, bool bold, bool underline,
                                            bool italic, bool shared)
{
    LOGFONTW lf = font_logfont(face, size, bold, underline, italic);
    HFONT font = CreateFontIndirectW(&lf);
    if (!font)
        return false;
    FontRecord& target = shared ? shared_state().default_font : m_default_font;
    if (target.font)
        DeleteObject(target.font);
    target.font = font;
    target.face_name = lf.lfFaceName;
    target.size = size;
    target.bold = bold;
    target.underline = underline;
    target.italic = italic;
    // The metrics are cleared so that measure does not skip the new font.
    target.metrics = TEXTMETRICW();
    measure(&target);
    return true;
}

bool CWindowResourceCache::import_font_file(const wchar_t* name)
{
    CResourceBytes bytes;
    if (!CResourceSource::read_named_file(name, &bytes))
        return false;
    DWORD fonts = 0;
    // The fonts stay available to the process until this cache is destroyed, where each handle is
    // removed.
    HANDLE handle = AddFontMemResourceEx(bytes.data(), bytes.size(), nullptr, &fonts);
    if (!handle)
        return false;
    if (!m_font_files.add(handle))
    {
        RemoveFontMemResourceEx(handle);
        return false;
    }
    return true;
}

void CWindowResourceCache::remove_all_fonts(bool shared)
{
    delete_fonts(shared ? shared_state().fonts : m_fonts);
}

// Recreates the HFONT from the record's unscaled size at this window's current scale, with
// ClearType quality.
void CWindowResourceCache::rebuild(FontRecord* record)
{
    if (!record->font)
        return;
    LOGFONTW lf = stock_logfont();
    copy_face(lf, record->face_name);
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lf.lfHeight = -scale(record->size);
    if (record->bold)
        lf.lfWeight = kBoldWeight;
    lf.lfUnderline = record->underline ? TRUE : FALSE;
    lf.lfItalic = record->italic ? TRUE : FALSE;
    HFONT font = CreateFontIndirectW(&lf);
    // When creation fails, the record is left unchanged.
    if (!font)
        return;   // the old font stays usable
    DeleteObject(record->font);
    record->font = font;
    record->metrics = TEXTMETRICW();
    measure(record);
}

void CWindowResourceCache::rebuild_for_dpi()
{
    auto rebuild_one = [this](FontRecord* r) {
        rebuild(r);
        return false;
    };
    for_each_font(m_fonts, rebuild_one);
    rebuild(&m_default_font);
    // Shared records are rebuilt at this window's scale, so among windows at different scales the
    // one that calls this last sets them.
    for_each_font(shared_state().fonts, rebuild_one);
    rebuild(&shared_state().default_font);
    // Only this window's images are dropped, since they were loaded at the old scale. Shared
    // images stay.
    remove_all_images(false);
}

// ---- colours ----

void CWindowResourceCache::set_color(ColorSlot slot, uint32_t color, bool shared)
{
    // Window scope changes only this window's copy.
    if (!shared)
    {
        m_colors[slot] = color;
        return;
    }
    SharedState& s = shared_state();
    uint32_t old = s.colors[slot];
    s.colors[slot] = color;
    // The window follows the shared change only if it still had the old shared value. For example,
    // a window that kept the black default text colour takes the new shared colour, while one set
    // to red stays red.
    if (m_colors[slot] == old)
        m_colors[slot] = color;
}

} // namespace Lomar
