// The finisher's entry point. The uninstaller copies this program into the temporary folder and
// starts it there, elevated, to remove what a running program cannot: the uninstaller's own file
// and the folders it leaves. Any program may leave libraries in that folder, so this one imports
// only libraries the system always takes from its own folder, and loads nothing else later. The
// shell's library is not one of them: its own imports reach beyond that set, so the arguments
// come from the C runtime, which has split the command line already.
#include "Finisher.h"
#include "LibrarySearch.h"

#include <windows.h>

#include <cstdlib>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    RestrictLibrarySearchToSystemFolder();

    FinisherArgs args;
    return ParseFinisherArgs(__argc, __wargv, &args) ? RunFinisher(args) : kFinisherFailed;
}
