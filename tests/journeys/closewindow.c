/* Asks a window of another program to close, as a program (an updater, a deployment tool) does:
 * WM_CLOSE sent to the top-level window of a class, and how long the window took to answer.
 *   closewindow.exe CLASS   prints "answered in N ms" and ends with 0 (2: no such window,
 *                           3: no answer within five seconds). */
#include <windows.h>

#include <stdio.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) return 1;
    HWND window = FindWindowW(argv[1], NULL);
    if (window == NULL) return 2;
    DWORD_PTR result = 0;
    DWORD start = GetTickCount();
    if (!SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, 5000, &result)) return 3;
    printf("answered in %lu ms\n", (unsigned long)(GetTickCount() - start));
    return 0;
}
