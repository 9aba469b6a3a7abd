#include "SkinFile.h"

#include <algorithm>

#include "resources/ResourceBytes.h"
#include "resources/ResourceSource.h"
#include "zip/Utf8.h"

namespace Lomar {

bool SkinFile::load()
{
    const bool loaded = m_document.load_from_file(m_name.c_str());
    read_lines();
    if (loaded)
        return true;
    m_error = m_document.error_message();
    m_error_line = line_of(m_document.error_offset());
    // The text where parsing stopped, up to the end of its line.
    std::wstring where = m_document.error_location();
    where = where.substr(0, where.find_first_of(L"\r\n"));
    if (m_error_line > 0 && !where.empty())
        m_error += L" at \"" + where + L"\"";
    return false;
}

// The bytes once more, converted as the parser converts them (byte-order mark dropped, UTF-8 to
// UTF-16 by the engine's converter), so that positions in the parser's text fall on the same
// characters here.
void SkinFile::read_lines()
{
    m_line_starts.clear();
    CResourceBytes bytes;
    if (CResourceSource::read_source_file(m_name.c_str(), CXmlDocument::kMaxFileSize, &bytes) != RESOURCE_OK)
        return;
    const char* text = reinterpret_cast<const char*>(bytes.data());
    size_t count = bytes.size();
    if (count > 2 && bytes.data()[0] == 0xEF && bytes.data()[1] == 0xBB && bytes.data()[2] == 0xBF)
    {
        text += 3;
        count -= 3;
    }
    std::vector<wchar_t> units(utf8_to_utf16(text, count, nullptr, 0));
    units.resize(utf8_to_utf16(text, count, units.data(), units.size()));
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i] == L'\n')
            m_line_starts.push_back(static_cast<int>(i + 1));
}

int SkinFile::line_of(int offset) const
{
    if (offset < 0)
        return 0;
    return 1 + static_cast<int>(std::upper_bound(m_line_starts.begin(), m_line_starts.end(), offset) -
                                m_line_starts.begin());
}

} // namespace Lomar
