// SkinFile: one skin file of the active resource source (the skin folder or the skin archive),
// parsed by the engine's own parser, with the lines of its text so that the positions the
// parser reports become line numbers.
#pragma once

#include <string>
#include <vector>

#include "markup/XmlDocument.h"

namespace Lomar {

class SkinFile
{
public:
    explicit SkinFile(std::wstring name) : m_name(std::move(name)) {}
    SkinFile(const SkinFile&) = delete;
    SkinFile& operator=(const SkinFile&) = delete;

    // Loads and parses the file as the engine does. False when it cannot be read or parsed:
    // error() says why and error_line() where (0 when the file was not read).
    bool load();

    const std::wstring& name() const { return m_name; }
    CXmlDocument& document() { return m_document; }
    // The line (from 1) of a position in the text; 0 for a position of -1.
    int line_of(int offset) const;
    int line_of(const CXmlNode& node) const { return line_of(node.offset()); }
    const std::wstring& error() const { return m_error; }
    int error_line() const { return m_error_line; }

private:
    void read_lines();

    std::wstring m_name;
    CXmlDocument m_document;
    std::vector<int> m_line_starts;   // positions where the second, third, ... line begins
    std::wstring m_error;
    int m_error_line = 0;
};

} // namespace Lomar
