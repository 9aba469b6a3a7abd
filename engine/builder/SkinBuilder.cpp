/*
 * Turns skin markup (a resource id, inline markup or a file) into a tree of controls. load fills
 * m_document, and build registers the root's resource elements and Window attributes with the
 * manager. build_level then walks the elements recursively, creating each control through the
 * factory or the callback. An Include starts an inner CSkinBuilder that shares the outer builder's
 * Build through m_build and links back through m_including, so load, character and control limits
 * count across the whole build, and cycles are found by walking that chain. Only the outermost
 * build calls finish, which takes back everything a failed build created.
 */
#include "builder/SkinBuilder.h"

#include <cwchar>

#include "builder/ControlFactory.h"
#include "builder/DialogBuilderCallback.h"
#include "controls/ContainerUI.h"
#include "controls/ControlUI.h"
#include "core/AttributeValues.h"
#include "core/UIText.h"
#include "resources/ResourceCatalog.h"
#include "window/PaintManagerUI.h"

namespace Lomar {

namespace {

using attr::read_bool;
using attr::read_color;
using attr::read_int;
using attr::read_rect;
using attr::read_size;

// These are the elements register_resources handles. build_level skips them at every level, so one
// nested below the root neither builds a control nor registers anything.
bool is_resource_only(const wchar_t* name)
{
    return equals_no_case(name, L"Image") || equals_no_case(name, L"Font") || equals_no_case(name, L"Default") ||
           equals_no_case(name, L"Style") || equals_no_case(name, L"Import");
}

// A resource id made by MAKEINTRESOURCEW is a pointer value below 0x10000, so the pointer value
// itself picks the case and such a skin is never read as text.
bool is_numeric_id(const wchar_t* skin)
{
    return reinterpret_cast<uintptr_t>(skin) < 0x10000;
}

} // namespace

CSkinBuilder::CSkinBuilder() {}

// Resets the shared state for a new outermost build, so the error, counters and top-level list
// start empty and m_build points at this builder's own Build. Inner builders never call this,
// because build_include points their m_build at the outer one.
void CSkinBuilder::begin(CControlUI* parent)
{
    m_own_build = Build();
    m_own_build.parent = parent;
    m_build = &m_own_build;
}

CControlUI* CSkinBuilder::create(const wchar_t* skin, const wchar_t* type, IDialogBuilderCallback* callback,
                                 CPaintManagerUI* manager, CControlUI* parent)
{
    // An inner builder (m_including set) keeps the shared Build it was given; only an outermost
    // create starts fresh.
    if (!m_including) begin(parent);
    if (!load(skin, type)) return nullptr;
    return build(callback, manager, parent);
}

CControlUI* CSkinBuilder::create(IDialogBuilderCallback* callback, CPaintManagerUI* manager, CControlUI* parent)
{
    if (!m_including) begin(parent);
    return build(callback, manager, parent);
}

// m_source is named before the document is read, so the cycle and load limits are checked without
// reading the file. For id 7 it becomes "#7"; for a file it is the catalog path when xml_path has
// one, else the name as given. Inline markup leaves m_source unchanged, which is empty for a new
// builder, and empty names never count as a cycle.
bool CSkinBuilder::load(const wchar_t* skin, const wchar_t* type)
{
    if (!skin) return false;
    if (is_numeric_id(skin))
    {
        // FindResourceW needs a resource type to go with the id.
        if (!type) return false;
        m_source.format(L"#%u", static_cast<unsigned>(reinterpret_cast<uintptr_t>(skin)));
    }
    else if (skin[0] != L'<')
    {
        const wchar_t* path = CResourceCatalog::instance().xml_path(skin);
        m_source = path ? path : skin;
    }
    if (m_including)
    {
        // Every load by an include in the whole build counts here, even one whose file then fails
        // to load. The 10001st load fails the build.
        if (++m_build->include_loads > kMaxIncludeLoads)
        {
            CUIString message;
            message.format(L"Includes load more than %d files", static_cast<int>(kMaxIncludeLoads));
            return fail(message);
        }
        // Only this builder's own ancestors are compared, so two sibling Includes of the same file
        // are not a cycle. A file that includes itself, directly or through others, is.
        if (!m_source.is_empty() && m_including->source_in_chain(m_source))
        {
            // The message grows from the innermost source outwards, prefixing each ancestor: a.xml
            // including b.xml including a.xml reads "a.xml > b.xml > a.xml". Inline markup in the
            // chain shows as "(markup)".
            CUIString chain = m_source;
            for (const CSkinBuilder* b = m_including; b; b = b->m_including)
                chain = (b->m_source.is_empty() ? CUIString(L"(markup)") : b->m_source) + L" > " + chain;
            return fail(CUIString(L"Include cycle: ") + chain);
        }
    }
    bool loaded;
    if (is_numeric_id(skin))
    {
        // Resources come from the module given to set_resource_module, or from the executable when
        // none is set.
        HINSTANCE module = m_module ? m_module : GetModuleHandleW(nullptr);
        HRSRC res = FindResourceW(module, skin, type);
        HGLOBAL data = res ? LoadResource(module, res) : nullptr;
        const void* bytes = data ? LockResource(data) : nullptr;
        // m_type is kept only after a successful parse; build_include then reads this skin's
        // Include sources as resource ids of the same type.
        loaded = bytes &&
                 m_document.load_from_memory(static_cast<const unsigned char*>(bytes), SizeofResource(module, res));
        if (loaded) m_type = type;
    }
    else if (skin[0] != L'<')
        loaded = m_document.load_from_file(m_source);
    else
        loaded = m_document.load(skin);
    // A failed load returns false without calling fail(), so the build is not marked failed. A
    // missing include builds nothing while its siblings still build, and the reason stays in the
    // document.
    if (!loaded) return false;
    if (m_including)
    {
        // The character total is shared through Build, so it sums every included file of the
        // build.
        m_build->included_characters += m_document.length();
        if (m_build->included_characters > static_cast<size_t>(kMaxIncludedCharacters))
            return fail(L"Includes load more than 16 Mi characters");
    }
    return true;
}

// Names are compared as the resource source finds files: letter case and the kind of slash
// do not matter.
bool CSkinBuilder::source_in_chain(const CUIString& source) const
{
    // Each character is folded to lower case and '/' is read as '\\' before comparing, so
    // "sub/b.xml" matches "SUB\\B.XML". The loop ends at the first difference or at the terminator
    // both strings reach together.
    auto same = [](const wchar_t* a, const wchar_t* b) {
        for (;; ++a, ++b)
        {
            wchar_t x = fold_lower(*a == L'/' ? L'\\' : *a), y = fold_lower(*b == L'/' ? L'\\' : *b);
            if (x != y) return false;
            if (x == 0) return true;
        }
    };
    // Walks from this builder up through each builder whose Include led here, skipping unnamed
    // inline sources.
    for (const CSkinBuilder* b = this; b; b = b->m_including)
        if (!b->m_source.is_empty() && same(b->m_source, source)) return true;
    return false;
}

// Only the first failure's message is kept, so error_message names the fault that stopped the
// build rather than a later one raised while the levels unwind. It returns false so that callers
// can write return fail(...).
bool CSkinBuilder::fail(const CUIString& message)
{
    if (!m_build->failed)
    {
        m_build->failed = true;
        m_build->error = message;
    }
    return false;
}

CControlUI* CSkinBuilder::build(IDialogBuilderCallback* callback, CPaintManagerUI* manager, CControlUI* parent)
{
    m_callback = callback;
    CXmlNode root = m_document.root();
    CControlUI* result = nullptr;
    if (root.is_valid())
    {
        // Resources and window attributes need a manager; without one, only controls are built.
        if (manager)
        {
            register_resources(root, manager);
            // This also runs for each included file whose root is a Window element.
            if (equals_no_case(root.name(), L"Window") && manager->get_window())
                apply_window_attributes(root, manager);
        }
        // Controls start at m_base_depth + 1. The outermost skin's top controls are level 1, and
        // an include's top controls sit one level below the Include element's own level.
        result = build_level(root, parent, manager, m_base_depth + 1);
    }
    // An inner builder hands its first control up to build_include, and cleanup happens once, in
    // the outermost builder, for everything the build made.
    return m_including ? result : finish(result);
}

CControlUI* CSkinBuilder::finish(CControlUI* result)
{
    Build& b = *m_build;
    // Top-level controls are taken back in reverse order of creation. They are removed from the
    // given parent when it is a container, and deleted otherwise.
    if (b.failed)
    {
        auto* container = b.parent ? static_cast<IContainerUI*>(b.parent->query_interface(L"IContainer")) : nullptr;
        for (auto it = b.top_level.rbegin(); it != b.top_level.rend(); ++it)
            if (container)
                container->remove(*it);
            else
                delete *it;
        b.top_level.clear();
        return nullptr;
    }
    // With no parent, each top-level control other than the one returned has no owner and is
    // deleted. A skin with two top-level Labels returns the first and deletes the second.
    if (!b.parent)
        for (CControlUI* c : b.top_level)
            if (c != result) delete c;
    b.top_level.clear();
    return result;
}

// Only the root's direct children are read. For each element, attributes it does not know are
// ignored, and a repeated attribute overrides an earlier one.
void CSkinBuilder::register_resources(CXmlNode root, CPaintManagerUI* manager)
{
    for (CXmlNode node = root.first_child(); node.is_valid(); node = node.next_sibling())
    {
        const wchar_t* name = node.name();
        const int n = node.attribute_count();
        if (equals_no_case(name, L"Image"))
        {
            const wchar_t *image = nullptr, *restype = nullptr;
            uint32_t mask = 0;
            bool shared = false;
            for (int i = 0; i < n; ++i)
            {
                const wchar_t* a = node.attribute_name(i);
                const wchar_t* v = node.attribute_value(i);
                if (equals_no_case(a, L"name")) image = v;
                else if (equals_no_case(a, L"restype")) restype = v;
                else if (equals_no_case(a, L"mask")) mask = read_color(v);
                else if (equals_no_case(a, L"shared")) shared = read_bool(v);
            }
            // An Image without a name registers nothing; a missing restype stays null and a
            // missing mask stays 0.
            if (image) manager->add_image(image, restype, mask, false, shared);
        }
        else if (equals_no_case(name, L"Font"))
        {
            // A Font defaults to size 12 and no id. One without an id, or with a negative id,
            // registers nothing, not even as the default font.
            int id = -1, size = 12;
            const wchar_t* face = nullptr;
            bool bold = false, underline = false, italic = false, is_default = false, shared = false;
            for (int i = 0; i < n; ++i)
            {
                const wchar_t* a = node.attribute_name(i);
                const wchar_t* v = node.attribute_value(i);
                if (equals_no_case(a, L"id")) id = static_cast<int>(read_int(v));
                else if (equals_no_case(a, L"name")) face = v;
                else if (equals_no_case(a, L"size")) size = static_cast<int>(read_int(v));
                else if (equals_no_case(a, L"bold")) bold = read_bool(v);
                else if (equals_no_case(a, L"underline")) underline = read_bool(v);
                else if (equals_no_case(a, L"italic")) italic = read_bool(v);
                else if (equals_no_case(a, L"default")) is_default = read_bool(v);
                else if (equals_no_case(a, L"shared")) shared = read_bool(v);
            }
            if (id >= 0)
            {
                manager->add_font(id, face, size, bold, underline, italic, shared);
                if (is_default) manager->set_default_font(face, size, bold, underline, italic, shared);
            }
        }
        else if (equals_no_case(name, L"Default") || equals_no_case(name, L"Style"))
        {
            const wchar_t *key = nullptr, *value = nullptr;
            bool shared = false;
            for (int i = 0; i < n; ++i)
            {
                const wchar_t* a = node.attribute_name(i);
                const wchar_t* v = node.attribute_value(i);
                if (equals_no_case(a, L"name")) key = v;
                else if (equals_no_case(a, L"value")) value = v;
                else if (equals_no_case(a, L"shared")) shared = read_bool(v);
            }
            // A Default or Style without a name is skipped, and a missing value registers the
            // empty text.
            if (!key) continue;
            if (equals_no_case(name, L"Default"))
                manager->add_default_attribute_list(key, value ? value : L"", shared);
            else
                manager->add_style(key, value ? value : L"", shared);
        }
        else if (equals_no_case(name, L"Import"))
        {
            // Only fontfile is read, so an Import without it does nothing.
            const wchar_t* file = nullptr;
            for (int i = 0; i < n; ++i)
                if (equals_no_case(node.attribute_name(i), L"fontfile")) file = node.attribute_value(i);
            if (file) manager->import_font_file(file);
        }
    }
}

// Each value is parsed as a rect, a size and a number up front, and each branch takes the form its
// setter needs. Most names match in any letter case, but layeredopacity, layered, bktrans,
// layeredimage and noactivate match only in lower case. Any other name goes to the focus-mark
// handler and, if that handler does not take it, to the shadow handler.
void CSkinBuilder::apply_window_attributes(CXmlNode root, CPaintManagerUI* m)
{
    const int n = root.attribute_count();
    for (int i = 0; i < n; ++i)
    {
        const wchar_t* a = root.attribute_name(i);
        const wchar_t* v = root.attribute_value(i);
        auto exact = [a](const wchar_t* name) { return std::wcscmp(a, name) == 0; };
        const CUIRect r = read_rect(v);
        const CUISize s = read_size(v);
        const int number = static_cast<int>(read_int(v));
        // Only size passes through the manager's scale; the other sizes reach their setters as
        // written.
        if (equals_no_case(a, L"size"))
            m->set_initial_size(m->scale(s.cx), m->scale(s.cy));
        else if (equals_no_case(a, L"sizebox")) m->set_sizebox(r);
        else if (equals_no_case(a, L"caption")) m->set_caption_rect(r);
        else if (equals_no_case(a, L"roundcorner")) m->set_round_corner(s.cx, s.cy);
        else if (equals_no_case(a, L"mininfo")) m->set_min_info(s.cx, s.cy);
        else if (equals_no_case(a, L"maxinfo")) m->set_max_info(s.cx, s.cy);
        else if (equals_no_case(a, L"showdirty")) m->set_show_update_rect(read_bool(v));
        else if (equals_no_case(a, L"opacity") || equals_no_case(a, L"alpha")) m->set_opacity(static_cast<uint8_t>(number));
        else if (exact(L"layeredopacity")) m->set_layered_opacity(static_cast<uint8_t>(number));
        else if (exact(L"layered") || exact(L"bktrans")) m->set_layered(read_bool(v));
        else if (exact(L"layeredimage"))
        {
            // Attributes apply in document order, so a later layered="false" can still turn
            // layering off again.
            m->set_layered(true);
            m->set_layered_image(v);
        }
        else if (exact(L"noactivate")) m->set_no_activate(read_bool(v));
        else if (equals_no_case(a, L"disabledfontcolor")) m->set_default_disabled_color(read_color(v));
        else if (equals_no_case(a, L"defaultfontcolor")) m->set_default_font_color(read_color(v));
        else if (equals_no_case(a, L"linkfontcolor")) m->set_default_link_font_color(read_color(v));
        else if (equals_no_case(a, L"linkhoverfontcolor")) m->set_default_link_hover_font_color(read_color(v));
        else if (equals_no_case(a, L"selectedcolor")) m->set_default_selected_back_color(read_color(v));
        else if (equals_no_case(a, L"gdiplustext")) m->set_use_gdiplus_text(read_bool(v));
        else if (equals_no_case(a, L"textrenderinghint")) m->set_text_rendering_hint(number);
        else if (equals_no_case(a, L"tooltiphovertime")) m->set_hover_time(number);
        else if (!m->apply_focus_mark_attribute(a, v))
            m->apply_shadow_attribute(a, v);
    }
}

// An Include without attributes, without a source, or with a count of 0 or less builds nothing and
// does not fail the build. count defaults to 1, and source is read into at most 500 characters.
CControlUI* CSkinBuilder::build_include(const CXmlNode& node, CControlUI* parent, CPaintManagerUI* manager,
                                        int depth)
{
    if (!node.has_attributes()) return nullptr;
    long count = 1;
    wchar_t source[500] = L"";
    wchar_t buffer[32] = L"";
    if (node.attribute_value(L"count", buffer, 32)) count = read_int(buffer);
    if (!node.attribute_value(L"source", source, 500) || source[0] == L'\0' || count <= 0) return nullptr;
    // A count above 1000 fails the whole build before any file loads; count 2000000000 of row.xml
    // gives "Include count 2000000000 of row.xml is above 1000".
    if (count > kMaxIncludeCount)
    {
        CUIString message;
        message.format(L"Include count %ld of %s is above %d", count, source, static_cast<int>(kMaxIncludeCount));
        fail(message);
        return nullptr;
    }
    // An include nests one level deeper, so that chains of includes meet the depth limit too.
    if (depth > CXmlDocument::kMaxDepth)
    {
        fail(L"Controls nested too deeply");
        return nullptr;
    }
    CControlUI* result = nullptr;
    // Each copy uses a fresh inner builder that loads and builds the source again and shares
    // m_build, so counts and failure are common and the loop stops at the first failure. The
    // copies' controls go straight to parent, beside the Include's siblings.
    for (long i = 0; i < count && !m_build->failed; ++i)
    {
        CSkinBuilder inner;
        inner.set_resource_module(m_module);
        inner.m_including = this;
        inner.m_base_depth = depth;
        inner.m_build = m_build;
        CControlUI* built;
        // A skin loaded from a resource reads its Include sources as resource ids of its own type;
        // otherwise they are file names or markup.
        if (m_type)
            built = inner.create(MAKEINTRESOURCEW(read_int(source)), m_type, m_callback, manager, parent);
        else
            built = inner.create(source, nullptr, m_callback, manager, parent);
        // The first non-null control over all copies is returned, the same rule build_level uses.
        if (!result) result = built;
    }
    return result;
}

// depth: the nesting level of the controls made here (a skin's top level is 1, plus the levels
// of the includes that led to it).
CControlUI* CSkinBuilder::build_level(const CXmlNode& node, CControlUI* parent, CPaintManagerUI* manager, int depth)
{
    CControlUI* result = nullptr;
    // The build stops as soon as any level, here or in an include, calls fail, since m_build is
    // shared.
    for (CXmlNode child = node.first_child(); child.is_valid() && !m_build->failed; child = child.next_sibling())
    {
        const wchar_t* element = child.name();
        if (is_resource_only(element)) continue;
        if (equals_no_case(element, L"Include"))
        {
            // The Include is not a control itself. Its controls join this level's parent, and its
            // own depth check guards chains of includes.
            CControlUI* built = build_include(child, parent, manager, depth);
            if (!result) result = built;
            continue;
        }

        CUIString class_name;
        // Element names become class names: "Button" becomes "CButtonUI", which the factory
        // matches in any case. A name registered without a creator, as CEditUI is, yields null
        // like an unknown one.
        class_name.format(L"C%sUI", element);
        CControlUI* control = CControlFactory::instance().create_control(class_name);
        // The callback is asked only when the factory returns null, and it receives the element
        // name as written.
        if (!control && m_callback) control = m_callback->create_control(element);
        // An element that neither the factory nor the callback creates is skipped with all its
        // children, and the build goes on.
        if (!control) continue;
        // Controls are counted on creation across all includes. The 20001st control, or any
        // control deeper than the parser's limit, fails the build. The new control is deleted here
        // because nothing holds it yet.
        if (depth > CXmlDocument::kMaxDepth || ++m_build->controls > kMaxControls)
        {
            delete control;
            CUIString message(L"Controls nested too deeply");
            // The message names depth when the depth is over the limit, and the control count
            // otherwise.
            if (depth <= CXmlDocument::kMaxDepth)
                message.format(L"Skin creates more than %d controls", static_cast<int>(kMaxControls));
            fail(message);
            break;
        }

        // Children are built before this control is added to its parent or gets its attributes,
        // with the control as their parent.
        if (child.has_children()) build_level(child, control, manager, depth + 1);
        // A failure among the children discards this control and stops this level as well.
        if (m_build->failed)
        {
            delete control;
            break;
        }

        if (parent)
        {
            auto* container = static_cast<IContainerUI*>(parent->query_interface(L"IContainer"));
            // A parent that is not a container ends the whole level. The control is deleted and no
            // later sibling is tried, so the second of two Labels inside a Button is never
            // reached.
            if (!container)
            {
                delete control;
                return result;
            }
            // A control the container refuses is deleted, and the next sibling is still tried.
            if (!container->add(control))
            {
                delete control;
                continue;
            }
        }
        // Only controls placed directly under the outermost parent are tracked. With a null
        // parent, this also covers the top controls of includes made at the root level.
        if (parent == m_build->parent) m_build->top_level.push_back(control);
        if (manager)
        {
            control->set_manager(manager, nullptr, false);
            // The default list is looked up by the element name as written, so in the tests
            // <button> does not get the list registered for Button.
            if (const wchar_t* list = manager->get_default_attribute_list(element)) control->apply_attribute_list(list);
        }
        // Element attributes apply after the default list and in document order, so a later
        // attribute wins over an earlier one and over the list.
        for (int i = 0; i < child.attribute_count(); ++i)
            control->apply_attribute(child.attribute_name(i), child.attribute_value(i));
        // The manager is attached only while attributes apply, and detached again afterwards;
        // attaching the finished tree is left to the caller.
        if (manager) control->set_manager(nullptr, nullptr, false);
        if (!result) result = control;
    }
    return result;
}

} // namespace Lomar
