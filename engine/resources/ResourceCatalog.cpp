// CResourceCatalog (see ResourceCatalog.h).
#include "resources/ResourceCatalog.h"

#include <cstdint>

#include "core/UIText.h"

#ifdef _WIN32
#include "resources/ResourceModule.h"
#endif

namespace Lomar {

namespace {

// Stores a copy of `path` under `id` unless the id is registered already (the first one wins).
void register_path(CUIStringMap& table, const wchar_t* id, const wchar_t* path)
{
    // Duplicate ids, later in one file or in a later loaded file, are ignored: the path registered
    // first keeps the id.
    if (table.find(id))
        return;
    CUIString* copy = new CUIString(path);
    // The map does not own the value when insertion fails, so the copy is freed here.
    if (!table.insert(id, copy))
        delete copy;
}

} // namespace

CResourceCatalog::CResourceCatalog() : m_texts(83), m_images(83), m_xmls(83) {}

// Each table owns its CUIString values, which are freed only here.
CResourceCatalog::~CResourceCatalog()
{
    delete_values<CUIString>(m_texts);
    delete_values<CUIString>(m_images);
    delete_values<CUIString>(m_xmls);
}

CResourceCatalog& CResourceCatalog::instance()
{
    static CResourceCatalog catalog;   // thread-safe first use
    return catalog;
}

bool CResourceCatalog::load(const wchar_t* source, const wchar_t* type)
{
    if (!source)
        return false;
    // Values below 0x10000 are MAKEINTRESOURCE ids, not string pointers, so they must not be read
    // as text.
    if (reinterpret_cast<uintptr_t>(source) < 0x10000)
    {
#ifdef _WIN32
        const void* data;
        uint32_t size;
        return CResourceModule::find(nullptr, source, type, &data, &size) &&
               load_from_memory(static_cast<const unsigned char*>(data), size);
#else
        (void)type;
        return false;   // there are no module resources off Windows
#endif
    }
    // Text starting with '<' is parsed as the catalog itself, and anything else is taken as a file
    // name.
    const bool loaded = source[0] == L'<' ? m_loader.load(source) : m_loader.load_from_file(source);
    if (!loaded)
        return false;
    // The tables are not cleared first, so a second catalog only adds ids that are not yet
    // registered.
    register_children(m_loader.root());
    return true;
}

bool CResourceCatalog::load_from_memory(const unsigned char* bytes, uint32_t count)
{
    if (!bytes || !m_loader.load_from_memory(bytes, count))
        return false;
    register_children(m_loader.root());
    return true;
}

// Recurses into every element that has children and registers only childless elements named Image
// or Xml, in any case, that carry both id and path. An element with children is never registered
// itself, even if it has those attributes. When an attribute repeats, its last value wins.
void CResourceCatalog::register_children(CXmlNode parent)
{
    for (CXmlNode node = parent.first_child(); node.is_valid(); node = node.next_sibling())
    {
        if (node.has_children())
        {
            register_children(node);
            continue;
        }
        const wchar_t* name = node.name();
        bool image = equals_no_case(name, L"Image");
        if ((!image && !equals_no_case(name, L"Xml")) || !node.has_attributes())
            continue;
        const wchar_t* id = nullptr;
        const wchar_t* path = nullptr;
        for (int i = 0; i < node.attribute_count(); ++i)
        {
            if (equals_no_case(node.attribute_name(i), L"id"))
                id = node.attribute_value(i);
            else if (equals_no_case(node.attribute_name(i), L"path"))
                path = node.attribute_value(i);
        }
        if (id && path)
            register_path(image ? m_images : m_xmls, id, path);
    }
}

CUIString CResourceCatalog::text(const wchar_t* id, int type)
{
    if (!id)
        return CUIString();
    if (const CUIString* known = static_cast<CUIString*>(m_texts.find(id)))
        return *known;
    if (m_query)
    {
        // The answer is cached in m_texts, so the query is asked at most once per id. A null
        // answer is not cached and is asked again on the next call.
        if (const wchar_t* answer = m_query->query(id, type))
        {
            CUIString* copy = new CUIString(answer);
            if (!m_texts.insert(id, copy))
                delete copy;
            return CUIString(answer);
        }
    }
    // An id that is neither cached nor answered is returned as its own text.
    return CUIString(id);
}

// Entries are never replaced once registered, so the returned pointer stays valid until the
// catalog is destroyed.
const wchar_t* CResourceCatalog::image_path(const wchar_t* id)
{
    const CUIString* path = id ? static_cast<CUIString*>(m_images.find(id)) : nullptr;
    return path ? path->data() : nullptr;
}

const wchar_t* CResourceCatalog::xml_path(const wchar_t* id)
{
    const CUIString* path = id ? static_cast<CUIString*>(m_xmls.find(id)) : nullptr;
    return path ? path->data() : nullptr;
}

} // namespace Lomar
