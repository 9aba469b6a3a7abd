// CXmlNode: walking the element records and mapping attributes lazily.
#include "markup/XmlDocument.h"

#include "core/UIText.h"

namespace Lomar {

// The parser wrote a NUL after the name in place, so the returned pointer into the document's text
// reads as the bare name.
const wchar_t* CXmlNode::name() const
{
    return m_document ? m_document->m_text + m_document->m_elements[m_element].name : nullptr;
}

// For a self-closing element the value offset is the slot of its '/', which the parser set to NUL,
// so the result is empty. For an open element it is the text after '>', ended before its first
// child or its closing tag.
const wchar_t* CXmlNode::value() const
{
    return m_document ? m_document->m_text + m_document->m_elements[m_element].value : nullptr;
}

CXmlNode CXmlNode::first_child() const
{
    // Record index 0 is the placeholder, so a zero link means no child.
    if (!m_document || !m_document->m_elements[m_element].first_child)
        return CXmlNode();
    return CXmlNode(m_document, m_document->m_elements[m_element].first_child);
}

CXmlNode CXmlNode::next_sibling() const
{
    if (!m_document || !m_document->m_elements[m_element].next_sibling)
        return CXmlNode();
    return CXmlNode(m_document, m_document->m_elements[m_element].next_sibling);
}

bool CXmlNode::has_children() const
{
    return m_document && m_document->m_elements[m_element].first_child != 0;
}

// Walks from the element name to its value: name NUL, then (name, space, quote, value NUL)
// pairs separated by whitespace. Every step stays before the element's value offset.
void CXmlNode::map_attributes() const
{
    // A count of 0 also means "not mapped yet", so an element without attributes is rescanned on
    // every call.
    if (!m_document || m_attribute_count)
        return;
    const wchar_t* text = m_document->m_text;
    const CXmlDocument::Element& e = m_document->m_elements[m_element];
    // Attributes lie between the name and the value offset. For example, in `<A v="1">x` the limit
    // is the 'x', and nothing at or past it is read.
    const wchar_t* limit = text + e.value;
    const wchar_t* p = text + e.name;
    while (p < limit && *p)
        ++p;
    // Steps over the NUL that ends the element name.
    ++p;
    while (p < limit)
    {
        while (p < limit && is_markup_space(*p))
            ++p;
        if (p >= limit || !*p)
            break;
        const wchar_t* name = p;
        while (p < limit && *p)
            ++p;
        // The parser turned the attribute's '=' into a space, so the whitespace skip below passes
        // over it.
        ++p;
        while (p < limit && is_markup_space(*p))
            ++p;
        if (p >= limit || *p != L'"')
            break;
        // The opening quote stays in the text; the value starts after it.
        ++p;
        m_attributes[m_attribute_count].name = static_cast<int>(name - text);
        m_attributes[m_attribute_count].value = static_cast<int>(p - text);
        // Only the first 64 attributes are recorded, so a later name cannot be found by lookup.
        if (++m_attribute_count == kMaxAttributes)
            break;
        while (p < limit && *p)
            ++p;
        // Steps over the value's NUL. Spaces left by translated entities and the blanked closing
        // quote are then skipped as whitespace.
        ++p;
    }
}

bool CXmlNode::has_attributes() const
{
    map_attributes();
    return m_attribute_count > 0;
}

int CXmlNode::attribute_count() const
{
    map_attributes();
    return m_attribute_count;
}

const wchar_t* CXmlNode::attribute_name(int index) const
{
    if (!m_document)
        return nullptr;
    map_attributes();
    // An index out of range gives an empty string, while an invalid node gives null.
    if (index < 0 || index >= m_attribute_count)
        return L"";
    return m_document->m_text + m_attributes[index].name;
}

const wchar_t* CXmlNode::attribute_value(int index) const
{
    if (!m_document)
        return nullptr;
    map_attributes();
    if (index < 0 || index >= m_attribute_count)
        return L"";
    return m_document->m_text + m_attributes[index].value;
}

bool CXmlNode::attribute_value(const wchar_t* name, wchar_t* buffer, int capacity) const
{
    if (!m_document || !name)
        return false;
    map_attributes();
    for (int i = 0; i < m_attribute_count; ++i)
    {
        // When names repeat, the first match in document order wins.
        if (!equals_no_case(m_document->m_text + m_attributes[i].name, name))
            continue;
        // With no buffer or no capacity, this still reports whether the attribute exists.
        if (buffer && capacity > 0)
        {
            const wchar_t* value = m_document->m_text + m_attributes[i].value;
            int n = 0;
            // For example, capacity 4 and "700,420" copy "700" and then a terminator.
            for (; n < capacity - 1 && value[n]; ++n)
                buffer[n] = value[n];
            buffer[n] = 0;
        }
        return true;
    }
    return false;
}

int CXmlNode::offset() const { return m_document ? m_document->m_elements[m_element].name : -1; }

int CXmlNode::attribute_offset(int index) const
{
    if (!m_document)
        return -1;
    map_attributes();
    return index >= 0 && index < m_attribute_count ? m_attributes[index].name : -1;
}

} // namespace Lomar
