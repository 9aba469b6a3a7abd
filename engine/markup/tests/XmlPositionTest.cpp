// Positions in the text: where elements and attributes stand, and where a parse failed, so
// that tools can point skin authors at lines.
#include "markup/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

using namespace Lomar;

namespace {

int index_of(const std::wstring& text, const wchar_t* part, size_t from = 0)
{
    return static_cast<int>(text.find(part, from));
}

} // namespace

TEST(XmlPosition, ElementsAndAttributesKnowWhereTheyStand)
{
    const std::wstring text = L"<?xml version=\"1.0\"?>\n<Window size=\"1,2\">\n  <!-- x -->\n"
                              L"  <Button\n    name=\"&quot;a&quot;\"\n\ttext=\"b\" />\n  <Label/>\n</Window>\n";
    CXmlDocument doc;
    ASSERT_TRUE(doc.load(text.c_str()));
    EXPECT_EQ(doc.error_offset(), -1);
    CXmlNode window = doc.root();
    EXPECT_EQ(window.offset(), index_of(text, L"Window"));
    EXPECT_EQ(window.attribute_offset(0), index_of(text, L"size"));
    CXmlNode button = window.first_child();
    EXPECT_EQ(button.offset(), index_of(text, L"Button"));
    EXPECT_EQ(button.attribute_offset(0), index_of(text, L"name"));
    EXPECT_EQ(button.attribute_offset(1), index_of(text, L"text"));   // after an entity, still in place
    EXPECT_EQ(button.attribute_offset(2), -1);
    EXPECT_EQ(button.attribute_offset(-1), -1);
    EXPECT_EQ(button.next_sibling().offset(), index_of(text, L"Label"));
    EXPECT_EQ(CXmlNode().offset(), -1);
    EXPECT_EQ(CXmlNode().attribute_offset(0), -1);
}

TEST(XmlPosition, AFailedParseTellsWhereItStopped)
{
    struct Row
    {
        const wchar_t* text;
        const wchar_t* at;   // the failure stands at the first occurrence of this text
    } const rows[] = {
        {L"<Window>\n  <Button></Buttonx>\n</Window>", L"Buttonx"},
        {L"<Window>\n  <Button x='1'/>\n</Window>", L"'1'"},
        {L"<Window>\n  <A>\n    <B>", L""},   // the text ends inside an element two levels down
        {L"<Window>\n  <A/>text</Window>", L"text"},
    };
    for (const Row& row : rows)
    {
        const std::wstring text = row.text;
        CXmlDocument doc;
        EXPECT_FALSE(doc.load(row.text)) << row.text;
        const int expected = row.at[0] ? index_of(text, row.at) : static_cast<int>(text.size());
        EXPECT_EQ(doc.error_offset(), expected) << row.text;
    }
    // A file that cannot be read has no position, and the next load clears it.
    CXmlDocument doc;
    EXPECT_FALSE(doc.load(L"<A><B>\n<C>"));
    EXPECT_NE(doc.error_offset(), -1);
    EXPECT_FALSE(doc.load_from_file(L"no such skin file.xml"));
    EXPECT_EQ(doc.error_offset(), -1);
    EXPECT_TRUE(doc.load(L"<A/>"));
    EXPECT_EQ(doc.error_offset(), -1);
}
