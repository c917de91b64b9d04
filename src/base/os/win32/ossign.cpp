#include "base/os/win32/ossign.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstring>

#include "base/rtl/mem.h"
#include "base/os/win32/osansi.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/array.h"
#include "base/rtl/log.h"

namespace {

// The encoded certificate that made the first signature embedded in the file at `path`; empty
// when the file carries none that can be read.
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

}  // namespace

// No network retrievals and no revocation checks: the game may run offline.
uint32_t OsSignCheckTrust(const wchar_t* path, void* file) {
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
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return uint32_t(result);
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
    uint32_t trust = OsSignCheckTrust(path, file);
    if (trust) {
        LogMsgUnicode(2, L"OsSign: '%s' refused: no valid signature [%#x]", path, unsigned(trust));
        return false;
    }
    // The whole certificate, not its issuer and serial number: whoever signs with a certificate of
    // their own can give it any names and numbers.
    TArray<uint8_t> theirs;
    ReadSignerCertificate(path, &theirs);
    if (theirs.Count() != own.Count() || std::memcmp(theirs.Ptr(), own.Ptr(), own.Count()) != 0) {
        LogMsgUnicode(2, L"OsSign: '%s' refused: signed by another certificate than the running program", path);
        return false;
    }
    return true;
}

bool OsSignVerifyImage(const void* bytes, uint32_t count) {
    wchar_t folder[MAX_PATH];
    wchar_t path[MAX_PATH];
    PathGetTempDir(folder, MAX_PATH);
    if (!GetTempFileNameW(folder, L"KvS", 0, path)) {
        LogMsg(2, "OsSign: no temporary file for a check (%u)", unsigned(GetLastError()));
        return false;
    }
    HANDLE file = OsCreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    DWORD written = 0;
    bool stored = file != INVALID_HANDLE_VALUE && WriteFile(file, bytes, count, &written, nullptr) && written == count;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    bool passed = false;
    if (!stored) {
        LogMsgUnicode(2, L"OsSign: '%s' could not be written for a check", path);
    } else {
        file = OsCreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            passed = OsSignVerifySameSigner(path, file);
            CloseHandle(file);
        }
    }
    DeleteFileW(path);
    return passed;
}
