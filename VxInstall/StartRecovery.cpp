#include "StartRecovery.h"

#include "JournalRecovery.h"
#include "Log.h"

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
    return found;
}
