// What the build under test must see of the system. The tests always run on 64-bit Windows (a
// 64-bit Wine prefix): the 32-bit build, the one users download, runs there under WOW64, with the
// x86 program files folder and the 32-bit registry view; the 64-bit build runs natively.
#pragma once

namespace BuildUnderTest {

constexpr bool kUnderWow64 = sizeof(void*) == 4;

constexpr const wchar_t* kProgramFiles = kUnderWow64 ? L"C:\\Program Files (x86)" : L"C:\\Program Files";

// Where a 64-bit reader of HKEY_LOCAL_MACHINE finds the uninstall entries this build writes.
constexpr const wchar_t* kUninstallSeenBy64Bit =
    kUnderWow64 ? L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
                : L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

} // namespace BuildUnderTest
