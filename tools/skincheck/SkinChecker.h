// SkinChecker: finds what a skin author would otherwise only see as a missing control, a blank
// image or a window that does not open. It walks a skin as the engine's builder does, with the
// engine's own parser, resource catalog, control factory and controls, and reports each
// finding with its file and line.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Lomar {

enum class FindingKind
{
    parse,       // the file cannot be read or parsed
    include,     // an Include whose file is missing or that closes a cycle
    element,     // an element the factory does not build, or one the builder drops or ignores
    attribute,   // an attribute no class of the element applies, or a style no Style declares
    image,       // an image that resolves to no file or archive member, or does not decode
    font,        // a font id no Font element declares
    name,        // a control name given twice in one window
    floating,    // a float control that reaches outside its parent
    unnamed,     // a control the keyboard reaches that has no text and no "accessiblename"
};

const wchar_t* kind_name(FindingKind kind);

struct Finding
{
    std::wstring file;
    int line = 0;          // from 1; 0 when the finding concerns the whole file
    FindingKind kind = FindingKind::parse;
    std::wstring text;
    bool allowed = false;  // an image named by --allow-missing: shown, but no failure
};

enum class ImageFound
{
    yes,
    missing,       // no file or archive member of that name
    undecodable,   // found, but the engine does not decode it
};

class SkinChecker
{
public:
    // An image written exactly so (ASCII letter case aside) may resolve to nothing: code
    // replaces it before it is seen.
    void allow_missing_image(const std::wstring& name) { m_allowed_images.push_back(name); }

    // Reads the catalog file "res.xml" of the active resource source into the process's
    // catalog, as the installer does at start; a catalog that does not parse is a finding.
    void load_catalog();

    // Checks one skin file of the active resource source as the window that builds it.
    void check_window(const std::wstring& file);

    const std::vector<Finding>& findings() const { return m_findings; }
    // Findings that are not allowed.
    int problem_count() const;
    // Whether an Include of a checked file names this file (after the catalog; slashes and
    // backslashes alike, ASCII letter case aside, as the resource source finds files).
    bool is_included(const std::wstring& file) const;

private:
    friend class WindowCheck;
    void report(const std::wstring& file, int line, FindingKind kind, std::wstring text, bool allowed = false);
    bool is_allowed_missing(const std::wstring& image) const;
    ImageFound find_image(const std::wstring& image);
    // What is wrong with the variants of an image for display scales ("name@2x.png"): each one
    // that does not decode or whose size is not the image's size times its scale (to a pixel).
    const std::vector<std::wstring>& variant_problems(const std::wstring& image);

    std::vector<std::wstring> m_allowed_images;
    std::vector<Finding> m_findings;
    std::set<std::wstring> m_included;   // folded names
    std::map<std::wstring, ImageFound> m_images;   // image name as written -> what the loader finds
    std::map<std::wstring, std::vector<std::wstring>> m_variant_problems;   // image name -> problems
};

} // namespace Lomar
