/* Holds a file open without sharing, as a running program holds its own files, until told to
 * let go: the journeys' stand-in for the product running during a reinstall.
 *   holdfile.exe FILE FLAG   opens FILE with no sharing, creates FLAG.held, waits until FLAG
 *                            exists, closes FILE and ends with 0 (2: FILE could not be opened,
 *                            3: no FLAG within ten minutes). */
#include <windows.h>

#include <wchar.h>

static int Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) return 1;
    HANDLE held = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (held == INVALID_HANDLE_VALUE) return 2;
    wchar_t marker[MAX_PATH + 8];
    if (wcslen(argv[2]) >= MAX_PATH) return 1;
    wcscpy(marker, argv[2]);
    wcscat(marker, L".held");
    HANDLE note = CreateFileW(marker, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (note != INVALID_HANDLE_VALUE) CloseHandle(note);
    for (int waited = 0; !Exists(argv[2]); waited += 100)
    {
        if (waited > 600000) return 3;
        Sleep(100);
    }
    CloseHandle(held);
    return 0;
}
