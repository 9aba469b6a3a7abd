// What the wizard tells the user, and writes to the log, when an installation attempt fails.
#pragma once

#include "InstallJob.h"
#include "core/UIString.h"

#include <cstdint>

using Lomar::CUIString;

// The answer a failure offers besides "退出".
enum class FailureAction
{
    ExitOnly,     // nothing the user can do here
    ChooseAgain,  // "重新选择": back to the options page
    Retry,        // "重试": run the same job again
};

struct FailureNotice
{
    CUIString title;
    CUIString message;
    FailureAction action = FailureAction::ExitOnly;
    CUIString actionText;  // the button's text; empty for ExitOnly
};

extern const wchar_t kExitText[];  // "退出"

FailureNotice DescribeFailure(const InstallResult& result);

// One log line's message: what failed, the codes, the library's reason and the path.
CUIString FailureLogMessage(const InstallResult& result);

// A size in MB below 1024 MB, else in GB, with one decimal (1 MB = 1024 × 1024 bytes).
// Needed sizes round up and free sizes round down, so that a shortfall always shows.
CUIString FormatSize(uint64_t bytes, bool roundUp);
