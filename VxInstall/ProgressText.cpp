#include "ProgressText.h"

const wchar_t kInstallingText[] = L"正在安装，请不要关闭";
const wchar_t kCancellingText[] = L"正在取消安装…";

ProgressView ComputeProgressView(int64_t done, int64_t total)
{
    double percent;
    if (total > 0) percent = double(done) * 100.0 / double(total);
    else percent = (done == total) ? 100.0 : 0.0;  // an empty payload is complete at once
    ProgressView view;
    view.text.format(L"%s %.1f%%", kInstallingText, percent);
    view.value = int(percent);
    return view;
}

bool CProgressPace::ShouldShow(uint64_t done, uint64_t total, uint32_t nowMs)
{
    // Unsigned differences: the millisecond tick may wrap between two reports.
    if (m_shown && done != total && nowMs - m_lastMs < kIntervalMs) return false;
    m_shown = true;
    m_lastMs = nowMs;
    return true;
}
