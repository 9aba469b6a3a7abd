// libFuzzer target: any bytes as a resource catalog file ("res.xml"). A catalog that loads is
// asked for the image path, skin-file path and text of every id the file names; loading the
// same bytes again must change none of the answers, since the first path of an id stays.
#include "markup/XmlDocument.h"
#include "resources/ResourceCatalog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Lomar;

namespace {

struct Answer
{
    std::wstring id;
    std::wstring image;   // "-" for none
    std::wstring xml;
};

void collect_ids(CXmlNode node, std::vector<std::wstring>& ids, int depth)
{
    for (; node.is_valid() && ids.size() < 256; node = node.next_sibling())
    {
        for (int i = 0; i < node.attribute_count(); ++i)
            ids.emplace_back(node.attribute_value(i));
        if (depth < CXmlDocument::kMaxDepth)
            collect_ids(node.first_child(), ids, depth + 1);
    }
}

std::vector<Answer> ask(CResourceCatalog& catalog, const std::vector<std::wstring>& ids)
{
    std::vector<Answer> answers;
    for (const std::wstring& id : ids)
    {
        const wchar_t* image = catalog.image_path(id.c_str());
        const wchar_t* xml = catalog.xml_path(id.c_str());
        if (catalog.text(id.c_str()) != id.c_str())
            std::abort();   // no text query is set: a text id passes through
        answers.push_back(Answer{id, image ? image : L"-", xml ? xml : L"-"});
    }
    return answers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > CXmlDocument::kMaxFileSize)
        return 0;
    CResourceCatalog catalog;
    if (!catalog.load_from_memory(data, static_cast<uint32_t>(size)))
        return 0;
    CXmlDocument document;
    std::vector<std::wstring> ids;
    if (document.load_from_memory(data, static_cast<uint32_t>(size)))
        collect_ids(document.root(), ids, 1);
    const std::vector<Answer> first = ask(catalog, ids);
    if (!catalog.load_from_memory(data, static_cast<uint32_t>(size)))
        std::abort();   // the same bytes loaded a moment ago
    const std::vector<Answer> second = ask(catalog, ids);
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i].image != second[i].image || first[i].xml != second[i].xml)
            std::abort();
    return 0;
}
