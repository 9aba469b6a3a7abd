// The recovery of a run that was killed (power cut, the task manager) before it kept or took
// back its work: at start, before its first page, each program looks for the journal file an
// unfinished run left in an install folder and takes back what it lists, so that the machine
// holds the earlier installation again, byte for byte, with nothing left over.
#pragma once

#include "core/UIString.h"

#include <cstddef>
#include <vector>

using Lomar::CUIString;

extern const wchar_t kJournalFileName[];  // "VXSetup.journal", in the install folder

struct JournalRecoveryResult
{
    bool found = false;      // there was an unfinished run's journal
    bool readable = false;   // it could be read; an unreadable one is left where it is
    size_t items = 0;        // what it listed
    size_t notUndone = 0;    // what could not be taken back (a held file, a folder not empty)
    size_t refused = 0;      // what it named outside the places a run writes: left alone
};

// The journal file of the install folder `installDir`.
CUIString JournalFileOf(const CUIString& installDir);

// Takes back, newest first, what the journal in `installDir` lists, then deletes it. Files and
// replaced files must lie inside `installDir`, folders inside it or above it, links be shell
// link files and entries the product's own keys, and the retired files of an installation in
// another folder be links or lie in a folder that holds a record (or its backup): anything else
// is refused untouched (the file is outside input).
JournalRecoveryResult RecoverJournal(const CUIString& installDir);

// The uninstaller's mark of a removal under way: written (and flushed) before its first step,
// deleted when it ends. A removal killed in between is finished by FinishKilledRemoval at the
// next start of either program: the record is removed last, so the same plan is made again.
extern const wchar_t kRemovalMarkName[];  // "VXUninstall.journal", in the install folder
bool BeginRemovalMark(const CUIString& installDir);
void EndRemovalMark(const CUIString& installDir);
// Finishes the removal a kill left unfinished in `installDir` (`self`, the running program, is
// left out); `found` tells whether there was one. The mark stays while anything is left.
JournalRecoveryResult FinishKilledRemoval(const CUIString& installDir, const CUIString& self);

// The folders where an unfinished run may have left its journal: those the product's uninstall
// entries name, those the markers of runs that no longer run name (RunMarker.h), then `also`
// (the default folder, the program's own), each once.
std::vector<CUIString> JournalFolders(const std::vector<CUIString>& also);
