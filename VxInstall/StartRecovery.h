// At the start of either program, before its first page: a run of the installer killed before
// it kept or took back its work is taken back, a removal killed half-way is finished, and the
// log says so.
#pragma once

#include "core/UIString.h"

#include <vector>

using Lomar::CUIString;

// Looks in every folder the product's uninstall entries name and in `also`; returns how many
// unfinished runs and removals were found.
int RecoverUnfinishedRuns(const std::vector<CUIString>& also);
