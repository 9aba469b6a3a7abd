// SkinChecker (see SkinChecker.h). A window's check walks its skin file as the builder does:
// the file's resource elements go to a paint manager, controls come from the factory, get the
// manager's default list and then their attributes, children before their parent is added.
// Every control stays in a tree of the checker's own, which is laid out at the window's size
// (once per page of every tab layout) to find float controls outside their parents.
#include "SkinChecker.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <memory>
#include <utility>

#include "SkinFile.h"
#include "builder/ControlFactory.h"
#include "builder/SkinBuilder.h"
#include "controls/AccessibleInfo.h"
#include "controls/ContainerUI.h"
#include "controls/ControlUI.h"
#include "controls/ScrollBarUI.h"
#include "controls/TabLayoutUI.h"
#include "core/AttributeValues.h"
#include "core/DpiScale.h"
#include "core/UIText.h"
#include "render/ImageDrawSpec.h"
#include "resources/ImageDecoder.h"
#include "resources/ImageLoader.h"
#include "resources/ImageVariants.h"
#include "resources/ResourceBytes.h"
#include "resources/ResourceCatalog.h"
#include "resources/ResourceSource.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

namespace {

bool ends_with_no_case(const wchar_t* text, const wchar_t* tail)
{
    const size_t n = std::wcslen(text), m = std::wcslen(tail);
    return n >= m && equals_no_case(text + n - m, tail);
}

// Attributes whose value is an image string: the engine names each of them "...image"
// (bkimage, normalimage, selectedforeimage, thumbnormalimage, layeredimage, ...).
bool is_image_attribute(const wchar_t* name) { return ends_with_no_case(name, L"image"); }

// Attributes whose value is a font id: "font", "hotfont", "pushedfont", "focuedfont", "selectedfont".
bool is_font_attribute(const wchar_t* name) { return ends_with_no_case(name, L"font"); }

// Elements the builder reads only among the root's children and skips everywhere else.
bool is_resource_element(const wchar_t* name)
{
    return equals_no_case(name, L"Image") || equals_no_case(name, L"Font") || equals_no_case(name, L"Default") ||
           equals_no_case(name, L"Style") || equals_no_case(name, L"Import");
}

// A file name as the resource source finds it: slashes and backslashes alike, ASCII case aside.
std::wstring folded(const std::wstring& name)
{
    std::wstring key = name;
    for (wchar_t& c : key)
        c = c == L'/' ? L'\\' : fold_lower(c);
    return key;
}

std::wstring quoted(const wchar_t* text) { return std::wstring(L"\"") + text + L"\""; }

std::wstring rect_text(const CUIRect& r)
{
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%d,%d,%d,%d", static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right), static_cast<int>(r.bottom));
    return buffer;
}

// The class the factory builds for an element: the element name in the builder's pattern.
CUIString class_of(const wchar_t* element)
{
    CUIString name;
    name.format(L"C%sUI", element);
    return name;
}

// The control an element's attribute list applies to. The scroll bars that containers make take
// the "VScrollBar" and "HScrollBar" default lists and the "vscrollbarstyle" and
// "hscrollbarstyle" lists; other names are elements the factory builds.
CControlUI* make_list_target(const wchar_t* element)
{
    const bool vertical = equals_no_case(element, L"VScrollBar"), horizontal = equals_no_case(element, L"HScrollBar");
    if (vertical || horizontal)
    {
        auto* bar = new CScrollBarUI;
        bar->set_horizontal(horizontal);
        return bar;
    }
    return CControlFactory::instance().create_control(class_of(element));
}

// The bar a container attribute gives an attribute list to: "VScrollBar" for
// "vscrollbarstyle", "HScrollBar" for "hscrollbarstyle", else null.
const wchar_t* scroll_bar_of_style(const wchar_t* attribute)
{
    if (equals_no_case(attribute, L"vscrollbarstyle")) return L"VScrollBar";
    if (equals_no_case(attribute, L"hscrollbarstyle")) return L"HScrollBar";
    return nullptr;
}

// Records the pairs of an attribute list as the control base reads them, instead of applying them.
class ListReader : public CControlUI
{
public:
    void apply_attribute(const wchar_t* name, const wchar_t* value) override
    {
        pairs.emplace_back(name ? name : L"", value ? value : L"");
    }
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
};

} // namespace

const wchar_t* kind_name(FindingKind kind)
{
    switch (kind)
    {
    case FindingKind::parse: return L"parse";
    case FindingKind::include: return L"include";
    case FindingKind::element: return L"element";
    case FindingKind::attribute: return L"attribute";
    case FindingKind::image: return L"image";
    case FindingKind::font: return L"font";
    case FindingKind::name: return L"name";
    case FindingKind::floating: return L"float";
    case FindingKind::unnamed: return L"unnamed";
    }
    return L"?";
}

// One window: its paint manager, the controls built so far and what its files declare.
class WindowCheck
{
public:
    explicit WindowCheck(SkinChecker& checker) : m_checker(checker) {}
    ~WindowCheck() { delete m_root; }
    WindowCheck(const WindowCheck&) = delete;
    WindowCheck& operator=(const WindowCheck&) = delete;

    void run(const std::wstring& file);

private:
    struct Site
    {
        std::wstring file;
        int line = 0;
    };
    // A control of the tree with where it was written; `order` is the order of the elements.
    struct Built
    {
        CControlUI* control;
        Site site;
        Site name_site;
        int order;
    };

    // `include` is the Include that names the file, null for the window's own file.
    void check_file(const std::wstring& name, CControlUI* parent, int depth, const Site* include);
    void register_file(SkinFile& file, CXmlNode root);
    void walk(SkinFile& file, CXmlNode node, CControlUI* parent, int depth);
    // One control element; `level_ends` is set when the builder stops building its siblings.
    void build(SkinFile& file, CXmlNode node, CControlUI* parent, int depth, bool* level_ends);
    void include(SkinFile& file, CXmlNode node, CControlUI* parent, int depth);
    void check_list(const Site& site, const wchar_t* list, const wchar_t* element, const std::wstring& label);
    void check_value(const Site& site, const wchar_t* name, const wchar_t* value);
    void check_image(const Site& site, const wchar_t* image_string);
    void drop(CControlUI* control);
    void check_fonts();
    void check_names();
    void check_accessible_names();
    void check_floats();
    void check_floats_in_layout(std::set<CControlUI*>& reported);
    void report(const Site& site, FindingKind kind, std::wstring text, bool allowed = false)
    {
        m_checker.report(site.file, site.line, kind, std::move(text), allowed);
    }

    SkinChecker& m_checker;
    CPaintManagerUI m_manager;                 // never attached to a window
    std::vector<std::wstring> m_chain;         // folded names of the files being walked, outermost first
    std::vector<std::wstring> m_chain_names;   // the same names as written
    std::set<int> m_fonts;                     // ids declared by the window's Font elements
    std::vector<std::pair<Site, int>> m_font_uses;
    std::vector<Built> m_built;
    int m_order = 0;
    CControlUI* m_root = nullptr;              // the first control at the window's top
    CUISize m_size;                            // the root Window's "size"
};

void WindowCheck::run(const std::wstring& file)
{
    check_file(file, nullptr, 0, nullptr);
    check_fonts();
    check_names();
    check_accessible_names();
    check_floats();
}

void WindowCheck::check_file(const std::wstring& name, CControlUI* parent, int depth, const Site* include)
{
    SkinFile file(name);
    if (!file.load())
    {
        if (include && file.error_line() == 0)
            report(*include, FindingKind::include, L"the Include of " + quoted(name.c_str()) + L" loads no file: " + file.error());
        else
            report(Site{name, file.error_line()}, FindingKind::parse, file.error());
        return;
    }
    CXmlNode root = file.document().root();
    if (!root.is_valid())
    {
        report(Site{name, 0}, FindingKind::parse, L"the file holds no element");
        return;
    }
    m_chain.push_back(folded(name));
    m_chain_names.push_back(name);
    register_file(file, root);
    if (m_chain.size() == 1 && equals_no_case(root.name(), L"Window"))
        for (int i = 0; i < root.attribute_count(); ++i)
        {
            const wchar_t* a = root.attribute_name(i);
            const Site site{name, file.line_of(root.attribute_offset(i))};
            if (equals_no_case(a, L"size"))
                m_size = attr::read_size(root.attribute_value(i));
            else if (is_image_attribute(a))
                check_image(site, root.attribute_value(i));
        }
    walk(file, root, parent, depth);
    m_chain.pop_back();
    m_chain_names.pop_back();
}

// The file's resource elements go to the manager through the builder's own registration;
// what they name is checked here.
void WindowCheck::register_file(SkinFile& file, CXmlNode root)
{
    CSkinBuilder::register_resources(root, &m_manager);
    for (CXmlNode node = root.first_child(); node.is_valid(); node = node.next_sibling())
    {
        const wchar_t* element = node.name();
        const Site site{file.name(), file.line_of(node)};
        const wchar_t* key = nullptr;   // the last "name" (or "id" of a Font)
        const wchar_t* value = nullptr;
        for (int i = 0; i < node.attribute_count(); ++i)
        {
            const wchar_t* a = node.attribute_name(i);
            if (equals_no_case(a, equals_no_case(element, L"Font") ? L"id" : L"name")) key = node.attribute_value(i);
            else if (equals_no_case(a, L"value")) value = node.attribute_value(i);
        }
        if (equals_no_case(element, L"Font"))
        {
            if (key && attr::read_int(key) >= 0) m_fonts.insert(static_cast<int>(attr::read_int(key)));
        }
        else if (equals_no_case(element, L"Image"))
        {
            if (key) check_image(site, key);
        }
        else if (equals_no_case(element, L"Default") && key && value)
            check_list(site, value, key, L"Default " + quoted(key));
        else if (equals_no_case(element, L"Style") && key && value)
            check_list(site, value, nullptr, L"Style " + quoted(key));
    }
}

void WindowCheck::walk(SkinFile& file, CXmlNode node, CControlUI* parent, int depth)
{
    for (CXmlNode child = node.first_child(); child.is_valid(); child = child.next_sibling())
    {
        const Site site{file.name(), file.line_of(child)};
        if (depth >= CXmlDocument::kMaxDepth)
        {
            report(site, FindingKind::element,
                   L"controls nest deeper than " + std::to_wstring(static_cast<int>(CXmlDocument::kMaxDepth)) +
                       L" levels here, includes counted");
            return;
        }
        const wchar_t* element = child.name();
        if (is_resource_element(element))
        {
            if (node.offset() != file.document().root().offset())
                report(site, FindingKind::element,
                       quoted(element) + L" is read only among the root's children; here it is ignored");
            continue;
        }
        if (equals_no_case(element, L"Include"))
        {
            include(file, child, parent, depth);
            continue;
        }
        bool level_ends = false;
        build(file, child, parent, depth, &level_ends);
        if (level_ends)
            return;
    }
}

void WindowCheck::build(SkinFile& file, CXmlNode node, CControlUI* parent, int depth, bool* level_ends)
{
    const wchar_t* element = node.name();
    const Site site{file.name(), file.line_of(node)};
    const CUIString class_name = class_of(element);
    CControlUI* control = CControlFactory::instance().create_control(class_name);
    if (!control)
    {
        report(site, FindingKind::element,
               CControlFactory::instance().is_registered(class_name)
                   ? quoted(element) + L" names a control this engine does not build; it is skipped with its children"
                   : L"no control class is named " + quoted(element) + L"; it is skipped with its children");
        return;
    }
    const int order = m_order++;
    if (node.has_children())
        walk(file, node, control, depth + 1);
    if (parent)
    {
        auto* container = static_cast<IContainerUI*>(parent->query_interface(L"IContainer"));
        if (!container)
        {
            report(site, FindingKind::element,
                   quoted(element) + L" and the elements after it are dropped: " + parent->get_type_name() +
                       L" holds no controls");
            drop(control);
            *level_ends = true;
            return;
        }
        if (!container->add(control))
        {
            report(site, FindingKind::element, quoted(element) + L" is refused by its container");
            drop(control);
            return;
        }
    }
    else if (m_root)
    {
        report(site, FindingKind::element,
               quoted(element) + L" is dropped: a window shows only the first control at its top");
        drop(control);
        return;
    }
    else
        m_root = control;

    Built built{control, site, site, order};
    control->set_manager(&m_manager, nullptr, false);
    if (const wchar_t* list = m_manager.get_default_attribute_list(element))
        control->apply_attribute_list(list);
    for (int i = 0; i < node.attribute_count(); ++i)
    {
        const wchar_t* a = node.attribute_name(i);
        const wchar_t* v = node.attribute_value(i);
        const Site at{file.name(), file.line_of(node.attribute_offset(i))};
        if (!control->apply_attribute_checked(a, v))
            report(at, FindingKind::attribute,
                   equals_no_case(a, L"style")
                       ? L"style " + quoted(v) + L" is declared by no Style element"
                       : std::wstring(L"no class of ") + control->get_type_name() + L" applies " + quoted(a));
        else if (const wchar_t* bar = scroll_bar_of_style(a))
        {
            // A style name was checked with its Style element; a list in place is checked here.
            if (!m_manager.get_style(v)) check_list(at, v, bar, quoted(a));
        }
        else
            check_value(at, a, v);
        if (equals_no_case(a, L"name")) built.name_site = at;
    }
    control->set_manager(nullptr, nullptr, false);
    m_built.push_back(built);
}

void WindowCheck::include(SkinFile& file, CXmlNode node, CControlUI* parent, int depth)
{
    const Site site{file.name(), file.line_of(node)};
    if (!node.has_attributes())
        return;
    long count = 1;
    wchar_t source[500] = L"";
    wchar_t buffer[32] = L"";
    if (node.attribute_value(L"count", buffer, 32)) count = attr::read_int(buffer);
    if (!node.attribute_value(L"source", source, 500) || source[0] == L'\0')
    {
        report(site, FindingKind::include, L"an Include without \"source\" includes nothing");
        return;
    }
    if (count > CSkinBuilder::kMaxIncludeCount)
    {
        report(site, FindingKind::include,
               L"count " + std::to_wstring(count) + L" is above " +
                   std::to_wstring(static_cast<int>(CSkinBuilder::kMaxIncludeCount)) +
                   L": the engine refuses the whole skin");
    }
    if (count <= 0 || source[0] == L'<')
        return;   // nothing, or markup written in place
    const wchar_t* path = CResourceCatalog::instance().xml_path(source);
    const std::wstring name = path ? path : source;
    const std::wstring key = folded(name);
    m_checker.m_included.insert(key);
    const auto open = std::find(m_chain.begin(), m_chain.end(), key);
    if (open != m_chain.end())
    {
        std::wstring cycle;
        for (auto it = m_chain_names.begin() + (open - m_chain.begin()); it != m_chain_names.end(); ++it)
            cycle += *it + L" -> ";
        report(site, FindingKind::include, L"the Include of " + quoted(source) + L" closes a cycle: " + cycle + name);
        return;
    }
    const int first = m_order;
    check_file(name, parent, depth, &site);
    if (count < 2)
        return;
    // Each repetition builds the same named controls again.
    for (const Built& b : m_built)
        if (b.order >= first && !b.control->get_name().is_empty())
            report(site, FindingKind::name,
                   L"count " + std::to_wstring(count) + L" repeats the named control " +
                       quoted(b.control->get_name().data()) + L" (" + b.name_site.file + L":" +
                       std::to_wstring(b.name_site.line) + L")");
}

// An attribute list of a Default or Style element: each pair as the control base reads it.
// The classes a Default list applies to are known from its name; a style may go to any control.
void WindowCheck::check_list(const Site& site, const wchar_t* list, const wchar_t* element, const std::wstring& label)
{
    ListReader reader;
    reader.set_manager(&m_manager, nullptr, false);
    reader.apply_attribute_list(list);
    reader.set_manager(nullptr, nullptr, false);
    std::unique_ptr<CControlUI> target(element ? make_list_target(element) : nullptr);
    if (target) target->set_manager(&m_manager, nullptr, false);
    for (const auto& pair : reader.pairs)
    {
        if (target && !target->apply_attribute_checked(pair.first.c_str(), pair.second.c_str()))
            report(site, FindingKind::attribute,
                   label + L": no class of " + target->get_type_name() + L" applies " + quoted(pair.first.c_str()));
        else
            check_value(site, pair.first.c_str(), pair.second.c_str());
    }
    if (target) target->set_manager(nullptr, nullptr, false);
}

void WindowCheck::check_value(const Site& site, const wchar_t* name, const wchar_t* value)
{
    if (is_image_attribute(name))
        check_image(site, value);
    else if (is_font_attribute(name) && attr::read_int(value) >= 0)
        m_font_uses.emplace_back(site, static_cast<int>(attr::read_int(value)));
}

// The image an image string names, found and decoded as the engine's image loader does. Images
// given by resource id and type live in the program, not in the skin: they are not checked.
void WindowCheck::check_image(const Site& site, const wchar_t* image_string)
{
    ImageDrawSpec spec;
    spec.parse(image_string, nullptr);
    if (!spec.resource_type.is_empty() || spec.image_name.is_empty())
        return;
    const wchar_t* image = spec.image_name.data();
    switch (m_checker.find_image(image))
    {
    case ImageFound::yes:
        for (const std::wstring& problem : m_checker.variant_problems(image)) report(site, FindingKind::image, problem);
        break;
    case ImageFound::missing:
    {
        const bool allowed = m_checker.is_allowed_missing(image);
        report(site, FindingKind::image,
               quoted(image) + L" resolves to no file or archive member" + (allowed ? L" (allowed)" : L""), allowed);
        break;
    }
    case ImageFound::undecodable:
        report(site, FindingKind::image, quoted(image) + L" is no image the engine decodes");
        break;
    }
}

// Deletes a control the builder would not keep, and forgets it and its children.
void WindowCheck::drop(CControlUI* control)
{
    auto inside = [control](CControlUI* c) {
        for (; c; c = c->get_parent())
            if (c == control) return true;
        return false;
    };
    m_built.erase(std::remove_if(m_built.begin(), m_built.end(), [&](const Built& b) { return inside(b.control); }),
                  m_built.end());
    delete control;
}

void WindowCheck::check_fonts()
{
    for (const auto& use : m_font_uses)
        if (!m_fonts.count(use.second))
            report(use.first, FindingKind::font, L"font " + std::to_wstring(use.second) + L" is declared by no Font element");
}

void WindowCheck::check_names()
{
    std::vector<const Built*> ordered;
    for (const Built& b : m_built) ordered.push_back(&b);
    std::sort(ordered.begin(), ordered.end(), [](const Built* a, const Built* b) { return a->order < b->order; });
    std::map<std::wstring, const Built*> first;
    for (const Built* b : ordered)
    {
        const std::wstring name = b->control->get_name().data();
        if (name.empty()) continue;
        auto seen = first.emplace(name, b);
        if (!seen.second)
            report(b->name_site, FindingKind::name,
                   L"the name " + quoted(name.c_str()) + L" is taken by the control at " +
                       seen.first->second->name_site.file + L":" + std::to_wstring(seen.first->second->name_site.line));
    }
}

// A screen reader says nothing for a focusable control without a name: an image button needs
// "accessiblename". Controls the keyboard cannot reach are not asked for one.
void WindowCheck::check_accessible_names()
{
    for (const Built& b : m_built)
    {
        CControlUI* c = b.control;
        if (!(c->get_control_flags() & UIFLAG_TABSTOP) || !accessible_name(c).is_empty()) continue;
        const CUIString name = c->get_name();
        report(b.site, FindingKind::unnamed,
               (name.is_empty() ? std::wstring(L"a ") + c->get_type_name() : L"the control " + quoted(name.data())) +
                   L" takes the keyboard focus but has no text and no accessiblename");
    }
}

// Lays the tree out at the window's size with every page of every tab layout shown in turn.
// Hidden float controls are shown for the check: they stand outside the flow, so the others
// keep their places, and code may show them later.
void WindowCheck::check_floats()
{
    if (!m_root || m_size.cx <= 0 || m_size.cy <= 0)
        return;
    std::vector<CTabLayoutUI*> tabs;
    for (const Built& b : m_built)
    {
        if (b.control->is_float() && !b.control->is_self_visible()) b.control->set_visible(true);
        if (auto* tab = static_cast<CTabLayoutUI*>(b.control->query_interface(L"TabLayout"))) tabs.push_back(tab);
    }
    std::set<CControlUI*> reported;
    check_floats_in_layout(reported);
    for (CTabLayoutUI* tab : tabs)
    {
        const int shown = tab->get_cur_sel();
        for (int i = 0; i < tab->get_count(); ++i)
            if (i != shown && tab->select_item(i)) check_floats_in_layout(reported);
        if (shown >= 0) tab->select_item(shown);
    }
}

void WindowCheck::check_floats_in_layout(std::set<CControlUI*>& reported)
{
    m_root->set_pos(CUIRect(0, 0, m_size.cx, m_size.cy), false);
    for (const Built& b : m_built)
    {
        CControlUI* c = b.control;
        CControlUI* parent = c->get_parent();
        if (!c->is_float() || !parent || !c->is_visible() || reported.count(c)) continue;
        const CUIRect r = c->get_pos();
        const CUIRect p = parent->get_pos();
        if (rect_is_empty(r) || rect_contains(p, r))
            continue;
        reported.insert(c);
        const CUIString name = c->get_name();
        report(b.site, FindingKind::floating,
               (name.is_empty() ? std::wstring(L"the float ") + c->get_type_name()
                                : L"the float control " + quoted(name.data())) +
                   L" at " + rect_text(r) + L" reaches outside its parent at " + rect_text(p));
    }
}

void SkinChecker::load_catalog()
{
    CResourceBytes bytes;
    const ResourceReadResult r = CResourceSource::read_source_file(L"res.xml", CXmlDocument::kMaxFileSize, &bytes);
    if (r == RESOURCE_OPEN_FAILED || r == RESOURCE_NOT_IN_ZIP)
        return;   // no catalog: names pass through unchanged
    SkinFile file(L"res.xml");
    if (!file.load())
        report(file.name(), file.error_line(), FindingKind::parse, file.error());
    else
        CResourceCatalog::instance().load_from_memory(bytes.data(), bytes.size());
}

void SkinChecker::check_window(const std::wstring& file)
{
    WindowCheck check(*this);
    check.run(file);
}

int SkinChecker::problem_count() const
{
    return static_cast<int>(std::count_if(m_findings.begin(), m_findings.end(), [](const Finding& f) { return !f.allowed; }));
}

void SkinChecker::report(const std::wstring& file, int line, FindingKind kind, std::wstring text, bool allowed)
{
    // A file included twice reports its faults once.
    for (const Finding& f : m_findings)
        if (f.file == file && f.line == line && f.kind == kind && f.text == text) return;
    m_findings.push_back(Finding{file, line, kind, std::move(text), allowed});
}

// The image found and decoded as the engine's image loader does, once per name. Images given by
// resource id and type live in the program, not in the skin: they are not looked for.
ImageFound SkinChecker::find_image(const std::wstring& image)
{
    const auto known = m_images.find(image);
    if (known != m_images.end())
        return known->second;
    ImageFound found = ImageFound::yes;
    const wchar_t* path = CResourceCatalog::instance().image_path(image.c_str());
    CResourceBytes bytes;
    if (!CResourceSource::read_named_file(path ? path : image.c_str(), &bytes))
        found = ImageFound::missing;
    else if (ImageRecord* record = load_image(image.c_str(), nullptr, 0))
        destroy_image(record);
    else
        found = ImageFound::undecodable;
    m_images.emplace(image, found);
    return found;
}

const std::vector<std::wstring>& SkinChecker::variant_problems(const std::wstring& image)
{
    const auto known = m_variant_problems.find(image);
    if (known != m_variant_problems.end()) return known->second;
    std::vector<std::wstring>& problems = m_variant_problems[image];
    const wchar_t* mapped = CResourceCatalog::instance().image_path(image.c_str());
    const wchar_t* path = mapped ? mapped : image.c_str();
    CResourceBytes bytes;
    DecodedImage base;
    if (!CResourceSource::read_named_file(path, &bytes) || !decode_image(bytes.data(), bytes.size(), &base))
        return problems;
    for (int i = 0; i < kVariantPercentCount; ++i)
    {
        const int percent = kVariantPercents[i];
        if (percent == 100) continue;
        for (const bool jpeg : {false, true})
        {
            const CUIString name = variant_name(path, percent, jpeg);
            CResourceBytes variant_bytes;
            if (!CResourceSource::read_named_file(name, &variant_bytes)) continue;
            DecodedImage variant;
            if (!decode_image(variant_bytes.data(), variant_bytes.size(), &variant))
            {
                problems.push_back(quoted(name.data()) + L" is no image the engine decodes");
                continue;
            }
            const int want_w = dpi::scale(base.width, percent), want_h = dpi::scale(base.height, percent);
            if (std::abs(variant.width - want_w) > 1 || std::abs(variant.height - want_h) > 1)
                problems.push_back(quoted(name.data()) + L" is " + std::to_wstring(variant.width) + L"x" +
                                   std::to_wstring(variant.height) + L", not " + std::to_wstring(want_w) + L"x" +
                                   std::to_wstring(want_h) + L" (" + std::to_wstring(base.width) + L"x" +
                                   std::to_wstring(base.height) + L" at " + std::to_wstring(percent) + L" %)");
        }
    }
    return problems;
}

bool SkinChecker::is_included(const std::wstring& file) const { return m_included.count(folded(file)) != 0; }

bool SkinChecker::is_allowed_missing(const std::wstring& image) const
{
    for (const std::wstring& name : m_allowed_images)
        if (equals_no_case(name.c_str(), image.c_str())) return true;
    return false;
}

} // namespace Lomar
