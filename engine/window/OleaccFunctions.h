// The oleacc entry points the engine calls, resolved once from the system folder at run time:
// oleacc.dll is not among the libraries the loader always takes from there, so a static import
// would pick up a copy planted beside the executable.
#pragma once

#include <windows.h>

#include <oleacc.h>

namespace Lomar {

using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
using CreateStdAccessibleObjectFn = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);

struct OleaccFunctions
{
    LresultFromObjectFn lresult_from_object = nullptr;   // null when oleacc is missing
    CreateStdAccessibleObjectFn create_std_accessible_object = nullptr;
};

// Loads oleacc.dll on the first call (thread-safe).
const OleaccFunctions& oleacc_functions();

} // namespace Lomar
