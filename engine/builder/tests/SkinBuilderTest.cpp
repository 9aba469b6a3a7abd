// Skin files to control trees: class lookup, default lists, styles, includes, Window attributes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "builder/ControlFactory.h"
#include "builder/DialogBuilderCallback.h"
#include "builder/SkinBuilder.h"
#include "controls/ButtonUI.h"
#include "controls/ContainerUI.h"
#include "controls/LabelUI.h"
#include "resources/ResourceSource.h"
#include "window/PaintManagerUI.h"

using namespace Lomar;

namespace {

// A plain hidden top-level window: the Window element applies only to an attached manager.
class HostWindow
{
public:
    // Each construction registers the class again. A repeated RegisterClassW of the same name
    // fails, that failure is ignored, and CreateWindowExW still finds the class.
    HostWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"SkinBuilderTestHost";
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"host", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                               wc.hInstance, nullptr);
    }
    ~HostWindow() { DestroyWindow(hwnd); }
    HWND hwnd;
};

// Looks up the "Container" interface by name. The tests call this only on layouts.
CContainerUI* as_container(CControlUI* c) { return static_cast<CContainerUI*>(c->query_interface(L"Container")); }

class BuilderTest : public ::testing::Test
{
protected:
    // A new builder per call keeps no state from an earlier build. The root is attached so that
    // find_control_by_name on the fixture's manager reaches the built controls.
    CControlUI* build(const wchar_t* xml)
    {
        CSkinBuilder builder;
        CControlUI* root = builder.create(xml, nullptr, callback, &manager);
        if (root) manager.attach_root(root);
        return root;
    }
    HostWindow host;
    CPaintManagerUI manager;
    IDialogBuilderCallback* callback = nullptr;
    // The manager is given the host window first, because Window attributes apply only when the
    // manager has a window.
    void SetUp() override { manager.init(host.hwnd, L"test"); }
};

} // namespace

// Button, button and BUTTON all create buttons through the case-blind factory. Only <Button> gets
// the default list named Button, so a has text dflt and width 40, b has empty text, and c keeps
// its own text.
TEST_F(BuilderTest, ClassLookupIgnoresCaseDefaultListsDoNot)
{
    CControlUI* root = build(L"<Window><Default name=\"Button\" value=\"text=&quot;dflt&quot; width=&quot;40&quot;\"/>"
                             L"<VerticalLayout><Button name=\"a\"/><button name=\"b\"/><BUTTON name=\"c\" text=\"own\"/>"
                             L"</VerticalLayout></Window>");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->get_type_name(), L"VerticalLayoutUI");
    for (const wchar_t* n : {L"a", L"b", L"c"})
    {
        CControlUI* c = manager.find_control_by_name(n);
        ASSERT_NE(c, nullptr) << n;
        EXPECT_STREQ(c->get_type_name(), L"ButtonUI");
    }
    EXPECT_STREQ(manager.find_control_by_name(L"a")->get_text().data(), L"dflt");
    EXPECT_EQ(manager.find_control_by_name(L"a")->get_fixed_width(), 40);
    EXPECT_TRUE(manager.find_control_by_name(L"b")->get_text().is_empty());
    EXPECT_STREQ(manager.find_control_by_name(L"c")->get_text().data(), L"own");
}

// For m, width 30 comes after pos and wins; for n, pos comes after width and its 10-pixel span
// wins. The element's own textcolor also overrides the one in the default list.
TEST_F(BuilderTest, ElementAttributesOverrideTheDefaultListInDocumentOrder)
{
    build(L"<Window><Default name=\"Label\" value=\"textcolor=&quot;#FF112233&quot;\"/>"
          L"<VerticalLayout><Label name=\"l\" textcolor=\"#FF445566\"/>"
          L"<Label name=\"m\" pos=\"0,0,10,10\" width=\"30\"/><Label name=\"n\" width=\"30\" pos=\"0,0,10,10\"/>"
          L"</VerticalLayout></Window>");
    auto* l = static_cast<CLabelUI*>(manager.find_control_by_name(L"l"));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->get_text_color(), 0xFF445566u);
    EXPECT_EQ(manager.find_control_by_name(L"m")->get_fixed_width(), 30);
    EXPECT_EQ(manager.find_control_by_name(L"n")->get_fixed_width(), 10);
}

// Gizmo has no class and there is no callback, so Gizmo and the Button inside it vanish. Edit is
// registered without a creator and builds nothing, so the layout holds only the Label.
TEST_F(BuilderTest, UnknownElementsAreSkippedWithTheirChildren)
{
    CControlUI* root = build(L"<Window><VerticalLayout><Gizmo><Button name=\"inner\"/></Gizmo>"
                             L"<Edit name=\"edit\"/><Label name=\"after\"/></VerticalLayout></Window>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(manager.find_control_by_name(L"inner"), nullptr);
    EXPECT_EQ(manager.find_control_by_name(L"edit"), nullptr);   // registered name without a class
    EXPECT_NE(manager.find_control_by_name(L"after"), nullptr);
    EXPECT_EQ(as_container(root)->get_count(), 1);
}

// The factory has no Gizmo class, so the callback is asked and creates a Label. seen records the
// name it was passed.
TEST_F(BuilderTest, CallbackCreatesWhatTheFactoryDoesNotKnow)
{
    struct Callback : IDialogBuilderCallback
    {
        CControlUI* create_control(const wchar_t* name) override
        {
            seen = name;
            return std::wstring(name) == L"Gizmo" ? new CLabelUI : nullptr;
        }
        std::wstring seen;
    } cb;
    callback = &cb;
    build(L"<Window><VerticalLayout><Gizmo name=\"g\"/></VerticalLayout></Window>");
    EXPECT_EQ(cb.seen, L"Gizmo");
    ASSERT_NE(manager.find_control_by_name(L"g"), nullptr);
    EXPECT_STREQ(manager.find_control_by_name(L"g")->get_type_name(), L"LabelUI");
}

// Button is not a container, so x is deleted and the level ends before y is tried.
TEST_F(BuilderTest, ChildrenOfANonContainerEndThatLevel)
{
    build(L"<Window><VerticalLayout><Button name=\"b\"><Label name=\"x\"/><Label name=\"y\"/></Button>"
          L"</VerticalLayout></Window>");
    EXPECT_NE(manager.find_control_by_name(L"b"), nullptr);
    EXPECT_EQ(manager.find_control_by_name(L"x"), nullptr);
    EXPECT_EQ(manager.find_control_by_name(L"y"), nullptr);
}

// Of two Styles named s, the first value stays, giving width 11 rather than 99. A Default nested
// inside the layout is skipped, so Label ends up with no default list.
TEST_F(BuilderTest, ResourceElementsCountOnlyAtTheTopLevel)
{
    build(L"<Window><Style name=\"s\" value=\"width=&quot;11&quot;\"/><Style name=\"s\" value=\"width=&quot;99&quot;\"/>"
          L"<VerticalLayout><Default name=\"Label\" value=\"width=&quot;5&quot;\"/>"
          L"<Label name=\"l\" style=\"s\"/></VerticalLayout></Window>");
    EXPECT_EQ(manager.get_default_attribute_list(L"Label"), nullptr);
    ASSERT_NE(manager.find_control_by_name(L"l"), nullptr);
    EXPECT_EQ(manager.find_control_by_name(L"l")->get_fixed_width(), 11);   // the first style text stays
}

// Every attribute here is in lower case except ROUNDCORNER, which matches in any case. size also
// resizes the host window to 700 by 420.
TEST_F(BuilderTest, WindowAttributesExactCaseForFive)
{
    build(L"<Window size=\"700,420\" bktrans=\"true\" caption=\"0,0,0,40\" ROUNDCORNER=\"4,4\" mininfo=\"300,200\" "
          L"noactivate=\"true\" defaultfontcolor=\"#FF123456\" gdiplustext=\"true\" tooltiphovertime=\"250\">"
          L"<VerticalLayout/></Window>");
    EXPECT_EQ(manager.get_initial_size(), CUISize(700, 420));
    RECT r;
    GetWindowRect(host.hwnd, &r);
    EXPECT_EQ(r.right - r.left, 700);
    EXPECT_EQ(r.bottom - r.top, 420);
    EXPECT_TRUE(manager.is_layered());
    EXPECT_EQ(manager.get_caption_rect(), CUIRect(0, 0, 0, 40));
    EXPECT_EQ(manager.get_round_corner(), CUISize(4, 4));
    EXPECT_EQ(manager.get_min_info(), CUISize(300, 200));
    EXPECT_TRUE(manager.is_no_activate());
    EXPECT_EQ(manager.get_default_font_color(), 0xFF123456u);
    EXPECT_TRUE(manager.is_use_gdiplus_text());
    EXPECT_EQ(manager.get_hover_time(), 250);

    // A second manager on its own window shows that BKTRANS and NoActivate, which match only in
    // lower case, are ignored.
    HostWindow other;
    CPaintManagerUI m2;
    m2.init(other.hwnd, L"upper");
    CSkinBuilder b;
    CControlUI* root = b.create(L"<Window BKTRANS=\"true\" NoActivate=\"true\"><Control/></Window>", nullptr, nullptr, &m2);
    ASSERT_NE(root, nullptr);
    m2.attach_root(root);
    EXPECT_FALSE(m2.is_layered());
    EXPECT_FALSE(m2.is_no_activate());
}

// Writes row.xml into a temporary folder that becomes the skin folder, so a bare Include source
// resolves there.
TEST_F(BuilderTest, IncludeAddsTheSourceControlsCountTimes)
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    std::wstring folder = std::wstring(dir) + L"skinbuilder_include";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring file = folder + L"\\row.xml";
    FILE* f = _wfopen(file.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    const char xml[] = "<Window><Label text=\"row\"/><Button text=\"go\"/></Window>";
    fwrite(xml, 1, sizeof(xml) - 1, f);
    fclose(f);
    CResourceSource::set_resource_path(folder.c_str());

    // count 2 adds Label, Button, Label, Button under the layout. count 0 and an Include with no
    // attributes add nothing, so the layout has 4 items and the fourth is a Button whose parent is
    // the layout itself.
    CControlUI* root = build(L"<Window><VerticalLayout><Include source=\"row.xml\" count=\"2\"/>"
                             L"<Include source=\"row.xml\" count=\"0\"/><Include/></VerticalLayout></Window>");
    ASSERT_NE(root, nullptr);
    CContainerUI* v = as_container(root);
    ASSERT_EQ(v->get_count(), 4);
    EXPECT_STREQ(v->get_item_at(0)->get_type_name(), L"LabelUI");
    EXPECT_STREQ(v->get_item_at(3)->get_text().data(), L"go");
    EXPECT_EQ(v->get_item_at(3)->get_parent(), root);

    // A skin file that does not exist makes create return null.
    CSkinBuilder missing;
    EXPECT_EQ(missing.create(L"no_such_skin.xml", nullptr, nullptr, &manager), nullptr);
    CResourceSource::set_resource_path(L"");
    DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
}

namespace {

// Skin files written to a folder of their own, which is the skin folder while it lives.
class SkinFolder
{
public:
    // Points the resource path at this folder for the object's lifetime, so Include sources
    // resolve inside it.
    SkinFolder()
    {
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        m_folder = std::wstring(dir) + L"skinbuilder_limits";
        CreateDirectoryW(m_folder.c_str(), nullptr);
        CResourceSource::set_resource_path(m_folder.c_str());
    }
    // Paths are removed in reverse order of writing, so a folder written before its files goes
    // last. A path that DeleteFileW refuses is tried as a folder.
    ~SkinFolder()
    {
        for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
            if (!DeleteFileW(it->c_str())) RemoveDirectoryW(it->c_str());
        RemoveDirectoryW(m_folder.c_str());
        CResourceSource::set_resource_path(L"");
    }
    // An empty text makes a folder.
    void write(const std::wstring& name, const std::string& xml)
    {
        const std::wstring path = m_folder + L"\\" + name;
        // Paths are recorded only when written, so the destructor removes just what exists.
        if (xml.empty())
        {
            CreateDirectoryW(path.c_str(), nullptr);
            m_files.push_back(path);
            return;
        }
        FILE* f = _wfopen(path.c_str(), L"wb");
        if (!f) return;
        fwrite(xml.data(), 1, xml.size(), f);
        fclose(f);
        m_files.push_back(path);
    }

private:
    std::wstring m_folder;
    std::vector<std::wstring> m_files;
};

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

} // namespace

// Skins that used to overflow the stack or run for ever: each is refused as a whole, with a
// message that names the fault; the limits themselves still build.
TEST_F(BuilderTest, IncludeCyclesCountsAndDepthsBeyondTheLimitsAreRefused)
{
    // Each row writes its files into a fresh folder and builds the first one. In "counts that
    // multiply", 1000 × 1000 × 100 controls would be 100 million; the build stops at the 20001st.
    // In the depth row, the Include sits at level kMaxDepth − 9 and b.xml's top layout at
    // kMaxDepth − 8. Its 20 nested layouts reach kMaxDepth + 11, though each file alone stays
    // within the parser's limit. "cycle through another spelling" matches A.XML with a.xml
    // although case and path form differ.
    const int depth = CXmlDocument::kMaxDepth;
    const std::string hundred_controls = "<Window>" + repeat("<Control/>", 100) + "</Window>";
    struct Row
    {
        const char* what;
        std::vector<std::pair<std::wstring, std::string>> files;   // the first one is built
        const wchar_t* error;   // null: builds
        int children;           // of the root, when it builds
    } const rows[] = {
        {"self include",
         {{L"a.xml", "<Window><VerticalLayout><Include source=\"a.xml\"/></VerticalLayout></Window>"}},
         L"Include cycle: a.xml > a.xml", 0},
        {"mutual include",
         {{L"a.xml", "<Window><VerticalLayout><Include source=\"b.xml\"/></VerticalLayout></Window>"},
          {L"b.xml", "<Window><Control/><Include source=\"a.xml\"/></Window>"}},
         L"Include cycle: a.xml > b.xml > a.xml", 0},
        {"cycle through another spelling",
         {{L"a.xml", "<Window><VerticalLayout><Include source=\"sub/b.xml\"/></VerticalLayout></Window>"},
          {L"sub", ""},
          {L"sub\\b.xml", "<Window><Include source=\"A.XML\"/></Window>"}},
         L"Include cycle: a.xml > sub/b.xml > A.XML", 0},
        {"huge count",
         {{L"a.xml", "<Window><VerticalLayout><Include source=\"row.xml\" count=\"2000000000\"/></VerticalLayout></Window>"},
          {L"row.xml", "<Window><Control/></Window>"}},
         L"Include count 2000000000 of row.xml is above 1000", 0},
        {"count at the limit",
         {{L"a.xml", "<Window><VerticalLayout><Include source=\"row.xml\" count=\"1000\"/></VerticalLayout></Window>"},
          {L"row.xml", "<Window><Control/></Window>"}},
         nullptr, 1000},
        {"counts that multiply",
         {{L"a.xml", "<Window><VerticalLayout><Include source=\"b.xml\" count=\"1000\"/></VerticalLayout></Window>"},
          {L"b.xml", "<Window><Include source=\"c.xml\" count=\"1000\"/></Window>"},
          {L"c.xml", hundred_controls}},
         L"Skin creates more than 20000 controls", 0},
        {"includes that nest past the depth limit",
         {{L"a.xml", "<Window>" + repeat("<VerticalLayout>", depth - 10) + "<Include source=\"b.xml\"/>" +
                         repeat("</VerticalLayout>", depth - 10) + "</Window>"},
          {L"b.xml", "<Window>" + repeat("<VerticalLayout>", 20) + repeat("</VerticalLayout>", 20) + "</Window>"}},
         L"Controls nested too deeply", 0},
        {"a missing include builds nothing",
         {{L"a.xml", "<Window><VerticalLayout><Include source=\"none.xml\"/><Control/></VerticalLayout></Window>"}},
         nullptr, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        SkinFolder folder;
        for (const auto& f : row.files) folder.write(f.first, f.second);
        CSkinBuilder builder;
        // Built without a parent, so only the returned root survives, and it is never attached to
        // the manager.
        CControlUI* root = builder.create(row.files[0].first.c_str(), nullptr, nullptr, &manager);
        if (row.error)
        {
            EXPECT_EQ(root, nullptr);
            // The exact message checks the chain order and that the first failure is the one
            // reported.
            EXPECT_EQ(std::wstring(builder.error_message()), row.error);
        }
        else
        {
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(as_container(root)->get_count(), row.children);
            EXPECT_EQ(std::wstring(builder.error_message()), L"");
        }
        // root was never attached, so it is deleted here directly.
        delete root;
    }
}

// loop.xml includes itself. The build first adds a Label to root, then fails on the cycle, and
// finish removes that Label again, leaving only keep.
TEST_F(BuilderTest, AFailedBuildTakesBackWhatItAddedToTheParent)
{
    SkinFolder folder;
    folder.write(L"loop.xml", "<Window><Label/><Include source=\"loop.xml\"/></Window>");
    CControlUI* root = build(L"<Window><VerticalLayout><Button name=\"keep\"/></VerticalLayout></Window>");
    ASSERT_NE(root, nullptr);
    CSkinBuilder builder;
    // root is the parent, so the failed build's top-level controls are taken back out of root's
    // container rather than deleted outright.
    EXPECT_EQ(builder.create(L"loop.xml", nullptr, nullptr, &manager, root), nullptr);
    EXPECT_EQ(std::wstring(builder.error_message()), L"Include cycle: loop.xml > loop.xml");
    ASSERT_EQ(as_container(root)->get_count(), 1);
    EXPECT_EQ(as_container(root)->get_item_at(0)->get_name(), L"keep");
}

// At exactly the parser's limit the skin builds. One level more is refused by the parser, so
// create returns null with the reason in the document, not in error_message.
TEST_F(BuilderTest, NestingAtTheParserLimitBuildsOneLevelMoreFails)
{
    const int depth = CXmlDocument::kMaxDepth;
    for (int levels : {depth, depth + 1})
    {
        // The Window element is the first level; the controls fill the rest.
        std::wstring xml = L"<Window>";
        for (int i = 1; i < levels; ++i) xml += L"<VerticalLayout>";
        for (int i = 1; i < levels; ++i) xml += L"</VerticalLayout>";
        xml += L"</Window>";
        CSkinBuilder builder;
        // No parent and no Include, so the only possible failures are the parser's or the depth
        // check's.
        CControlUI* root = builder.create(xml.c_str(), nullptr, nullptr, &manager);
        EXPECT_EQ(root != nullptr, levels == depth) << levels;
        if (levels > depth)
        {
            // The parser rejects the markup before any control is built.
            EXPECT_EQ(std::wstring(builder.document().error_message()), L"Elements nested too deeply");
        }
        delete root;
    }
}

// Font id 3 is created with face and size 14, which shows as an lfHeight of -14. The second Font
// has no id and registers nothing.
TEST_F(BuilderTest, FontElementsRegisterByIdAndASecondIdReplacesTheFirst)
{
    CControlUI* root = build(L"<Window><Font id=\"3\" name=\"Liberation Sans\" size=\"14\"/>"
                             L"<Font name=\"Liberation Serif\" size=\"30\"/><VerticalLayout/></Window>");
    ASSERT_NE(nullptr, root);
    HFONT first = manager.get_font(3);
    LOGFONTW lf{};
    ASSERT_EQ(int(sizeof lf), GetObjectW(first, sizeof lf, &lf));
    EXPECT_STREQ(L"Liberation Sans", lf.lfFaceName);
    EXPECT_EQ(-14, lf.lfHeight);
    // The Font without an id registered nothing: no table entry is sized 30.
    for (int id = -1; id < 8; ++id)
    {
        LOGFONTW any{};
        GetObjectW(manager.get_font(id), sizeof any, &any);
        EXPECT_NE(-30, any.lfHeight) << id;
    }

    // A second build registers id 3 again with another face, size 20 and bold, and the new font
    // replaces the old entry.
    CControlUI* again = build(L"<Window><Font id=\"3\" name=\"Liberation Mono\" size=\"20\" bold=\"true\"/>"
                              L"<VerticalLayout/></Window>");
    ASSERT_NE(nullptr, again);
    HFONT second = manager.get_font(3);
    ASSERT_EQ(int(sizeof lf), GetObjectW(second, sizeof lf, &lf));
    EXPECT_STREQ(L"Liberation Mono", lf.lfFaceName);
    EXPECT_EQ(-20, lf.lfHeight);
    EXPECT_GE(lf.lfWeight, FW_BOLD);
    // GetObjectW returns 0 for the first handle because replacing the entry deleted that font.
    EXPECT_EQ(0, GetObjectW(first, sizeof lf, &lf));  // the replaced font was deleted
}

// Factory names match in any case (cbuttonui). CEditUI is registered yet creates nothing, and an
// unknown name is not registered at all.
TEST(ControlFactory, KnowsTheBuiltInClasses)
{
    CControlFactory& f = CControlFactory::instance();
    struct Row
    {
        const wchar_t* name;
        const wchar_t* type;   // null: registered name without a class here
    } rows[] = {
        {L"CControlUI", L"ControlUI"},   {L"cbuttonui", L"ButtonUI"},     {L"COptionUI", L"OptionUI"},
        {L"CCheckBoxUI", L"CheckBoxUI"}, {L"CProgressUI", L"ProgressUI"}, {L"CTextUI", L"TextUI"},
        {L"CTabLayoutUI", L"TabLayoutUI"}, {L"CContainerUI", L"ContainerUI"}, {L"CScrollBarUI", L"ScrollBarUI"},
        {L"CEditUI", nullptr},
    };
    // Each row is checked both for registration and for what create_control returns; delete on
    // null does nothing.
    for (const Row& r : rows)
    {
        EXPECT_TRUE(f.is_registered(r.name)) << r.name;
        CControlUI* c = f.create_control(r.name);
        if (r.type)
        {
            ASSERT_NE(c, nullptr) << r.name;
            EXPECT_STREQ(c->get_type_name(), r.type);
        }
        else
            EXPECT_EQ(c, nullptr);
        delete c;
    }
    EXPECT_FALSE(f.is_registered(L"CNoSuchUI"));
}
