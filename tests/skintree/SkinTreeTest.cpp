// The installer's two skins built by the engine from the packed skin archive, exactly as the
// installer builds them, laid out in their windows and checked against the control tables.
#include "builder/SkinBuilder.h"
#include "controls/ControlUI.h"
#include "controls/LabelUI.h"
#include "controls/OptionUI.h"
#include "controls/ProgressUI.h"
#include "controls/TabLayoutUI.h"
#include "core/DpiScale.h"
#include "render/SkinRenderer.h"
#include "resources/ResourceSource.h"
#include "window/PaintManagerUI.h"
#include "window/WindowImplBase.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Lomar;

namespace {

// Builds the installer's skins from the packed archive, lays them out in real windows and checks
// the resulting control tree against tables of expected positions, fonts, texts and starting
// states. main stores the archive path in g_archive_path; the SkinTree fixture reads that file and
// hands the bytes to CResourceSource before each test. Only then does a test create a SkinWindow,
// so that create can build the skin. Frame drives painting so positions are read after layout.
// ExpectRow, ExpectFonts and ExpectTextsFit compare the manager's state with the tables.
std::wstring g_archive_path;

// Only names the window class and the skin; the skin name is kept as a bare pointer, so the string
// passed in must outlive the window. Every caller here passes a literal.
class SkinWindow : public WindowImplBase
{
public:
    explicit SkinWindow(const wchar_t* skin) : m_skin(skin) {}
    const wchar_t* get_window_class_name() const override { return L"VxSkinTreeTest"; }
    const wchar_t* get_skin_file() override { return m_skin; }

private:
    const wchar_t* m_skin;
};

// Reads in 64 KiB chunks until fread returns 0. A file that cannot be opened gives an empty
// vector, which SetUp reports as a missing archive.
std::vector<unsigned char> ReadAll(const std::wstring& path)
{
    std::vector<unsigned char> bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}

std::string Narrow(const wchar_t* s)
{
    std::string out;
    for (; s && *s; ++s) out += *s < 128 ? static_cast<char>(*s) : '?';
    return out;
}

// The first call returns the size including the terminating null, because the length is -1. For
// L"返回" that is 7, giving a 6-byte string. For an empty string n is 1, so the second call is
// skipped.
std::string Utf8(const wchar_t* s)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, &out[0], n, nullptr, nullptr);
    return out;
}

// Shows the window and lets its paint cycle lay the tree out and paint until nothing is left
// to paint.
void Frame(CPaintManagerUI& m)
{
    // SW_SHOWNOACTIVATE shows the window without taking activation from whatever is in front.
    HWND hwnd = m.get_window();
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    // UpdateWindow paints synchronously while an update region remains. The cap of 8 rounds ends
    // the loop even if painting keeps invalidating the window.
    for (int round = 0; round < 8 && GetUpdateRect(hwnd, nullptr, FALSE); ++round) UpdateWindow(hwnd);
    // Fails only this helper, not the calling test, when no frame has been counted.
    ASSERT_GT(m.get_frame_count(), 0u);
}

struct Row
{
    const wchar_t* name;
    const wchar_t* type;  // the engine's type name
    int page;             // tab page that must be shown for the rectangle, -1: any
    CUIRect rect;         // client coordinates after layout
    int font;             // -2: not checked
    const wchar_t* text;  // nullptr: not checked
};

// Checks one table row. A missing control stops this row only, since ASSERT returns from the
// helper. The label narrows each wide character by truncation, which is fine for the ASCII control
// names used here.
void ExpectRow(CPaintManagerUI& m, const Row& r)
{
    CControlUI* c = m.find_control_by_name(r.name);
    ASSERT_NE(nullptr, c) << "no control named " << std::string(r.name, r.name + wcslen(r.name));
    std::wstring what(r.name);
    std::string label(what.begin(), what.end());
    EXPECT_STREQ(r.type, c->get_type_name()) << label;
    EXPECT_EQ(r.rect, c->get_pos()) << label << " at " << c->get_pos().left << "," << c->get_pos().top << ","
                                    << c->get_pos().right << "," << c->get_pos().bottom;
    if (r.font != -2)
    {
        // A font is expected only for controls that answer the Label interface; any other control
        // fails the row.
        auto* l = static_cast<CLabelUI*>(c->query_interface(L"Label"));
        ASSERT_NE(nullptr, l) << label;
        EXPECT_EQ(r.font, l->get_font()) << label;
    }
    if (r.text)
    {
        EXPECT_STREQ(r.text, c->get_text().data()) << label;
    }
}

// The tab name defaults to the main frame's tab. The uninstall window passes its own, and a page
// index select_item rejects fails the assertion.
void SelectPage(CPaintManagerUI& m, int page, const wchar_t* tab_name = L"tabInstall")
{
    CControlUI* c = m.find_control_by_name(tab_name);
    ASSERT_NE(nullptr, c);
    auto* tab = static_cast<CTabLayoutUI*>(c->query_interface(L"TabLayout"));
    ASSERT_NE(nullptr, tab);
    ASSERT_TRUE(tab->select_item(page));
}

struct FontRow
{
    int id;
    const wchar_t* face;
    int size;
    bool bold;
};

// Each size is compared with -lfHeight, because a negative LOGFONT height is the character height.
// Size 11 therefore expects lfHeight -11. Bold means a weight of at least FW_BOLD, 700.
void ExpectFonts(CPaintManagerUI& m, const std::vector<FontRow>& rows)
{
    for (const FontRow& f : rows)
    {
        HFONT font = m.get_font(f.id);
        LOGFONTW lf{};
        // GetObjectW returns the bytes copied, so anything short of a full LOGFONTW means the id
        // yields no usable font.
        ASSERT_EQ(int(sizeof lf), GetObjectW(font, sizeof lf, &lf)) << "font " << f.id;
        EXPECT_STREQ(f.face, lf.lfFaceName) << "font " << f.id;
        EXPECT_EQ(-f.size, lf.lfHeight) << "font " << f.id;
        EXPECT_EQ(f.bold, lf.lfWeight >= FW_BOLD) << "font " << f.id;
    }
}

// Every text of the window's visible controls, measured by the engine as the window draws it
// (GDI+ for a layered window, in the fonts the prefix gives the skin's faces), fits the box its
// control gives it: one line in the box's width, a wrapped text in its height.
int ExpectTextsFit(CPaintManagerUI& m, const std::string& where)
{
    EXPECT_TRUE(m.is_layered()) << where;
    // The memory DC serves only for measuring. It is deleted before returning.
    HDC dc = CreateCompatibleDC(m.get_paint_dc());
    CUIPtrArray* found = m.find_controls_by_class(L"*");
    std::vector<CControlUI*> controls;
    for (int i = 0; i < found->size(); ++i) controls.push_back(static_cast<CControlUI*>((*found)[i]));
    int checked = 0;
    for (CControlUI* c : controls)
    {
        auto* label = static_cast<CLabelUI*>(c->query_interface(L"Label"));
        // Only visible label-like controls with non-empty text are measured.
        if (!label || !c->is_visible()) continue;
        const CUIString text = c->get_text();
        if (text.is_empty()) continue;
        const CUIRect pad = label->get_text_padding();
        const CUIRect item = c->get_pos();
        // The text box is the control's position shrunk by its padding. Position 58..178 with
        // padding 2 on each side gives 62..174, a width of 112.
        const CUIRect box(item.left + pad.left, item.top + pad.top, item.right - pad.right, item.bottom - pad.bottom);
        const unsigned style = label->get_text_style();
        // A single-line text is measured against an almost unbounded width, so nothing limits it.
        // A wrapping text keeps the box width and gets an almost unbounded height, so the wrapped
        // height is reported.
        const bool one_line = (style & DT_SINGLELINE) || !(style & DT_WORDBREAK);
        CUIRect need = one_line ? CUIRect(box.left, box.top, box.left + 9999, box.bottom)
                                : CUIRect(box.left, box.top, box.right, box.top + 9999);
        // With DT_CALCRECT added to the control's own style, need is set to the text's extent
        // instead of drawing.
        CSkinRenderer::draw_text(dc, &m, need, text, 0, label->get_font(), style | DT_CALCRECT);
        // The measure reports one pixel beyond the text on each axis.
        const std::string what = where + ", " + Narrow(c->get_name().data()) + " \"" + Utf8(text.data()) + "\"";
        if (one_line)
        {
            // A measured width of 113 means 112 pixels of text, which passes in a box 112 wide.
            EXPECT_LE(need.width() - 1, box.width()) << what;
        }
        else
        {
            EXPECT_LE(need.height() - 1, box.height()) << what;
        }
        ++checked;
    }
    DeleteDC(dc);
    // Returns how many texts were measured, so callers can demand a minimum and catch a page that
    // measured nothing.
    return checked;
}

class SkinTree : public ::testing::Test
{
protected:
    // TearDown clears the resource source before the fixture, and with it the archive member, is
    // destroyed. A missing archive aborts the test before any window is built.
    void SetUp() override
    {
        archive = ReadAll(g_archive_path);
        ASSERT_FALSE(archive.empty()) << "skin archive missing";
        CResourceSource::set_resource_zip(archive.data(), uint32_t(archive.size()), nullptr);
    }
    void TearDown() override { CResourceSource::clear_resource_zip(); }
    std::vector<unsigned char> archive;
};

} // namespace

TEST_F(SkinTree, MainFrameBuildsTheFourPagesWithTheirControls)
{
    SkinWindow window(L"VXMainFrame.xml");
    // The window is created 10 by 10. The client check below shows whether the skin's initial size
    // of 700 by 420 is applied on create.
    ASSERT_NE(nullptr, window.create(nullptr, L"Ostrel", WS_POPUP, 0, 0, 0, 10, 10));
    CPaintManagerUI& m = window.manager();
    EXPECT_EQ(CUISize(700, 420), m.get_initial_size());
    EXPECT_EQ(CUIRect(0, 0, 0, 50), m.get_caption_rect());
    EXPECT_EQ(CUISize(6, 6), m.get_round_corner());
    RECT client;
    GetClientRect(window.get_hwnd(), &client);
    EXPECT_EQ(CUIRect(0, 0, 700, 420), CUIRect(client));

    ExpectFonts(m, {{0, L"微软雅黑", 11, false}, {1, L"微软雅黑", 12, false}, {2, L"微软雅黑", 13, false},
                    {3, L"微软雅黑", 14, false}, {4, L"微软雅黑", 15, false}, {5, L"Arial", 35, true},
                    {6, L"Arial", 37, true}, {7, L"Arial", 39, true}, {8, L"Arial Narrow", 50, false},
                    {9, L"微软雅黑", 16, true}});

    const Row rows[] = {
        {L"verRoot", L"VerticalLayoutUI", -1, {0, 0, 700, 420}, -2, nullptr},
        {L"tabInstall", L"TabLayoutUI", -1, {0, 0, 700, 420}, -2, nullptr},
        {L"verroot0", L"VerticalLayoutUI", 0, {0, 0, 700, 420}, -2, nullptr},
        {L"minbtn", L"ButtonUI", 0, {620, 11, 644, 35}, -2, nullptr},
        {L"closebtn", L"ButtonUI", 0, {655, 11, 679, 35}, -2, nullptr},
        {L"installBtn", L"ButtonUI", 0, {246, 264, 454, 308}, -2, nullptr},
        {L"protocalOpt", L"OptionUI", 0, {28, 378, 46, 396}, -2, nullptr},
        {L"vx_btn_protocal", L"ButtonUI", 0, {58, 372, 178, 401}, 3, L"同意《用户协议》"},
        {L"customBtn", L"ButtonUI", 0, {579, 370, 680, 402}, 3, L"自定义安装>"},
        {L"verroot1", L"VerticalLayoutUI", 1, {0, 0, 700, 420}, -2, nullptr},
        {L"gobackbtn", L"ButtonUI", 1, {22, 10, 122, 34}, 3, L"返回"},
        {L"minbtn1", L"ButtonUI", 1, {620, 11, 644, 35}, -2, nullptr},
        {L"closebtn1", L"ButtonUI", 1, {655, 11, 679, 35}, -2, nullptr},
        {L"installBtn1", L"ButtonUI", 1, {246, 198, 454, 242}, -2, nullptr},
        {L"pathLab", L"LabelUI", 1, {131, 78, 587, 118}, 4, L"dddd"},
        {L"modifyBtn", L"ButtonUI", 1, {587, 82, 647, 114}, 4, L"修改"},
        {L"desktopShortCutOpt", L"OptionUI", 1, {28, 378, 46, 396}, -2, nullptr},
        {L"verroot2", L"VerticalLayoutUI", 2, {0, 0, 700, 420}, -2, nullptr},
        {L"minbtn2", L"ButtonUI", 2, {620, 11, 644, 35}, -2, nullptr},
        {L"closebtn2", L"ButtonUI", 2, {655, 11, 679, 35}, -2, nullptr},
        {L"installPrg", L"ProgressUI", 2, {55, 342, 649, 356}, -2, nullptr},
        {L"installproglab", L"LabelUI", 2, {52, 367, 284, 388}, 3, L"正在安装，请不要关闭 40%"},
        {L"verroot3", L"VerticalLayoutUI", 3, {0, 0, 700, 420}, -2, nullptr},
        {L"minbtn3", L"ButtonUI", 3, {620, 11, 644, 35}, -2, nullptr},
        {L"closebtn3", L"ButtonUI", 3, {655, 11, 679, 35}, -2, nullptr},
        {L"completeBtn", L"ButtonUI", 3, {246, 202, 454, 246}, -2, nullptr},
    };
    // Each page is selected and painted before its rows are checked, because only the shown page's
    // rectangles are expected. Rows marked -1 are checked once, on page 0.
    for (int page = 0; page < 4; ++page)
    {
        SelectPage(m, page);
        Frame(m);
        for (const Row& r : rows)
            if (r.page == page || (r.page == -1 && page == 0)) ExpectRow(m, r);
    }

    // Starting states the pages rely on.
    auto option = [&](const wchar_t* n) {
        return static_cast<COptionUI*>(m.find_control_by_name(n)->query_interface(L"Option"));
    };
    EXPECT_TRUE(option(L"protocalOpt")->is_selected());
    EXPECT_TRUE(option(L"desktopShortCutOpt")->is_selected());
    EXPECT_TRUE(option(L"addtaskbarOpt")->is_selected());
    // addtaskbarOpt starts selected even though it is hidden.
    EXPECT_FALSE(m.find_control_by_name(L"addtaskbarOpt")->is_visible());
    auto* bar = static_cast<CProgressUI*>(m.find_control_by_name(L"installPrg")->query_interface(L"Progress"));
    EXPECT_EQ(50, bar->get_value());
    EXPECT_EQ(0, bar->get_min());
    EXPECT_EQ(100, bar->get_max());
    const wchar_t* pages[] = {L"verroot0", L"verroot1", L"verroot2", L"verroot3"};
    const wchar_t* virtuals[] = {L"install0", L"install1", L"install2", L"install3"};
    // Each tab page must carry its own virtual window name, install0 to install3 in page order.
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(virtuals[i], m.find_control_by_name(pages[i])->get_virtual_wnd().data());
    DestroyWindow(window.get_hwnd());
}

TEST_F(SkinTree, MessageBoxBuildsItsControls)
{
    SkinWindow window(L"VXMsgBox.xml");
    ASSERT_NE(nullptr, window.create(nullptr, L"Ostrel", WS_POPUP, 0, 0, 0, 10, 10));
    CPaintManagerUI& m = window.manager();
    EXPECT_EQ(CUISize(417, 212), m.get_initial_size());
    EXPECT_EQ(CUIRect(0, 0, 0, 126), m.get_caption_rect());
    ExpectFonts(m, {{0, L"微软雅黑", 8, false}, {4, L"微软雅黑", 12, false}, {5, L"Arial", 32, true},
                    {8, L"Arial Narrow", 47, false}, {9, L"微软雅黑", 14, false}, {10, L"微软雅黑", 14, true},
                    {11, L"微软雅黑", 16, false}, {12, L"微软雅黑", 19, true}, {14, L"微软雅黑", 22, false}});
    // The message box has no tab, so one paint cycle lays out every row.
    Frame(m);
    const Row rows[] = {
        {L"background", L"HorizontalLayoutUI", -1, {1, 1, 416, 41}, -2, nullptr},
        {L"vx_lab_caption", L"LabelUI", -1, {1, 1, 185, 41}, -2, L""},
        {L"closebtn", L"ButtonUI", -1, {369, 13, 393, 37}, -2, nullptr},
        {L"MessageBox_IconLayout", L"HorizontalLayoutUI", -1, {1, 41, 61, 211}, -2, nullptr},
        {L"vx_lab_ico", L"LabelUI", -1, {30, 51, 54, 75}, -2, nullptr},
        {L"MessageBox_TextLayout", L"VerticalLayoutUI", -1, {61, 41, 416, 211}, -2, nullptr},
        {L"vx_txt_title", L"TextUI", -1, {61, 41, 407, 81}, 12, L"确定删除吗？"},
        {L"vx_txt_msg", L"TextUI", -1, {61, 81, 407, 141}, 9, L"本地文件也会同步删除"},
        {L"okBtn", L"ButtonUI", -1, {189, 144, 285, 180}, 10, L"确定删除"},
        {L"cancelBtn", L"ButtonUI", -1, {297, 144, 393, 180}, 10, L"取消"},
    };
    for (const Row& r : rows) ExpectRow(m, r);
    DestroyWindow(window.get_hwnd());
}

TEST_F(SkinTree, EveryTextFitsItsBoxInTheTestPrefixFonts)
{
    // The windows are layered in both programs, so their texts are drawn by GDI+. At every
    // display scale: fonts and boxes scale apart (fonts by their own rounding and hinting), so a
    // text that fits at 100 % may not at 175 %.
    for (const int dpi : {96, 120, 144, 168, 192})
    {
        const std::string at = " at " + std::to_string(dpi) + " DPI";
        // The expected client size uses dpi::percent_for_dpi and dpi::scale. The check therefore
        // holds for whatever rounding those apply.
        const int percent = dpi::percent_for_dpi(dpi);
        SkinWindow main(L"VXMainFrame.xml");
        ASSERT_NE(nullptr, main.create(nullptr, L"Ostrel", WS_POPUP, 0, 0, 0, 10, 10));
        // The window is made layered before scaling, since ExpectTextsFit expects a layered window
        // and measures as one is drawn.
        main.manager().set_layered(true);
        main.manager().set_scale_dpi(dpi);
        RECT client;
        GetClientRect(main.get_hwnd(), &client);
        EXPECT_EQ(CUIRect(0, 0, dpi::scale(700, percent), dpi::scale(420, percent)), CUIRect(client)) << at;
        int checked = 0;
        for (int page = 0; page < 4; ++page)
        {
            SelectPage(main.manager(), page);
            Frame(main.manager());
            checked += ExpectTextsFit(main.manager(), "VXMainFrame.xml page " + std::to_string(page) + at);
        }
        EXPECT_GE(checked, 8) << at;   // the captions, buttons and labels of the first three pages
        DestroyWindow(main.get_hwnd());

        SkinWindow uninstall(L"VXUnInstall.xml");
        ASSERT_NE(nullptr, uninstall.create(nullptr, L"Ostrel", WS_POPUP, 0, 0, 0, 10, 10));
        uninstall.manager().set_layered(true);
        uninstall.manager().set_scale_dpi(dpi);
        // The uninstall window's three pages are measured with no minimum count, unlike the other
        // two windows.
        for (int page = 0; page < 3; ++page)
        {
            SelectPage(uninstall.manager(), page, L"tabUninstall");
            Frame(uninstall.manager());
            ExpectTextsFit(uninstall.manager(), "VXUnInstall.xml page " + std::to_string(page) + at);
        }
        DestroyWindow(uninstall.get_hwnd());

        SkinWindow box(L"VXMsgBox.xml");
        ASSERT_NE(nullptr, box.create(nullptr, L"Ostrel", WS_POPUP, 0, 0, 0, 10, 10));
        box.manager().set_layered(true);
        box.manager().set_scale_dpi(dpi);
        Frame(box.manager());
        EXPECT_GE(ExpectTextsFit(box.manager(), "VXMsgBox.xml" + at), 4) << at;   // title, message, two answers
        DestroyWindow(box.get_hwnd());
    }
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed the flags it knows from argv. The archive path is read
    // from the full wide command line instead, so non-ASCII paths survive. Arguments starting with
    // '-' are skipped, and the last remaining one wins.
    int wargc = 0;
    wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
    for (int i = 1; i < wargc; ++i)
        if (wargv[i][0] != L'-') g_archive_path = wargv[i];
    // CommandLineToArgvW allocates the whole array in one block, freed here with LocalFree.
    LocalFree(wargv);
    return RUN_ALL_TESTS();
}
