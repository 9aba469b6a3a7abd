// The report skincheck prints: the findings as a table (file, line, kind, problem), ordered by
// file and line, and a closing line with the count.
#pragma once

#include <string>
#include <vector>

#include "SkinChecker.h"

namespace Lomar {

// `files` are the skin files checked, named in the closing line.
std::wstring format_report(const std::vector<Finding>& findings, const std::vector<std::wstring>& files);

} // namespace Lomar
