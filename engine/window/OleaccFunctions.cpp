// oleacc, from the system folder.
#include "window/OleaccFunctions.h"

#include "render/SystemImaging.h"

namespace Lomar {

namespace {

// Each entry point is looked up on its own, so one may be null while the other is set; both stay
// null when the library cannot be loaded.
OleaccFunctions resolve()
{
    OleaccFunctions f;
    if (HMODULE m = load_from_system_folder(L"oleacc.dll"))
    {
        f.lresult_from_object =
            reinterpret_cast<LresultFromObjectFn>(reinterpret_cast<void*>(GetProcAddress(m, "LresultFromObject")));
        f.create_std_accessible_object = reinterpret_cast<CreateStdAccessibleObjectFn>(
            reinterpret_cast<void*>(GetProcAddress(m, "CreateStdAccessibleObject")));
    }
    return f;
}

} // namespace

const OleaccFunctions& oleacc_functions()
{
    // A function-local static, resolved on the first call and shared by every later caller.
    static const OleaccFunctions f = resolve();
    return f;
}

} // namespace Lomar
