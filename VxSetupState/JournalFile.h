// The journal's file: one item per line, UTF-8, each line ended by "\n", after a first line
// "VXJOURNAL 1". A line cut short by a kill (no "\n") is not an item.
//   folder D:\Kestvane\bin
//   file D:\Kestvane\bin\a.dll
//   replaced D:\Kestvane\VXApp.exe        its backup is the same path + ".~vxold"
//   link 0 C:\Users\Public\Desktop\Ostrel.lnk   1 when one was there before (kept as NAME.~vxold)
//   menu C:\ProgramData\...\Programs\Ostrel
//   entry 0 HKLM\Software\...\Uninstall\{...}   1 when it was there before (kept as KEY.~vxold)
//   retired D:\Old\Kestvane\VXApp.exe    of the installation in another folder: its backup is path + ".~vxold"
//   copying C:\...\Ostrel.lnk.~vxold     a copy aside about to be made (of a link, or "HKLM\...\{...}.~vxold")
//   discard C:\...\Ostrel.lnk.~vxold     the run is kept: a backup still to be deleted
// The file is read back by the recovery of a killed run: it is outside input, every line is
// checked, and what it names is confined (see JournalRecovery.h).
#pragma once

#include "InstallJournal.h"

#include <string>
#include <vector>

extern const char kJournalMagic[];           // "VXJOURNAL 1\n"
const size_t kMaxJournalBytes = 64u * 1024 * 1024;

std::string JournalLine(const JournalItem& item);

// The items of a journal file's bytes, in order; false when the bytes are not a journal (no
// magic, or a line that cannot be read). The last line, when cut short, is left out, and so is
// everything from a line that holds zero bytes on (a tail a power cut did not let be written).
bool ParseJournal(const std::string& bytes, std::vector<JournalItem>* items);
