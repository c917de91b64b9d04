/*
 * Forwards each socket call with its arguments unchanged to the matching entry of the table from
 * IExeApiTable, and keeps no state itself. Only connecting initializes the executive first; the
 * other calls go straight to the table.
 */
#include "base/os/win32/exe/exesocket.h"

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeint.h"

uint32_t ExeSocketConnect(uint32_t* connectionId, const ExeSockAddr* address, ExeSocketNotifyProc notifyProc,
                          uintptr_t connectParam, const void* initial, uint32_t initialBytes,
                          const ExeSocketOptions* options) {
    ExeInitialize();
    return IExeApiTable().socketConnect(connectionId, address, notifyProc, connectParam, initial, initialBytes,
                                       options);
}

void ExeSocketConnectCancel(ExeSocketNotifyProc notifyProc, uint32_t connectionId) {
    IExeApiTable().socketConnectCancel(notifyProc, connectionId);
}

uint32_t ExeSocketSend(HExeSocket socket, const void* bytes, uint32_t count) {
    return IExeApiTable().socketSend(socket, bytes, count);
}

void ExeSocketShutdown(HExeSocket socket, uint32_t notify) {
    IExeApiTable().socketShutdown(socket, notify);
}

void ExeSocketClose(HExeSocket socket) {
    IExeApiTable().socketClose(socket);
}

void ExeSocketSetNoDelay(HExeSocket socket, uint32_t delay) {
    // Passed on without inversion, although the function's name and `delay` read as opposites: 0
    // asks for no delay.
    IExeApiTable().socketSetNoDelay(socket, delay);
}
