#include "base/os/win32/ossign.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstring>

#include "base/rtl/mem.h"
#include "base/os/win32/osansi.h"
#include "base/os/win32/osident.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace {

void (*s_copyHook)(const wchar_t* copyPath);

// The path of a signature check's copy of an image, into `copy` of MAX_PATH characters: a new
// name of its own, in the system's temporary folder when this process holds administrator rights
// (what an administrator makes there only administrators can change), else in the user's, which
// nothing with more rights than the user's own programs then reads.
bool MakeCopyPath(wchar_t* copy) {
    wchar_t folder[MAX_PATH];
    if (OsIsAdmin()) {
        UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
        if (!length || length >= MAX_PATH)
            return false;
        StrCat(folder, L"\\Temp\\", MAX_PATH);
    } else {
        PathGetTempDir(folder, MAX_PATH);
    }
    uint8_t id[16];
    if (!OsCreateGuid(id))
        return false;
    wchar_t name[2 * sizeof(id) + 1];
    for (size_t i = 0; i < sizeof(id); ++i)
        StrPrintf(name + 2 * i, 3, L"%02x", unsigned(id[i]));
    return size_t(StrPrintf(copy, MAX_PATH, L"%sKv%s.tmp", folder, name)) + 1 < MAX_PATH;
}

// The encoded certificate that made the first signature embedded in the file at `path` (the
// running executable's own, which nobody can change while it runs); empty when the file carries
// none that can be read.
void ReadSignerCertificate(const wchar_t* path, TArray<uint8_t>* certificate) {
    DWORD encoding = 0, content = 0, format = 0;
    HCERTSTORE store = nullptr;
    HCRYPTMSG message = nullptr;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &content, &format, &store, &message, nullptr))
        return;
    DWORD bytes = 0;
    if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &bytes) && bytes) {
        void* info = MemAlloc(bytes, 0, __FILE__, __LINE__);
        if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, info, &bytes)) {
            const CMSG_SIGNER_INFO* signer = static_cast<const CMSG_SIGNER_INFO*>(info);
            CERT_INFO wanted = {};
            wanted.Issuer = signer->Issuer;
            wanted.SerialNumber = signer->SerialNumber;
            PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                                              CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
            if (found) {
                certificate->Set(found->pbCertEncoded, found->cbCertEncoded);
                CertFreeCertificateContext(found);
            }
        }
        MemFree(info);
    }
    CryptMsgClose(message);
    CertCloseStore(store, 0);
}

// What Windows says of the signature of the file at `path`, open as `file` (or null): 0 when its
// signed hash matches and its chain is trusted, else the trust error. With `signer`, also the
// encoded certificate of the first signer from the very chain that was checked (left empty when
// the check fails). No network retrievals and no revocation checks: the game may run offline.
uint32_t CheckTrust(const wchar_t* path, void* file, TArray<uint8_t>* signer) {
    WINTRUST_FILE_INFO fileInfo = {};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path;
    fileInfo.hFile = file;
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (result == 0 && signer) {
        CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
        CRYPT_PROVIDER_SGNR* first = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        CRYPT_PROVIDER_CERT* certificate = first ? WTHelperGetProvCertFromChain(first, 0) : nullptr;
        if (certificate && certificate->pCert)
            signer->Set(certificate->pCert->pbCertEncoded, certificate->pCert->cbCertEncoded);
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return uint32_t(result);
}

}  // namespace

uint32_t OsSignCheckTrust(const wchar_t* path, void* file) {
    return CheckTrust(path, file, nullptr);
}

bool OsSignVerifySameSigner(const wchar_t* path, void* file) {
    wchar_t exeName[MAX_PATH];
    PathGetExeName(exeName, MAX_PATH);
    TArray<uint8_t> own;
    if (exeName[0])
        ReadSignerCertificate(exeName, &own);
    if (!own.Count()) {
        LogMsgUnicode(2, L"OsSign: '%s' refused: the running program carries no signature to check it against",
                      path);
        return false;
    }
    // The signer comes from the chain the check validated, never from another reading of the
    // file, which could meet other contents or another certificate of the same names.
    TArray<uint8_t> theirs;
    uint32_t trust = CheckTrust(path, file, &theirs);
    if (trust) {
        LogMsgUnicode(2, L"OsSign: '%s' refused: no valid signature [%#x]", path, unsigned(trust));
        return false;
    }
    // The whole certificate, not its issuer and serial number: whoever signs with a certificate of
    // their own can give it any names and numbers.
    if (theirs.Count() != own.Count() || std::memcmp(theirs.Ptr(), own.Ptr(), own.Count()) != 0) {
        LogMsgUnicode(2, L"OsSign: '%s' refused: signed by another certificate than the running program", path);
        return false;
    }
    return true;
}

bool OsSignVerifyImage(const void* bytes, uint32_t count) {
    wchar_t copy[MAX_PATH];
    if (!MakeCopyPath(copy)) {
        LogMsg(2, "OsSign: no file can be made for a signature check");
        return false;
    }
    // One handle writes and the check reads: nobody else may write, rename or delete the file
    // meanwhile, and closing it deletes it. What is checked is the very bytes in memory.
    HANDLE file = OsCreateFile(copy, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        LogMsgUnicode(2, L"OsSign: cannot create '%s' for a signature check [%u]", copy, unsigned(GetLastError()));
        return false;
    }
    DWORD written = 0;
    bool passed = WriteFile(file, bytes, count, &written, nullptr) && written == count &&
                  SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0;
    if (!passed)
        LogMsgUnicode(2, L"OsSign: cannot write '%s' for a signature check [%u]", copy, unsigned(GetLastError()));
    if (s_copyHook)
        s_copyHook(copy);
    passed = passed && OsSignVerifySameSigner(copy, file);
    CloseHandle(file);
    return passed;
}

void OsSignTestSetCopyHook(void (*hook)(const wchar_t* copyPath)) {
    s_copyHook = hook;
}
