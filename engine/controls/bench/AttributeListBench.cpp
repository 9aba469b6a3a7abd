// attribute_list_bench: prints how long a control takes to apply attribute lists (the values of
// Default and Style elements, "innerstyle", a container's bar styles) with long values, and
// lists that hold many "&quot;" still to translate, up to the size of a skin file (4 MiB).
// The time per character stays about the same when applying is linear. A benchmark, not a
// test: it asserts nothing.
//   attribute_list_bench [LARGEST]   (characters; default 4000000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/ControlUI.h"

using namespace Lomar;

namespace {

double now_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median_apply_ms(const std::wstring& list, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        CControlUI control;
        const double start = now_ms();
        control.apply_attribute_list(list.c_str());
        times.push_back(now_ms() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const size_t largest = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4000000;
    struct Case
    {
        const char* what;
        std::wstring (*make)(size_t n);
    } const cases[] = {
        {"one long image string", [](size_t n) { return L"bkimage=\"file='" + std::wstring(n, L'a') + L"'\""; }},
        {"one long name", [](size_t n) { return std::wstring(n, L'n') + L"=\"1\" width=\"10\""; }},
        {"many short pairs", [](size_t n) {
             std::wstring s;
             while (s.size() < n) s += L"width=\"10\" ";
             return s;
         }},
        {"many &quot; to translate", [](size_t n) {
             std::wstring s = L"text=\"";
             while (s.size() < n) s += L"&quot;";
             return s + L"\"";
         }},
        {"one long float alignment", [](size_t n) { return L"floatalign=\"" + std::wstring(n, L'w') + L" right\""; }},
    };
    for (const Case& c : cases)
        for (size_t n : {size_t(10000), size_t(100000), size_t(1000000), size_t(4000000)})
        {
            if (n > largest) continue;
            const std::wstring list = c.make(n);
            const double ms = median_apply_ms(list, 3);
            std::printf("attribute list, %-24s %8zu characters: %9.3f ms (%.1f ns a character)\n", c.what,
                        list.size(), ms, ms * 1e6 / static_cast<double>(list.size()));
        }
    return 0;
}
