// CControlFactory: the process-wide table from control class names to creators.
#pragma once

#include "core/UIString.h"
#include "core/UIStringMap.h"

namespace Lomar {

class CControlUI;

using ControlCreator = CControlUI* (*)();

class CControlFactory
{
public:
    static CControlFactory& instance();

    // A new control of the class, or null; the name's letter case is ignored.
    CControlUI* create_control(const wchar_t* class_name) const;
    // The name is lower-cased; an existing entry is not replaced.
    void register_control(const wchar_t* class_name, ControlCreator creator);
    bool is_registered(const wchar_t* class_name) const;

private:
    // A class registered by name; creator null: the class belongs to the further controls,
    // which this engine does not build.
    struct Entry
    {
        ControlCreator creator;
    };

    CControlFactory();
    ~CControlFactory();
    static CUIString key_of(const wchar_t* class_name);
    const Entry* find(const wchar_t* class_name) const;

    mutable CUIStringMap m_classes;   // lower-cased name -> owned Entry (lookups reorder the chains)
};

} // namespace Lomar
