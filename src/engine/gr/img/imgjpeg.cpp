// Implements the JPEG writer of imgjpeg.h over GDI+, bound by name at run time: a Windows binding.
#include "engine/gr/img/imgjpeg.h"

#include <objidl.h>
#include <windows.h>

#include <cstdlib>

#include "base/os/win32/oslibrary.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

namespace {

// GDI+'s flat interface, as the library exports it.
struct GdipStartupInput {
    UINT32 version;
    void* debugEventCallback;
    BOOL suppressBackgroundThread;
    BOOL suppressExternalCodecs;
};
struct GdipCodecInfo {
    CLSID clsid;
    GUID formatId;
    const WCHAR* codecName;
    const WCHAR* dllName;
    const WCHAR* formatDescription;
    const WCHAR* filenameExtension;
    const WCHAR* mimeType;
    DWORD flags, version, sigCount, sigSize;
    const BYTE* sigPattern;
    const BYTE* sigMask;
};
struct GdipEncoderParameter {
    GUID guid;
    ULONG numberOfValues;
    ULONG type;
    void* value;
};
struct GdipEncoderParameters {
    UINT count;
    GdipEncoderParameter parameter[1];
};
// The functions that return int give a GDI+ status, where 0 is success, so callers here treat any
// other value as failure.
typedef int(WINAPI* GdiplusStartupProc)(ULONG_PTR*, const GdipStartupInput*, void*);
typedef void(WINAPI* GdiplusShutdownProc)(ULONG_PTR);
typedef int(WINAPI* GetImageEncodersSizeProc)(UINT*, UINT*);
typedef int(WINAPI* GetImageEncodersProc)(UINT, UINT, GdipCodecInfo*);
typedef int(WINAPI* CreateBitmapFromScan0Proc)(INT, INT, INT, INT, BYTE*, void**);
typedef int(WINAPI* SaveImageToStreamProc)(void*, IStream*, const CLSID*, const GdipEncoderParameters*);
typedef int(WINAPI* DisposeImageProc)(void*);

const INT PIXEL_FORMAT_32BPP_RGB = 0x22009;
const ULONG ENCODER_PARAMETER_LONG = 4;
const ULONG JPEG_QUALITY = 95;
// Bounds the stack buffer in ImgJpegFindEncoder; a longer encoder list is refused rather than read
// in part.
const UINT MAX_ENCODER_LIST_BYTES = 8192;
const GUID ENCODER_QUALITY = {0x1D5BE4B5, 0xFA4A, 0x452D, {0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB}};

// Shared by the functions below and filled by GdipSetUp. A null module means there is nothing to
// unload, and a null shutdown means GDI+ was not started, so GdipUnload then only frees the
// library.
struct GdipState {
    HMODULE module;
    ULONG_PTR token;
    CLSID jpegClsid;
    GdiplusShutdownProc shutdown;
    GetImageEncodersSizeProc getImageEncodersSize;
    GetImageEncodersProc getImageEncoders;
    CreateBitmapFromScan0Proc createBitmap;
    SaveImageToStreamProc saveImage;
    DisposeImageProc disposeImage;
};
GdipState s_gdip;

// A stream that appends everything written to it to a byte array and refuses the rest; it lives
// on the writer's stack for one save, so it counts no references.
class CImgMemStream : public IStream {
public:
    explicit CImgMemStream(TArray<uint8_t>* out) : m_out(out) {}
    virtual ~CImgMemStream() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // The three interfaces form one inheritance chain, so the same IStream pointer answers for
        // each of them. Any other id gets a null pointer along with E_NOINTERFACE.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISequentialStream) || IsEqualIID(riid, IID_IStream)) {
            *object = static_cast<IStream*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The fixed count means Release never deletes the object; its creator ends its life, and a
    // pointer kept beyond that would dangle.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    // Takes the whole buffer in one go and reports it as written. The count pointer is optional,
    // as in ISequentialStream, and a write of zero bytes leaves the array alone but still
    // succeeds.
    HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG bytes, ULONG* written) override {
        if (bytes)
            m_out->AddRange(static_cast<const uint8_t*>(data), bytes);
        if (written)
            *written = bytes;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    TArray<uint8_t>* m_out;
};

// Shutdown has to run before FreeLibrary, because its code lives in that library. Clearing module
// keeps GdipAtExit from unloading a second time.
void GdipUnload() {
    if (s_gdip.shutdown)
        s_gdip.shutdown(s_gdip.token);
    FreeLibrary(s_gdip.module);
    s_gdip.module = nullptr;
}

void GdipAtExit() {
    if (s_gdip.module)
        GdipUnload();
}

// Loads the library, binds the functions, starts GDI+ and looks up the encoder, in that order, as
// each step uses the one before. Each failure path undoes what was done and leaves module null.
bool GdipSetUp() {
    s_gdip.module = OsLoadSystemLibrary(L"gdiplus.dll");
    if (!s_gdip.module) {
        LogMsg(2, "ImgJpegSave: gdiplus.dll cannot be loaded");
        return false;
    }
    auto startup = OsGetProc<GdiplusStartupProc>(s_gdip.module, "GdiplusStartup");
    s_gdip.shutdown = OsGetProc<GdiplusShutdownProc>(s_gdip.module, "GdiplusShutdown");
    s_gdip.getImageEncodersSize = OsGetProc<GetImageEncodersSizeProc>(s_gdip.module, "GdipGetImageEncodersSize");
    s_gdip.getImageEncoders = OsGetProc<GetImageEncodersProc>(s_gdip.module, "GdipGetImageEncoders");
    s_gdip.createBitmap = OsGetProc<CreateBitmapFromScan0Proc>(s_gdip.module, "GdipCreateBitmapFromScan0");
    s_gdip.saveImage = OsGetProc<SaveImageToStreamProc>(s_gdip.module, "GdipSaveImageToStream");
    s_gdip.disposeImage = OsGetProc<DisposeImageProc>(s_gdip.module, "GdipDisposeImage");
    // Asks for interface version 1 without a debug callback. The background thread is not
    // suppressed, which is why the output argument of the startup call may be null.
    const GdipStartupInput input = {1, nullptr, FALSE, TRUE};
    if (!startup || startup(&s_gdip.token, &input, nullptr)) {
        LogMsg(2, "ImgJpegSave: GDI+ does not start");
        // There is no valid token to shut down after a failed start, so the pointer must not stay
        // set for GdipUnload.
        s_gdip.shutdown = nullptr;
        FreeLibrary(s_gdip.module);
        s_gdip.module = nullptr;
        return false;
    }
    if (!ImgJpegFindEncoder()) {
        LogMsg(2, "ImgJpegSave: GDI+ has no JPEG encoder");
        GdipUnload();
        return false;
    }
    // Registered only once everything has worked, since the failure paths above have already
    // released the library.
    std::atexit(GdipAtExit);
    return true;
}

}  // namespace

// Asks first for the entry count and byte size of the list, then fetches the list. It needs the
// bound functions and a started GDI+, so GdipSetUp calls it last.
bool ImgJpegFindEncoder() {
    ASSERT(s_gdip.getImageEncodersSize && s_gdip.getImageEncoders);
    UINT count = 0, size = 0;
    if (s_gdip.getImageEncodersSize(&count, &size) || !size || size > MAX_ENCODER_LIST_BYTES)
        return false;
    // The list holds the entries followed by the strings they point to, so its size exceeds count
    // entries. The buffer ends with this call, hence the class id is copied out by value.
    alignas(GdipCodecInfo) uint8_t buffer[MAX_ENCODER_LIST_BYTES];
    GdipCodecInfo* codecs = reinterpret_cast<GdipCodecInfo*>(buffer);
    if (s_gdip.getImageEncoders(count, size, codecs))
        return false;
    // The second condition keeps each entry read inside the reported size: with entries of 104
    // bytes and a size of 250, i = 0 and 1 pass (208) and i = 2 stops (312).
    for (UINT i = 0; i < count && (i + 1) * sizeof(GdipCodecInfo) <= size; ++i) {
        if (codecs[i].mimeType && !lstrcmpiW(codecs[i].mimeType, L"image/jpeg")) {
            s_gdip.jpegClsid = codecs[i].clsid;
            return true;
        }
    }
    return false;
}

bool ImgJpegSave(const ImgLevels image, const uint32_t*, uint32_t format, const Coord2u& dims, uint32_t levels,
                 TArray<uint8_t>* out) {
    if (format != GR_FORMAT_XRGB8888 || levels != 1 || !dims.x || !dims.y)
        return false;
    // A function-local static runs GdipSetUp once, on the first image that passes the check above,
    // and remembers a failure, so later calls return false without loading again.
    static const bool s_usable = GdipSetUp();
    if (!s_usable)
        return false;
    ASSERT(s_gdip.createBitmap && s_gdip.saveImage && s_gdip.disposeImage);
    void* bitmap = nullptr;
    // The stride is in bytes, 4 per pixel, so a row 64 pixels wide takes 256. The bitmap refers to
    // the caller's pixels without copying them, so image must stay allocated until the bitmap is
    // disposed of.
    if (s_gdip.createBitmap(INT(dims.x), INT(dims.y), INT(4 * dims.x), PIXEL_FORMAT_32BPP_RGB, image[0], &bitmap))
        return false;
    // The parameter block holds only a pointer to this variable, so it must outlive the save call.
    ULONG quality = JPEG_QUALITY;
    GdipEncoderParameters params = {1, {{ENCODER_QUALITY, 1, ENCODER_PARAMETER_LONG, &quality}}};
    CImgMemStream stream(out);
    // The stream appends to out while encoding runs, so a save that fails midway can leave part of
    // a file there; the caller has to go by the result.
    int status = s_gdip.saveImage(bitmap, &stream, &s_gdip.jpegClsid, &params);
    // The bitmap is released whether or not the save worked, before the status is judged.
    s_gdip.disposeImage(bitmap);
    return status == 0;
}

IStream* ImgJpegTestStreamCreate(TArray<uint8_t>* out) {
    return MemNewObject<CImgMemStream>(__FILE__, __LINE__, out);
}

// The cast back to the concrete class matters because IStream has no virtual destructor and
// Release frees nothing.
void ImgJpegTestStreamDestroy(IStream* stream) { MemDeleteObject(static_cast<CImgMemStream*>(stream)); }
