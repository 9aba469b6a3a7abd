// A run's marker: written in the registry before the run makes its first folder, so that the
// next start finds a run killed before its journal exists (the journal lives in the install
// folder, made first) or before its uninstall entry names its folder (the next start looks
// where the entries point). Machine-wide when this process may write there, else in the
// user's own hive: only who runs the program can write where it reads. The marker goes when
// the run has nothing left to keep or take back (InstallJournal.h) or the removal ends.
//
// One value per process under kRunMarkerKey, named "PID-START" (the process id and its start
// time in hex, so that a recycled id is not taken for the run), holding "INSTALLDIR|FIRST":
// the install folder and the outermost folder the run is about to create (empty when it
// creates none; '|' is never part of a path).
#pragma once

#include "core/UIString.h"

#include <windows.h>

#include <vector>

using Lomar::CUIString;

extern const wchar_t kRunMarkerKey[];  // "SOFTWARE\Kestvane\SetupRuns", under HKLM or HKCU

struct RunMarker
{
    HKEY root = nullptr;     // HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER
    CUIString name;          // the value's name
    CUIString installDir;    // normalised
    CUIString firstCreated;  // normalised; empty when the run creates no folder
};

// This process's marker, written anew and flushed. False when neither hive takes it: the run
// goes on without (the windows it closes stay open then).
bool WriteRunMarker(const CUIString& installDir, const CUIString& firstCreated);
// This process's marker goes, and the key when nothing is left in it.
void DeleteRunMarker();

// The markers of processes that no longer run; values that cannot be read are left out.
std::vector<RunMarker> ReadRunMarkers();

// The outermost level of `path` that does not exist yet; empty when it all exists (or has no
// root to start from).
CUIString FirstMissingFolder(const CUIString& path);

// At start, after the journals and removals the markers led to are dealt with: each marker of
// a process that no longer runs, whose folder holds neither a journal nor a removal mark, has
// its chain's folders removed (each only when empty, stopping at a junction; never a file, nor
// a folder outside the chain from its first folder down to the install folder) and goes.
// Returns the install folders of the markers that went.
std::vector<CUIString> SettleRunMarkers();
