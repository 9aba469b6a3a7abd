// What the progress page shows for the extraction counters.
#pragma once

#include "core/UIString.h"

#include <cstdint>

extern const wchar_t kInstallingText[];
extern const wchar_t kCancellingText[];  // "正在取消安装…"

struct ProgressView
{
    Lomar::CUIString text;  // "正在安装，请不要关闭 37.5%"
    int value = 0;          // the bar, 0 to 100
};

ProgressView ComputeProgressView(int64_t done, int64_t total);

// How often the page shows the counters. The library reports up to every 5 ms, and every
// report shown redraws the layered window, on the cores the extraction decodes on: a report
// is shown when it is the first or the last (done == total), or a pace after the last shown.
class CProgressPace
{
public:
    static const uint32_t kIntervalMs = 40;

    // Forgets what was shown: the next report is a first one.
    void Restart() { m_shown = false; }
    bool ShouldShow(uint64_t done, uint64_t total, uint32_t nowMs);

private:
    bool m_shown = false;
    uint32_t m_lastMs = 0;
};
