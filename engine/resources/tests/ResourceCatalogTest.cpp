// The resource catalog: ids to image and skin-file paths from "res.xml", texts by id.
#include "resources/ResourceCatalog.h"

#include "resources/ResourceSource.h"

#include "ResourceTestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Lomar;
using restest::fixture;
using restest::wfixture;

namespace {

// Maps null to "(null)" so that EXPECT_EQ can compare a missing answer with an expected null and
// print both sides. A catalog string that is literally "(null)" would therefore compare equal to a
// null one.
std::wstring str(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(L"(null)"); }

} // namespace

TEST(ResourceCatalog, ImageAndXmlElementsAtAnyDepth)
{
    CResourceCatalog catalog;
    // The same load call takes markup text here and a file name in the next test. The rows below
    // check several cases: an Image nested inside Group elements, elements named in upper case,
    // elements without an id or a path (which add nothing), and elements other than Image or Xml
    // (which are ignored).
    ASSERT_TRUE(catalog.load(L"<Res>"
                             L"<Image id=\"a\" path=\"first.png\"/>"
                             L"<Image id=\"a\" path=\"second.png\"/>"
                             L"<Group><Group><Image id=\"deep\" path=\"d\\deep.png\"/></Group></Group>"
                             L"<Xml id=\"dlg\" path=\"dialogs\\dlg.xml\"/>"
                             L"<IMAGE ID=\"upper\" PATH=\"u1.png\" path=\"u2.png\"/>"
                             L"<Image id=\"nopath\"/>"
                             L"<Image path=\"noid.png\"/>"
                             L"<Other id=\"o\" path=\"o.png\"/>"
                             L"<Image/>"
                             L"</Res>"));
    // A null image or xml in a row means that query must return null for the row's id.
    struct Row
    {
        const wchar_t* id;
        const wchar_t* image;
        const wchar_t* xml;
    } const rows[] = {
        {L"a", L"first.png", nullptr},   // a second element does not replace the first
        {L"deep", L"d\\deep.png", nullptr},
        {L"dlg", nullptr, L"dialogs\\dlg.xml"},
        {L"upper", L"u2.png", nullptr},  // the last "path" of an element wins
        {L"nopath", nullptr, nullptr},
        {L"o", nullptr, nullptr},
        {L"A", nullptr, nullptr},        // ids are case-sensitive
        {nullptr, nullptr, nullptr},
    };
    for (const Row& row : rows)
    {
        // The streamed size tells which row failed; the null-id row prints 6, the length of
        // "(null)".
        EXPECT_EQ(str(catalog.image_path(row.id)), str(row.image)) << str(row.id).size();
        EXPECT_EQ(str(catalog.xml_path(row.id)), str(row.xml));
    }
}

// The resource source is global state, so this test clears the archive first and resets both the
// archive and the folder at the end, leaving nothing set for other tests.
TEST(ResourceCatalog, LoadsFromTheFolderAndTheArchive)
{
    CResourceSource::clear_resource_zip();
    CResourceSource::set_resource_path(wfixture("skin").c_str());
    CResourceCatalog catalog;
    // With no archive set, the name is read from the fixture's skin folder.
    ASSERT_TRUE(catalog.load(L"res.xml"));
    EXPECT_EQ(str(catalog.image_path(L"logo")), L"img\\good-alpha.png");
    EXPECT_EQ(str(catalog.image_path(L"deep")), L"deep.png");

    std::vector<unsigned char> zip = restest::read_file(fixture("skin.zip"));
    CResourceSource::set_resource_zip(zip.data(), static_cast<uint32_t>(zip.size()), nullptr);
    // Once an archive is set, the catalog is read from it. Its ids are added to the ones loaded
    // from the folder, which still answer.
    ASSERT_TRUE(catalog.load(L"RES.XML"));
    EXPECT_EQ(str(catalog.xml_path(L"main")), L"Main.xml");
    EXPECT_EQ(str(catalog.image_path(L"logo")), L"img\\good-alpha.png");   // tables only grow

    // Failures leave the tables as they were.
    EXPECT_FALSE(catalog.load(L"missing.xml"));
    // Markup with an unclosed element fails as a whole, and the id x it names is never added
    // (checked two lines below).
    EXPECT_FALSE(catalog.load(L"<Res><Image id=\"x\" path=\"y\"></Res>"));
    EXPECT_FALSE(catalog.load(nullptr));
    EXPECT_EQ(catalog.image_path(L"x"), nullptr);
    EXPECT_EQ(str(catalog.xml_path(L"main")), L"Main.xml");
    CResourceSource::clear_resource_zip();
    CResourceSource::set_resource_path(L"");
}

TEST(ResourceCatalog, LoadsBytesHeldByTheCaller)
{
    // UTF-8 with a byte-order mark, as a catalog file is stored.
    const std::string good = "\xEF\xBB\xBF<Res><Image id=\"\xE5\x9B\xBE\" path=\"img\\a.png\"/></Res>";
    const std::string bad = "<Res><Image id=\"x\" path=\"y\"></Res>";
    CResourceCatalog catalog;
    // The id bytes are UTF-8 after a byte-order mark and decode to U+56FE, the wide id queried
    // next.
    ASSERT_TRUE(catalog.load_from_memory(reinterpret_cast<const unsigned char*>(good.data()),
                                         static_cast<uint32_t>(good.size())));
    EXPECT_EQ(str(catalog.image_path(L"\u56FE")), L"img\\a.png");
    EXPECT_FALSE(catalog.load_from_memory(reinterpret_cast<const unsigned char*>(bad.data()),
                                          static_cast<uint32_t>(bad.size())));
    // Null data with a nonzero size is refused rather than read.
    EXPECT_FALSE(catalog.load_from_memory(nullptr, 4));
    EXPECT_EQ(catalog.image_path(L"x"), nullptr);
    // The two failed loads above removed nothing that the good load added.
    EXPECT_EQ(str(catalog.image_path(L"\u56FE")), L"img\\a.png");
}

TEST(ResourceCatalog, TextsPassUnknownIdsThroughAndCacheQueries)
{
    // Counts its calls so the test can see which text lookups reach the query and which are served
    // from what the catalog kept.
    struct Query : IQueryControlText
    {
        int calls = 0;
        const wchar_t* query(const wchar_t* id, int type) override
        {
            ++calls;
            // The type passed to text reaches the query unchanged.
            EXPECT_EQ(type, 3);
            return std::wstring(id) == L"known" ? L"\u5b89\u88c5" : nullptr;
        }
    } query;
    CResourceCatalog catalog;
    // A null id yields an empty string, not a null pointer; building a std::wstring from null
    // would not be valid.
    EXPECT_EQ(std::wstring(catalog.text(nullptr)), L"");
    // With no query set, the id itself comes back as the text.
    EXPECT_EQ(std::wstring(catalog.text(L"plain id")), L"plain id");
    catalog.set_text_query(&query);
    EXPECT_EQ(std::wstring(catalog.text(L"known", 3)), L"\u5b89\u88c5");
    EXPECT_EQ(std::wstring(catalog.text(L"known", 3)), L"\u5b89\u88c5");
    EXPECT_EQ(query.calls, 1);   // the answer was kept
    EXPECT_EQ(std::wstring(catalog.text(L"other", 3)), L"other");
    // An id the query does not know still costs a call, and its text falls back to the id.
    EXPECT_EQ(query.calls, 2);
    // instance hands out one shared catalog on every call.
    EXPECT_EQ(&CResourceCatalog::instance(), &CResourceCatalog::instance());
}
