// The in-place parser: results and messages row by row, entities, attributes, tree walking.
#include "markup/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

using namespace Lomar;

namespace {

// Maps null to a visible marker, so that a null result compares unequal to any expected text.
std::wstring str(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(L"(null)"); }

} // namespace

// Each row is one whole document loaded on its own. A row with an error must fail with exactly
// that message and leave no root.
TEST(XmlParse, ResultsAndMessages)
{
    struct Row
    {
        const wchar_t* text;
        const wchar_t* error;   // null: parses
        const wchar_t* root;    // root name on success
    } const rows[] = {
        {L"<Window><A/></Window>", nullptr, L"Window"},
        {L"  \r\n\t<Window/>  ", nullptr, L"Window"},
        {L"<?xml version=\"1.0\"?><!-- c --><!DOCTYPE x -><Window/>", nullptr, L"Window"},
        {L"<Window><A/><B></B>", nullptr, L"Window"},            // the first element may stay open
        {L"<Window><A>", nullptr, L"Window"},                    // ... and its last child too
        {L"<A/><B>", nullptr, L"A"},
        {L"<Window><A><B/>", L"Expected start tag", nullptr},    // open two levels down
        {L"<Window><A><B></B>", L"Expected start tag", nullptr},
        {L"text", L"Expected start tag", nullptr},
        {L"<Window/> tail", L"Expected start tag", nullptr},
        {L"<Window", L"Error parsing element name", nullptr},
        {L"<Window x>", L"Error while parsing attributes", nullptr},
        {L"<Window x y=\"1\"/>", L"Error while parsing attributes", nullptr},
        {L"<Window x='1'/>", L"Expected attribute value", nullptr},
        {L"<Window x=1/>", L"Expected attribute value", nullptr},
        {L"<Window x=\"1", L"Error while parsing attribute string", nullptr},
        {L"<Window x=\"1\"", L"Expected start-tag closing", nullptr},
        {L"<Window x=\"1\" / >", L"Expected start-tag closing", nullptr},
        {L"<Window x=\"1\"#>", L"Error while parsing attributes", nullptr},
        {L"<Window><A/>text</Window>", L"Expected start tag", nullptr},   // no text after a child
        {L"<Button></Buttonx>", L"Unmatched closing tag", nullptr},
        {L"<Button></Butto>", L"Unmatched closing tag", nullptr},
        {L"<Button></button>", L"Unmatched closing tag", nullptr},
        {L"<Button></Button x>", L"Unmatched closing tag", nullptr},
        {L"<Button></Button", L"Unmatched closing tag", nullptr},
        {L"<W><Button></Button ></W>", nullptr, L"W"},
        {L"", nullptr, nullptr},                                 // no element: no root
        {L"<!-- only a comment -->", nullptr, nullptr},
    };
    // A fresh document per row keeps one row's error or buffer from carrying into the next.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
        CXmlDocument doc;
        bool ok = doc.load(row.text);
        // The streamed number is only the message's length, printed to help when a row's result
        // differs.
        EXPECT_EQ(ok, row.error == nullptr) << str(doc.error_message()).size();
        if (row.error)
        {
            EXPECT_EQ(str(doc.error_message()), row.error);
            EXPECT_FALSE(doc.root().is_valid());
            continue;
        }
        // A successful load leaves the error message empty, because load clears it first.
        EXPECT_EQ(str(doc.error_message()), L"");
        EXPECT_EQ(doc.root().is_valid(), row.root != nullptr);
        if (row.root)
        {
            EXPECT_EQ(str(doc.root().name()), row.root);
        }
    }
}

// Parsing stops at the closing name. The location field holds 50 units, so the copy is cut to 49
// characters and a terminator.
TEST(XmlParse, ErrorLocationIsTheTextWhereParsingStopped)
{
    CXmlDocument doc;
    EXPECT_FALSE(doc.load(L"<Window><Button></Buttonx>trailing text that is longer than the location field holds</Window>"));
    EXPECT_EQ(str(doc.error_message()), L"Unmatched closing tag");
    std::wstring where = str(doc.error_location());
    EXPECT_EQ(where.size(), 49u);
    EXPECT_EQ(where.substr(0, 7), L"Buttonx");
}

// Neither Window nor Layout reaches its closing tag. Their names still end at the NUL written over
// '>', and no stray text is mapped as an attribute of the root.
TEST(XmlParse, FirstElementOpenAtTheEndKeepsACleanName)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.load(L"<Window><Font id=\"1\"/><Layout>"));
    CXmlNode root = doc.root();
    EXPECT_EQ(str(root.name()), L"Window");
    EXPECT_EQ(root.attribute_count(), 0);
    CXmlNode font = root.first_child();
    EXPECT_EQ(str(font.name()), L"Font");
    EXPECT_EQ(str(font.next_sibling().name()), L"Layout");
}

// Each value is written both as an attribute and as element text. Only the five named entities
// with their ';' are translated, and case must match, so numeric and upper-case forms stay as
// written.
TEST(XmlParse, EntitiesAreTranslatedInPlace)
{
    struct Row
    {
        const wchar_t* written;
        const wchar_t* read;
    } const rows[] = {
        {L"&quot;&apos;&lt;&gt;&amp;", L"\"'<>&"},
        {L"a&amp;b", L"a&b"},
        {L"&#65;", L"&#65;"},
        {L"&QUOT;", L"&QUOT;"},
        {L"&amp", L"&amp"},
        {L"&", L"&"},
        {L"&&lt;", L"&<"},
        {L"  two  spaces  ", L"  two  spaces  "},
        {L"", L""},
    };
    for (const Row& row : rows)
    {
        // The second attribute follows the first, so mapping it proves that the gap left by
        // shrinking entities is skipped. For example, `a&amp;b` shrinks from 7 units to 3, which
        // leaves a NUL and three spaces before the blanked quote.
        std::wstring text = std::wstring(L"<A v=\"") + row.written + L"\" w=\"next\">" + row.written + L"</A>";
        CXmlDocument doc;
        ASSERT_TRUE(doc.load(text.c_str())) << str(doc.error_message()).size();
        CXmlNode a = doc.root();
        ASSERT_EQ(a.attribute_count(), 2);
        EXPECT_EQ(str(a.attribute_value(0)), row.read);
        EXPECT_EQ(str(a.attribute_value(1)), L"next");   // the gap left by entities is skipped
        EXPECT_EQ(str(a.value()), row.read);
    }
}

// Lookup by name ignores ASCII case but compares whole names, so "nam" does not match "name".
TEST(XmlAttributes, LookupIndexAndLimits)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.load(L"<Window name=\"main\" Size=\"700,420\" text=\"\u5b89\u88c5\"><Control/><Control /></Window>"));
    CXmlNode root = doc.root();
    EXPECT_TRUE(root.has_attributes());
    ASSERT_EQ(root.attribute_count(), 3);
    EXPECT_EQ(str(root.attribute_name(1)), L"Size");
    EXPECT_EQ(str(root.attribute_value(2)), L"\u5b89\u88c5");
    // Index 3 is past the three mapped attributes and gives an empty string, not null.
    EXPECT_EQ(str(root.attribute_name(3)), L"");
    EXPECT_EQ(str(root.attribute_value(-1)), L"");

    wchar_t buffer[16] = L"untouched";
    EXPECT_TRUE(root.attribute_value(L"NAME", buffer, 16));
    EXPECT_EQ(str(buffer), L"main");
    EXPECT_TRUE(root.attribute_value(L"size", buffer, 4));
    EXPECT_EQ(str(buffer), L"700");   // cut to the buffer, terminated
    EXPECT_FALSE(root.attribute_value(L"missing", buffer, 16));
    EXPECT_FALSE(root.attribute_value(L"nam", buffer, 16));

    // The second Control has a space before "/>". That space becomes the name's NUL, so neither
    // form maps an attribute.
    for (CXmlNode control = root.first_child(); control.is_valid(); control = control.next_sibling())
    {
        EXPECT_EQ(str(control.name()), L"Control");
        EXPECT_FALSE(control.has_attributes());
        EXPECT_EQ(control.attribute_count(), 0);
        EXPECT_EQ(str(control.value()), L"");
        EXPECT_FALSE(control.has_children());
    }

    // Seventy attributes are written. Mapping stops at 64, so a64 is neither counted nor found by
    // name.
    std::wstring many = L"<Many";
    for (int i = 0; i < 70; ++i)
        many += L" a" + std::to_wstring(i) + L"=\"" + std::to_wstring(i) + L"\"";
    many += L"/>";
    ASSERT_TRUE(doc.load(many.c_str()));
    EXPECT_EQ(doc.root().attribute_count(), 64);
    EXPECT_EQ(str(doc.root().attribute_value(63)), L"63");
    EXPECT_FALSE(doc.root().attribute_value(L"a64", buffer, 16));
}

// A default-constructed node has no document, so every accessor returns null, 0, false or another
// invalid node.
TEST(XmlAttributes, InvalidNodeGivesNulls)
{
    CXmlNode node;
    wchar_t buffer[4];
    EXPECT_FALSE(node.is_valid());
    EXPECT_EQ(node.name(), nullptr);
    EXPECT_EQ(node.attribute_name(0), nullptr);
    EXPECT_EQ(node.attribute_value(0), nullptr);
    EXPECT_EQ(node.attribute_count(), 0);
    EXPECT_FALSE(node.attribute_value(L"a", buffer, 4));
    EXPECT_FALSE(node.first_child().is_valid());
    EXPECT_FALSE(node.next_sibling().is_valid());
}

// Children are linked in order through first_child and next_sibling. The recursive walk shows the
// tree shape as depth dashes.
TEST(XmlTree, WalkingOrderAndTexts)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.load(L"<Window>\n <Font id=\"0\"/>\n <Layout a=\"1\"><Label>hi</Label><Button/></Layout>\n <Tail/>\n</Window>"));
    std::wstring walked;
    // Depth-first, as the skin builder walks: names with their depth.
    struct Walker
    {
        static void walk(CXmlNode node, int depth, std::wstring& out)
        {
            for (; node.is_valid(); node = node.next_sibling())
            {
                out += std::wstring(depth, L'-') + node.name() + L";";
                walk(node.first_child(), depth + 1, out);
            }
        }
    };
    Walker::walk(doc.root(), 0, walked);
    EXPECT_EQ(walked, L"Window;-Font;-Layout;--Label;--Button;-Tail;");
    CXmlNode layout = doc.root().first_child().next_sibling();
    EXPECT_EQ(str(layout.first_child().value()), L"hi");
    // The root's value is the newline and space before Font, ended where the Font tag began.
    EXPECT_EQ(str(doc.root().value()), L"\n ");   // the text before the first child
    EXPECT_TRUE(layout.has_children());
}

// The three-byte mark is dropped before decoding. Each three-byte sequence becomes one UTF-16 unit
// and the four-byte sequence becomes two, as listed in want.
TEST(XmlLoad, Utf8BytesWithByteOrderMark)
{
    const std::string utf8 = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<Window text=\"\xE5\xAE\x89\xE8\xA3\x85 \xF0\x9F\x98\x80\"/>";
    CXmlDocument doc;
    ASSERT_TRUE(doc.load_from_memory(reinterpret_cast<const unsigned char*>(utf8.data()),
                                     static_cast<uint32_t>(utf8.size())));
    EXPECT_EQ(str(doc.root().name()), L"Window");
    const wchar_t* text = doc.root().attribute_value(0);
    ASSERT_NE(text, nullptr);
    const unsigned want[] = {0x5B89, 0x88C5, 0x20, 0xD83D, 0xDE00, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<unsigned>(text[i]), want[i]) << i;

    // A byte-order mark alone is no document; two bytes of one are text.
    const unsigned char bom[] = {0xEF, 0xBB, 0xBF};
    // With only the mark, the count drops to 0. The empty text parses, but it has no root.
    EXPECT_TRUE(doc.load_from_memory(bom, 3));
    EXPECT_FALSE(doc.root().is_valid());
    // Two bytes are not stripped as a mark. They are decoded as text, which is not a start tag.
    EXPECT_FALSE(doc.load_from_memory(bom, 2));
    EXPECT_EQ(str(doc.error_message()), L"Expected start tag");
    // A null buffer fails before any parsing, so no message is set.
    EXPECT_FALSE(doc.load_from_memory(nullptr, 10));
}

// The depth check runs before an element is recorded or recursed into. Any nesting deeper than the
// limit therefore fails at level 257, however deep the text goes.
TEST(XmlLoad, NestingUpToTheLimitParsesDeeperFailsClearly)
{
    auto nested = [](int levels, const wchar_t* inside) {
        std::wstring text;
        for (int i = 0; i < levels; ++i)
            text += L"<a>";
        text += inside;
        for (int i = 0; i < levels; ++i)
            text += L"</a>";
        return text;
    };
    const int limit = CXmlDocument::kMaxDepth;
    struct Row
    {
        int levels;
        const wchar_t* inside;
        const wchar_t* error;   // null: parses
    } const rows[] = {
        {limit, L"", nullptr},
        {limit - 1, L"<b/>", nullptr},                    // the deepest element at the limit
        {limit, L"<!-- no element below -->", nullptr},
        {limit, L"<b/>", L"Elements nested too deeply"},
        {limit + 1, L"", L"Elements nested too deeply"},
        {100000, L"", L"Elements nested too deeply"},     // fails without exhausting the stack
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.levels << " levels");
        CXmlDocument doc;
        EXPECT_EQ(doc.load(nested(row.levels, row.inside).c_str()), row.error == nullptr);
        EXPECT_EQ(str(doc.error_message()), row.error ? row.error : L"");
    }
}

// A name ends at any Unicode space, as at an ASCII one; every other non-ASCII unit belongs to
// the name. The spaces also separate attributes and close tags.
TEST(XmlParse, NamesEndAtUnicodeSpacesAndKeepOtherLetters)
{
    // Unicode spaces count both as markup whitespace and as name terminators. Other non-ASCII
    // units stay inside names.
    struct Row
    {
        const wchar_t* text;
        const wchar_t* root;
        const wchar_t* first_attribute;   // null: none
        const wchar_t* second_attribute;  // null: none
    } const rows[] = {
        {L"<Button\u3000text=\"x\"/>", L"Button", L"text", nullptr},   // full-width (ideographic) space
        {L"<Button\u00A0text=\"x\"/>", L"Button", L"text", nullptr},   // no-break space
        {L"<Button\u2003\u202Ftext=\"x\"/>", L"Button", L"text", nullptr},
        {L"<Button\u3000/>", L"Button", nullptr, nullptr},
        {L"<Button\u3000></Button\u3000>", L"Button", nullptr, nullptr},
        {L"<W a=\"1\"\u3000b=\"2\"\u3000/>", L"W", L"a", L"b"},
        {L"<W a\u3000=\u3000\"1\"/>", L"W", L"a", nullptr},
        {L"\u3000<W/>\u3000", L"W", nullptr, nullptr},
        {L"<\u6309\u94ae \u6587\u5b57=\"x\"/>", L"\u6309\u94ae", L"\u6587\u5b57", nullptr},
        {L"<Caf\u00e9\u3000\u00e9t\u00e9=\"x\"/>", L"Caf\u00e9", L"\u00e9t\u00e9", nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
        CXmlDocument doc;
        ASSERT_TRUE(doc.load(row.text)) << str(doc.error_message()).size();
        CXmlNode root = doc.root();
        EXPECT_EQ(str(root.name()), row.root);
        EXPECT_EQ(root.attribute_count(), row.second_attribute ? 2 : row.first_attribute ? 1 : 0);
        if (row.first_attribute)
        {
            EXPECT_EQ(str(root.attribute_name(0)), row.first_attribute);
        }
        if (row.second_attribute)
        {
            EXPECT_EQ(str(root.attribute_name(1)), row.second_attribute);
        }
    }
}

// A failed load releases the buffer, leaving no root. A later successful load clears the error
// message.
TEST(XmlLoad, ReloadingReleasesThePreviousDocument)
{
    CXmlDocument doc(L"<First/>");
    EXPECT_EQ(str(doc.root().name()), L"First");
    EXPECT_FALSE(doc.load(L"<Broken"));
    EXPECT_FALSE(doc.root().is_valid());
    EXPECT_TRUE(doc.load(L"<Second/>"));
    EXPECT_EQ(str(doc.root().name()), L"Second");
    EXPECT_EQ(str(doc.error_message()), L"");
    // After release, root has no records to point at, so it is invalid.
    doc.release();
    EXPECT_FALSE(doc.root().is_valid());
}
