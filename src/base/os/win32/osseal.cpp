/*
 * Seals and unseals bytes with the Windows data protection calls. Both functions empty `out` first
 * and pass the answer through TakeBlob, so after a failure `out` stays empty.
 */
#include "base/os/win32/osseal.h"

#include <windows.h>

#include <wincrypt.h>

#include "base/rtl/log.h"

namespace {

// The blob Windows answers is freed with LocalFree whatever becomes of it.
bool TakeBlob(BOOL done, DATA_BLOB* blob, TArray<uint8_t>* out) {
    if (!done)
        return false;
    out->Set(blob->pbData, blob->cbData);
    LocalFree(blob->pbData);
    return true;
}

}  // namespace

bool OsSealData(const void* bytes, uint32_t count, TArray<uint8_t>* out) {
    out->Clear();
    DATA_BLOB in = {count, static_cast<BYTE*>(const_cast<void*>(bytes))};
    DATA_BLOB sealed = {};
    // Forbidding UI makes the call fail where it would otherwise have to prompt.
    if (TakeBlob(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed),
                 &sealed, out))
        return true;
    // TakeBlob makes no call when `done` is false, so GetLastError still holds the error of
    // CryptProtectData.
    LogMsg(2, "OsSealData: CryptProtectData failed (%lu)", GetLastError());
    return false;
}

bool OsUnsealData(const void* sealed, uint32_t count, TArray<uint8_t>* out) {
    out->Clear();
    DATA_BLOB in = {count, static_cast<BYTE*>(const_cast<void*>(sealed))};
    DATA_BLOB plain = {};
    return TakeBlob(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain),
                    &plain, out);
}
