/*
 * Turns an InstallResult into what the wizard shows (title, message, optional second button) and
 * into one English log message, with FormatSize rendering the byte counts of the space message.
 * DescribeFailure picks the text by failure kind, then derives the button text from the chosen
 * action, so only ChooseAgain and Retry get button text.
 */
#include "FailureNotice.h"

#include <string>

const wchar_t kExitText[] = L"退出";

namespace {

const wchar_t kFailedTitle[] = L"安装失败";

// Log names only; a value outside the enum gives "?".
const char* FailureName(InstallFailure failure)
{
    switch (failure)
    {
    case InstallFailure::None: return "none";
    case InstallFailure::LibraryMissing: return "extraction library unusable";
    case InstallFailure::PayloadMissing: return "payload missing";
    case InstallFailure::PayloadDamaged: return "payload damaged";
    case InstallFailure::FolderNotWritable: return "folder not writable";
    case InstallFailure::NotEnoughSpace: return "not enough space";
    case InstallFailure::FileInUse: return "file in use";
    case InstallFailure::Cancelled: return "cancelled";
    case InstallFailure::Other: return "other failure";
    }
    return "?";
}

CUIString Widen(const std::string& text)
{
    // The library's reasons are plain ASCII; anything else is shown as "?".
    CUIString wide;
    for (char c : text) wide += (static_cast<unsigned char>(c) < 0x80) ? wchar_t(c) : L'?';
    return wide;
}

} // namespace

FailureNotice DescribeFailure(const InstallResult& result)
{
    FailureNotice notice;
    // LibraryMissing and both payload failures keep the default ExitOnly; None, Cancelled and
    // Other share the generic retry text.
    switch (result.failure)
    {
    case InstallFailure::PayloadMissing:
        notice.title = kFailedTitle;
        notice.message = L"未找到安装数据文件 vx.7z，请重新下载安装包。";
        break;
    case InstallFailure::PayloadDamaged:
        notice.title = kFailedTitle;
        notice.message = L"安装数据已损坏，请重新下载安装包。";
        break;
    case InstallFailure::LibraryMissing:
        notice.title = kFailedTitle;
        notice.message = L"安装程序不完整，请重新下载安装包。";
        break;
    case InstallFailure::FolderNotWritable:
        notice.title = L"无法写入安装目录";
        notice.message = L"请选择其他目录，或以管理员身份运行安装程序。";
        notice.action = FailureAction::ChooseAgain;
        break;
    case InstallFailure::NotEnoughSpace:
        notice.title = L"磁盘空间不足";
        // Needed rounds up and free rounds down: 1,048,577 needed shows "1.1 MB" and 1,048,575
        // free shows "0.9 MB", so the shortfall is visible.
        notice.message = CUIString(L"安装需要 ") + FormatSize(result.required, true) + L"，所选磁盘仅剩 " +
                         FormatSize(result.available, false) + L"。请选择其他目录。";
        notice.action = FailureAction::ChooseAgain;
        break;
    case InstallFailure::FileInUse:
        notice.title = L"请先关闭 Ostrel";
        notice.message = L"Ostrel 正在运行，请关闭后点击\"重试\"。";
        notice.action = FailureAction::Retry;
        break;
    case InstallFailure::None:
    case InstallFailure::Cancelled:
    case InstallFailure::Other:
        notice.title = kFailedTitle;
        notice.message = L"安装时发生意外错误，请点击\"重试\"。如果问题依旧，请重新下载安装包。";
        notice.action = FailureAction::Retry;
        break;
    }
    // Derived after the switch so the button text always matches the action; ExitOnly leaves it
    // empty.
    if (notice.action == FailureAction::ChooseAgain) notice.actionText = L"重新选择";
    else if (notice.action == FailureAction::Retry) notice.actionText = L"重试";
    return notice;
}

CUIString FailureLogMessage(const InstallResult& result)
{
    CUIString message = L"install failed: ";
    message += Widen(FailureName(result.failure));
    message += L" (code ";
    message += std::to_wstring(result.code).c_str();
    message += L", system error ";
    message += std::to_wstring(result.systemError).c_str();
    message += L"): ";
    message += Widen(result.reason);
    // Exact byte counts, unrounded, and only for the space failure where they mean something.
    if (result.failure == InstallFailure::NotEnoughSpace)
    {
        message += L"; needs ";
        message += std::to_wstring(result.required).c_str();
        message += L" bytes, ";
        message += std::to_wstring(result.available).c_str();
        message += L" free";
    }
    message += L"; path: ";
    // Appended as is, so unlike the reason it may hold non-ASCII characters.
    message += result.path;
    return message;
}

CUIString FormatSize(uint64_t bytes, bool roundUp)
{
    const uint64_t kMiB = 1024ull * 1024;
    const uint64_t kGiB = kMiB * 1024;
    // Tenths of a unit, without the overflow of bytes × 10.
    auto tenths = [&](uint64_t unit) {
        uint64_t whole = bytes / unit, rest = bytes % unit;
        // rest is below the unit, so rest × 10 plus unit − 1 stays far from overflow; the added
        // unit − 1 turns the division into a ceiling.
        return whole * 10 + (rest * 10 + (roundUp ? unit - 1 : 0)) / unit;
    };
    uint64_t t = tenths(kMiB);
    const wchar_t* suffix = L" MB";
    // The switch happens at 10240 tenths, after rounding: 1023.95 MiB rounded up gives 10240, then
    // the GiB pass gives 10 tenths, shown as "1.0 GB".
    if (t >= 1024 * 10)
    {
        t = tenths(kGiB);
        suffix = L" GB";
    }
    CUIString text = std::to_wstring(t / 10).c_str();
    text += L'.';
    // t % 10 is one digit, so one character suffices.
    text += wchar_t(L'0' + t % 10);
    text += suffix;
    return text;
}
