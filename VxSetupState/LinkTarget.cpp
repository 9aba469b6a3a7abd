#include "LinkTarget.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <vector>

CUIString LinkTarget(const CUIString& linkPath)
{
    CUIString target;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))))
    {
        // Room for a target beyond MAX_PATH: a truncated one would not match the install folder
        // and the link would be taken for another installation's.
        std::vector<wchar_t> path(32768, L'\0');
        if (SUCCEEDED(file->Load(linkPath, STGM_READ)) &&
            link->GetPath(path.data(), static_cast<int>(path.size()), nullptr, SLGP_RAWPATH) == S_OK)
            target = path.data();
        file->Release();
    }
    link->Release();
    return target;
}
