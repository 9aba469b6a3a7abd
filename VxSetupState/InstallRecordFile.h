// The install record on disk: built from what a successful run did, written into the install
// folder, and read back (by the uninstaller) with every check of InstallRecord.h.
#pragma once

#include "InstallJournal.h"
#include "UninstallEntry.h"
#include "InstallRecord.h"
#include "core/UIString.h"

using Lomar::CUIString;

// What a record file read gave.
struct RecordFileRead
{
    bool missing = false;      // there is no record file (a second uninstall, or none was written)
    RecordReadResult read;     // the reader's answer when the file was there
};

// The shell folders links may lie in, as this user sees them; empty when unknown.
CUIString ShellPlaceFolder(ShellPlace place);

// The shell folder `path` lies in (read from `placeFolder`) and the path below it, as a record
// names a link or menu folder; false when it lies in none of them.
bool ShellPlaceOf(const CUIString& path, RecordLink* out, CUIString (*placeFolder)(ShellPlace) = &ShellPlaceFolder);

// The record of a successful run from its journal: the files and folders inside `installDir` it
// created or replaced, how many levels above it it created, its links and menu folders (each in
// the shell folder it lies in, read from `placeFolder`), and where the entry went. Paths that
// lie nowhere the record can name are left out.
InstallRecord RecordOfJournal(const CUIString& installDir, const std::vector<JournalItem>& items,
                              UninstallEntryPlace entry, bool wow64,
                              CUIString (*placeFolder)(ShellPlace) = &ShellPlaceFolder);

// Writes the record into `installDir`, joined with a valid record already there (an installation
// over an earlier one keeps what that one made). Written to a temporary name, then moved over.
bool WriteInstallRecordFile(const CUIString& installDir, const InstallRecord& record);

RecordFileRead ReadInstallRecordFile(const CUIString& installDir);

// The install folder of the product already on this machine: the first folder an uninstall entry
// of the product names that holds a record; empty when there is none.
CUIString ExistingInstallation();
