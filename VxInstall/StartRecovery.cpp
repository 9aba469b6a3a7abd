/*
 * Runs three recovery passes at startup and logs one line for each run it settles. Journals of
 * killed installs are taken back, removals killed half-way are finished, and run markers left by
 * runs killed before they had a journal are settled. The returned count sums all three passes, so
 * two journals taken back and one marker settled give 3.
 */
#include "StartRecovery.h"

#include "JournalRecovery.h"
#include "Log.h"
#include "RunMarker.h"

#include <windows.h>

int RecoverUnfinishedRuns(const std::vector<CUIString>& also)
{
    int found = 0;
    for (const CUIString& folder : JournalFolders(also))
    {
        JournalRecoveryResult recovered = RecoverJournal(folder);
        if (!recovered.found) continue;
        ++found;
        CUIString line;
        if (!recovered.readable)
            line.format(L"%s %s unfinished run in %s: its journal cannot be read, left as it is", L"VxInstall\\StartRecovery",
                        L"RecoverUnfinishedRuns", folder.data());
        else
            line.format(L"%s %s unfinished run in %s taken back: %lu items, %lu not undone, %lu refused",
                        L"VxInstall\\StartRecovery", L"RecoverUnfinishedRuns", folder.data(), (unsigned long)recovered.items,
                        (unsigned long)recovered.notUndone, (unsigned long)recovered.refused);
        WriteLog(line);
    }
    // A removal killed half-way is finished: the uninstaller was asked to remove, and said yes.
    wchar_t self[MAX_PATH] = {};
    // The path is passed on only when it fit: a result of 0 means failure and MAX_PATH means
    // truncation, and an empty string goes in either case.
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The folders are listed again, after the first pass has acted on them, rather than reused.
    for (const CUIString& folder : JournalFolders(also))
    {
        JournalRecoveryResult finished = FinishKilledRemoval(folder, n > 0 && n < MAX_PATH ? CUIString(self) : CUIString());
        if (!finished.found) continue;
        ++found;
        CUIString line;
        line.format(L"%s %s unfinished removal in %s finished: %lu steps, %lu left", L"VxInstall\\StartRecovery",
                    L"RecoverUnfinishedRuns", folder.data(), (unsigned long)finished.items, (unsigned long)finished.notUndone);
        WriteLog(line);
    }
    // Runs killed before their journal existed: the folders they made for it go, when empty.
    for (const CUIString& folder : SettleRunMarkers())
    {
        ++found;
        CUIString line;
        line.format(L"%s %s unfinished run in %s ended: the folders it made for it removed when empty",
                    L"VxInstall\\StartRecovery", L"RecoverUnfinishedRuns", folder.data());
        WriteLog(line);
    }
    return found;
}
