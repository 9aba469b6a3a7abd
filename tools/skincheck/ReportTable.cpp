/*
 * Turns checker findings into a text table with a summary line after it. format_report orders the
 * rows by file, in the order each file first appears, then by line. It widens each column to fit
 * its longest cell or heading and counts allowed findings apart from problems. padded and joined
 * are small helpers for column padding and for listing the checked files.
 */
#include "ReportTable.h"

#include <algorithm>

namespace Lomar {

namespace {

// Pads with spaces up to width. Text that is already as long is returned unchanged, never cut.
std::wstring padded(const std::wstring& text, size_t width)
{
    return text.size() >= width ? text : text + std::wstring(width - text.size(), L' ');
}

// For example {"a.xml", "b.xml"} gives "a.xml, b.xml", and an empty list gives an empty string.
std::wstring joined(const std::vector<std::wstring>& names)
{
    std::wstring out;
    for (const std::wstring& n : names) out += (out.empty() ? L"" : L", ") + n;
    return out;
}

} // namespace

std::wstring format_report(const std::vector<Finding>& findings, const std::vector<std::wstring>& files)
{
    // Files in the order their first finding came, lines ascending within a file.
    std::vector<std::wstring> order;
    for (const Finding& f : findings)
        if (std::find(order.begin(), order.end(), f.file) == order.end()) order.push_back(f.file);
    std::vector<const Finding*> rows;
    for (const Finding& f : findings) rows.push_back(&f);
    // Files compare by their position in order. The stable sort keeps findings with the same file
    // and line in their given order.
    std::stable_sort(rows.begin(), rows.end(), [&order](const Finding* a, const Finding* b) {
        const auto fa = std::find(order.begin(), order.end(), a->file), fb = std::find(order.begin(), order.end(), b->file);
        return fa != fb ? fa < fb : a->line < b->line;
    });

    const std::wstring head[] = {L"FILE", L"LINE", L"KIND", L"PROBLEM"};
    size_t file_width = head[0].size(), line_width = head[1].size(), kind_width = head[2].size();
    for (const Finding* f : rows)
    {
        file_width = std::max(file_width, f->file.size());
        line_width = std::max(line_width, std::to_wstring(f->line).size());
        kind_width = std::max(kind_width, std::wstring(kind_name(f->kind)).size());
    }
    std::wstring out;
    int problems = 0, allowed = 0;
    // With no findings there is no heading, only the closing line.
    if (!rows.empty())
    {
        out += padded(head[0], file_width + 2) + padded(head[1], line_width + 2) + padded(head[2], kind_width + 2) +
               head[3] + L"\n";
        for (const Finding* f : rows)
        {
            // A line of 0 or less prints as "-".
            const std::wstring line = f->line > 0 ? std::to_wstring(f->line) : L"-";
            out += padded(f->file, file_width + 2) + padded(line, line_width + 2) +
                   padded(kind_name(f->kind), kind_width + 2) + f->text + L"\n";
            (f->allowed ? allowed : problems) += 1;
        }
    }
    out += L"skincheck: ";
    // One problem reads "1 problem" and three read "3 problems". Allowed findings show only in the
    // parenthesis.
    out += problems == 0 ? L"no problems" : std::to_wstring(problems) + (problems == 1 ? L" problem" : L" problems");
    out += L" in " + joined(files);
    if (allowed) out += L" (" + std::to_wstring(allowed) + L" allowed)";
    out += L"\n";
    return out;
}

} // namespace Lomar
