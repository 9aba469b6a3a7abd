// CSkinBuilder: a skin file to a control tree, with the skin's resources and window settings.
#pragma once

#include <windows.h>

#include <vector>

#include "core/UIString.h"
#include "markup/XmlDocument.h"

namespace Lomar {

class CControlUI;
class CPaintManagerUI;
class IDialogBuilderCallback;

class CSkinBuilder
{
public:
    // Limits that keep a skin from crashing or stalling the engine. A skin that passes one
    // fails to build as a whole (create returns null and error_message says why).
    enum
    {
        kMaxIncludeCount = 1000,            // "count" of one Include
        kMaxIncludeLoads = 10000,           // files that includes load in one build
        kMaxIncludedCharacters = 16 << 20,  // characters of those files together
        kMaxControls = 20000,               // controls one build creates, includes counted
    };

    CSkinBuilder();

    // skin: a numeric resource id (below 65536, with a type), markup starting with '<', or a
    // skin file name. Returns the first top-level control, or null.
    CControlUI* create(const wchar_t* skin, const wchar_t* type = nullptr, IDialogBuilderCallback* callback = nullptr,
                       CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);
    // Builds from the document already loaded.
    CControlUI* create(IDialogBuilderCallback* callback, CPaintManagerUI* manager, CControlUI* parent = nullptr);
    CXmlDocument& document() { return m_document; }
    void set_resource_module(HINSTANCE module) { m_module = module; }

    // Why the last create returned null although its skin loaded (an include cycle, a limit
    // passed); the empty text otherwise. A skin that does not load says why in document().
    const wchar_t* error_message() const { return m_own_build.error; }

    // Registers the Image, Font, Default, Style and Import elements among the root's children
    // with the manager, as create does before it builds a file's controls.
    static void register_resources(CXmlNode root, CPaintManagerUI* manager);

private:
    // State shared by a build and the builds of its includes; it lives in the outermost builder.
    struct Build
    {
        CControlUI* parent = nullptr;        // the parent the outermost create was given
        std::vector<CControlUI*> top_level;  // controls created right under that parent
        int controls = 0;
        int include_loads = 0;
        size_t included_characters = 0;
        bool failed = false;
        CUIString error;
    };

    void begin(CControlUI* parent);
    CControlUI* build(IDialogBuilderCallback* callback, CPaintManagerUI* manager, CControlUI* parent);
    CControlUI* build_level(const CXmlNode& node, CControlUI* parent, CPaintManagerUI* manager, int depth);
    CControlUI* build_include(const CXmlNode& node, CControlUI* parent, CPaintManagerUI* manager, int depth);
    void apply_window_attributes(CXmlNode root, CPaintManagerUI* manager);
    bool load(const wchar_t* skin, const wchar_t* type);
    // The builder whose Include started this one names the same source: a cycle.
    bool source_in_chain(const CUIString& source) const;
    bool fail(const CUIString& message);
    // Undoes what a failed build created; on success frees the top-level controls that are
    // neither returned nor added to a parent, which nobody could reach. Returns the result.
    CControlUI* finish(CControlUI* result);

    CXmlDocument m_document;
    IDialogBuilderCallback* m_callback = nullptr;
    const wchar_t* m_type = nullptr;   // set when the skin came from a resource of the executable
    HINSTANCE m_module = nullptr;
    CUIString m_source;                // the skin's file name or "#id", for the include chain
    const CSkinBuilder* m_including = nullptr;   // the builder whose Include started this one
    int m_base_depth = 0;              // nesting level of the Include that started this build
    Build* m_build = nullptr;          // the outermost builder's m_own_build
    Build m_own_build;
};

} // namespace Lomar
