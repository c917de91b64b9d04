/*
 * Turns IPv4 text with an optional port into a socket address record and back, and compares such
 * records. The parser clears the record first and fills it only after the whole text has been
 * accepted, so a failed parse leaves zeros. Address and port are stored in network byte order, and
 * the port accessors and the text output convert on the way.
 */
#include <winsock2.h>

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/exelookup.h"
#include "base/rtl/str.h"

namespace {

// Indexed by the EXE_ADDR_FORMAT_ values; the address text comes from inet_ntoa.
const wchar_t* const s_fmts[] = {L"%S", L"%S:%u"};

const uint32_t EXE_ADDR_PARTS = 4;
const uint32_t EXE_ADDR_PART_MAX = 255;
const uint32_t EXE_ADDR_PORT_MAX = 65535;

bool IsSpace(wchar_t ch) {
    return ch == L' ' || (ch >= L'\t' && ch <= L'\r');
}

bool IsDigit(wchar_t ch) {
    return ch >= L'0' && ch <= L'9';
}

bool EndsAddress(wchar_t ch) {
    return !ch || IsSpace(ch) || ch == L':';
}

}  // namespace

bool ExeAddrParse(ExeSockAddr* addr, const wchar_t* text, uint32_t defaultPort) {
    ASSERT(addr);
    ASSERT(text);
    std::memset(addr, 0, sizeof(*addr));
    const wchar_t* cursor = text;
    while (IsSpace(*cursor))
        ++cursor;

    uint32_t address = 0;
    // Missing trailing parts stay zero: "10.1" sets 10 << 24, then 1 << 16, and gives 10.1.0.0.
    for (uint32_t part = 0; part < EXE_ADDR_PARTS; ++part) {
        if (!IsDigit(*cursor))
            return false;
        const wchar_t* end = nullptr;
        uint32_t value = StrToUnsigned(cursor, &end, 0);
        if (value > EXE_ADDR_PART_MAX)
            return false;
        address |= value << (8 * (EXE_ADDR_PARTS - 1 - part));
        cursor = end;
        if (EndsAddress(*cursor))
            break;
        if (part == EXE_ADDR_PARTS - 1 || *cursor != L'.')
            return false;
        ++cursor;
    }
    if (!address)
        return false;

    uint32_t port = defaultPort;
    // A port in the text replaces the default, so ":0" fails even when the default is valid.
    if (*cursor == L':')
        port = StrToUnsigned(cursor + 1, nullptr, 0);
    if (!port || port > EXE_ADDR_PORT_MAX)
        return false;

    addr->family = AF_INET;
    addr->port = htons(u_short(port));
    addr->address = htonl(address);
    return true;
}

void ExeAddrToString(const ExeSockAddr* addr, wchar_t* text, size_t chars, uint32_t format) {
    ASSERT(addr);
    ASSERT(text);
    ASSERT_MSG(format < sizeof(s_fmts) / sizeof(s_fmts[0]), "format < arrsize(s_fmts)");
    in_addr address;
    address.s_addr = addr->address;
    StrPrintf(text, chars, s_fmts[format], inet_ntoa(address), unsigned(ntohs(addr->port)));
}

int ExeAddrCompare(const ExeSockAddr* a, const ExeSockAddr* b) {
    if (a->address != b->address)
        return a->address < b->address ? -1 : 1;
    return int(a->port) - int(b->port);
}

bool ExeAddrSameHost(const ExeSockAddr* a, const ExeSockAddr* b) {
    return a->address == b->address;
}

uint32_t ExeAddrGetPort(const ExeSockAddr* addr) {
    return ntohs(addr->port);
}

void ExeAddrSetPort(ExeSockAddr* addr, uint32_t port) {
    addr->port = htons(u_short(port));
}
