// The install actions that go through shell objects: link shortcuts, Internet shortcuts and the
// Windows game explorer.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
// After the COM headers, whose interface macros it uses.
#include <intshcut.h>
#include <isguids.h>

#include "base/os/win32/install/installint.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/osweb.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

// The game explorer's interface, which the toolchain's headers lack. Outside the anonymous
// namespace: a class the compiler could see has no implementation would let it drop the calls.
struct IKvGameExplorer : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AddGame(BSTR binaryPath, BSTR installFolder, int scope, GUID* instanceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveGame(GUID instanceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateGame(GUID instanceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE VerifyAccess(BSTR binaryPath, BOOL* hasAccess) = 0;
};

namespace {

const GUID CLSID_KvGameExplorer = {0x9A5EA990, 0x3034, 0x4D6F, {0x91, 0x28, 0x01, 0xF3, 0xC6, 0x10, 0x22, 0xBC}};
const GUID IID_KvIGameExplorer = {0xE7B2FB72, 0xD728, 0x49B3, {0xA5, 0xF2, 0x18, 0xEB, 0xF5, 0xF1, 0x34, 0x9E}};

// Saves `object` as the file `path` through its persist-file interface.
bool SaveAs(IUnknown* object, const wchar_t* path) {
    IPersistFile* file = IInstallQuery<IPersistFile>(object, IID_IPersistFile);
    if (!file)
        return false;
    bool saved = SUCCEEDED(file->Save(path, TRUE));
    file->Release();
    return saved;
}

// A shortcut file made by a shell object; COM stays initialised for the action's life. A failure
// clears the path, so undoing it deletes nothing.
class CShortcutAction : public CInstallAction {
public:
    CShortcutAction(uint32_t flags, const wchar_t* path) : CInstallAction(flags) {
        StrCopy(m_path, path, MAX_PATH);
        m_com = SUCCEEDED(CoInitialize(nullptr));
    }
    ~CShortcutAction() override {
        if (m_com)
            CoUninitialize();
    }
    bool Do() override {
        if (!Make()) {
            m_path[0] = 0;
            return false;
        }
        if (m_flags & INSTALL_ACTION_NOTIFY) {
            wchar_t folder[MAX_PATH];
            IInstallFolderOf(folder, MAX_PATH, m_path);
            SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW | SHCNF_FLUSHNOWAIT, folder, nullptr);
        }
        return true;
    }
    void Undo() override {
        if (m_path[0])
            IInstallDeleteFile(m_path);
    }

protected:
    virtual bool Make() = 0;
    wchar_t m_path[MAX_PATH];
    bool m_com;
};

class CLinkAction : public CShortcutAction {
public:
    CLinkAction(uint32_t flags, const wchar_t* path, const wchar_t* target, const wchar_t* arguments)
        : CShortcutAction(flags, path) {
        StrCopy(m_target, target, MAX_PATH);
        StrCopy(m_arguments, arguments, MAX_PATH);
    }

private:
    bool Make() override {
        IShellLinkW* link = IInstallCreate<IShellLinkW>(CLSID_ShellLink, IID_IShellLinkW);
        if (!link)
            return false;
        bool made = SUCCEEDED(link->SetPath(m_target)) && (!m_arguments[0] || SUCCEEDED(link->SetArguments(m_arguments))) &&
                    SaveAs(link, m_path);
        link->Release();
        return made;
    }
    wchar_t m_target[MAX_PATH];
    wchar_t m_arguments[MAX_PATH];
};

class CWebShortcutAction : public CShortcutAction {
public:
    CWebShortcutAction(uint32_t flags, const wchar_t* path, const wchar_t* address) : CShortcutAction(flags, path) {
        StrCopy(m_address, address, MAX_PATH);
    }

private:
    bool Make() override {
        // Opening the shortcut hands its address to the browser.
        if (!OsIsWebAddress(m_address)) {
            LogMsgUnicode(2, L"Install: no shortcut to '%s', which is not a web address", m_address);
            return false;
        }
        IUniformResourceLocatorW* locator =
            IInstallCreate<IUniformResourceLocatorW>(CLSID_InternetShortcut, IID_IUniformResourceLocatorW);
        if (!locator)
            return false;
        bool made = SUCCEEDED(locator->SetURL(m_address, 0)) && SaveAs(locator, m_path);
        locator->Release();
        return made;
    }
    wchar_t m_address[MAX_PATH];
};

// Installing never registers with the game explorer; undoing removes an older registration.
class CGameExplorerAction : public CInstallAction {
public:
    CGameExplorerAction(uint32_t flags, const GUID& gameId) : CInstallAction(flags), m_gameId(gameId) {}
    bool Do() override { return true; }
    void Undo() override {
        bool com = SUCCEEDED(CoInitialize(nullptr));
        if (IKvGameExplorer* explorer = IInstallCreate<IKvGameExplorer>(CLSID_KvGameExplorer, IID_KvIGameExplorer)) {
            explorer->RemoveGame(m_gameId);
            explorer->Release();
        }
        if (com)
            CoUninitialize();
    }

private:
    GUID m_gameId;
};

}  // namespace

void IInstallAddLink(CInstallList* list, uint32_t flags, const wchar_t* path, const wchar_t* target,
                     const wchar_t* arguments) {
    list->Add<CLinkAction>(flags, path, target, arguments);
}

void IInstallAddWebShortcut(CInstallList* list, uint32_t flags, const wchar_t* path, const wchar_t* address) {
    list->Add<CWebShortcutAction>(flags, path, address);
}

void IInstallAddGameExplorer(CInstallList* list, uint32_t flags, const GUID& gameId) {
    list->Add<CGameExplorerAction>(flags, gameId);
}
