/*
 * Plays an HTTP audio stream as a file: it connects, sends a GET request, follows redirections,
 * reads the reply's headers and then hands out the body as audio data. Opening parses the URL into
 * host, port, path and credentials, and leaves the socket at the first body byte. Reads peel off
 * two layers on the way: the chunk framing, then the metadata blocks that a server may insert at a
 * fixed interval. The stream position counts audio bytes alone, so seeking means reading forward
 * and dropping data. Tags from headers and metadata blocks collect in a locked list, `arrived`,
 * and move to the list shown to the caller when tags are asked for.
 */
#include "External/Src/Aud/src/aud_file_net.h"

#include <cstdio>
#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_string.h"
#include "External/Src/Aud/src/aud_tag.h"
#include "External/Src/Aud/src/aud_thread.h"
#include "base/rtl/log.h"

namespace {

const uint32_t LINE_BYTES = 8192;
// Has to stay larger than the path, host and credential limits plus the fixed header text
// together, because SendRequest adds up the lengths that snprintf returns.
const uint32_t REQUEST_BYTES = 16384;
const uint32_t BODY_PIECE = 4096;
// Size of the scratch buffer for a forward seek. ReadPiece still hands out at most BODY_PIECE
// bytes a call, so one pass of the seek skips 4096 bytes or fewer.
const uint32_t SKIP_PIECE = 16384;
const int32_t VERSION_MAJOR = 22;
const int32_t VERSION_MINOR = 2;

// Pairs the text a header line must begin with and the name its tag gets.
struct HeaderTag {
    const char* prefix;
    const char* name;
};

// These prefixes stop at the colon, and ReadHeader skips the spaces after it, so "icy-name:X" and
// "icy-name: X" give the same tag.
const HeaderTag SHOUTCAST_HEADERS[] = {
    {"icy-br:", "icy-br"},           {"icy-pub:", "icy-pub"},     {"icy-notice1:", "icy-notice1"},
    {"icy-notice2:", "icy-notice2"}, {"icy-name:", "icy-name"},   {"icy-genre:", "icy-genre"},
    {"icy-url:", "icy-url"},         {"icy-irc:", "icy-irc"},     {"icy-icq:", "icy-icq"},
    {"icy-aim:", "icy-aim"},
};

// These prefixes include the space after the colon, so the tag's text starts right behind the
// prefix; a line without that space does not match.
const HeaderTag ICECAST_HEADERS[] = {
    {"ice-bitrate: ", "ice-bitrate"},       {"ice-description: ", "ice-description"},
    {"ice-public: ", "ice-public"},         {"ice-name: ", "ice-name"},
    {"ice-genre: ", "ice-genre"},           {"ice-url: ", "ice-url"},
    {"ice-irc: ", "ice-irc"},               {"ice-icq: ", "ice-icq"},
    {"ice-aim: ", "ice-aim"},               {"ice-audio-info: ", "ice-audio-info"},
    {"ice-private: ", "ice-private"},
};

// Credentials leave memory as soon as the request that carries them is sent.
void Wipe(void* bytes, size_t n) {
    // The volatile pointer keeps the compiler from dropping these writes as useless, which it may
    // do for memory that is freed right afterwards.
    volatile char* p = static_cast<volatile char*>(bytes);
    while (n--)
        *p++ = 0;
}

bool StartsWith(const char* text, const char* prefix) {
    return AudStrNCmp(text, prefix, AudStrLen(prefix)) == 0;
}

// A decimal number of a server's header, leading spaces skipped; false when there is no digit or
// the value does not fit 32 bits.
bool ParseDecimal(const char* text, uint32_t* value) {
    text = AudSkipSpaces(text);
    uint64_t n = 0;
    const char* start = text;
    for (; *text >= '0' && *text <= '9'; text++) {
        n = n * 10 + uint64_t(*text - '0');
        // Checked after each digit, so `n` is at most 0xFFFFFFFF before the next multiplication
        // and the 64-bit value cannot overflow: 4294967295 passes, 4294967296 fails on its last
        // digit.
        if (n > 0xFFFFFFFFull)
            return false;
    }
    // Compares places in the text, not the value, so that "0" counts as a number while an empty
    // text does not.
    if (text == start)
        return false;
    *value = uint32_t(n);
    return true;
}

// A chunk's size line: hexadecimal digits, then perhaps extensions after ';'. False when there is
// no digit or the size does not fit 32 bits.
bool ParseHex(const char* text, uint32_t* value) {
    text = AudSkipSpaces(text);
    uint64_t n = 0;
    const char* start = text;
    for (;; text++) {
        char c = AudToLower(*text);
        // Maps a digit to 0-15 and any other character to -1, which ends the number: "1A;x" gives
        // 1 * 16 + 10 = 26 and stops at the semicolon.
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            break;
        n = n * 16 + uint64_t(digit);
        if (n > 0xFFFFFFFFull)
            return false;
    }
    if (text == start)
        return false;
    *value = uint32_t(n);
    return true;
}

bool EndsWithNoCase(const char* text, const char* suffix) {
    size_t n = AudStrLen(text);
    size_t m = AudStrLen(suffix);
    // The strict comparison keeps the start of the compared tail inside the text, and means a text
    // that is nothing but the suffix does not match.
    return n > m && AudStrICmp(text + n - m, suffix) == 0;
}

// The first header that points to a kind decides it. With Content-Length ahead of an icy- header,
// the server stays AUD_NET_SERVER_HTTP, and the URL's ending then decides the metadata kind in
// AudNetHttpOpen.
void SetKind(AudNetFile* file, int32_t kind) {
    if (file->serverKind == AUD_NET_SERVER_UNKNOWN)
        file->serverKind = kind;
}

// Text tags are given as the text and its terminating zero, the length counting both.
AudResult AddTag(AudNetFile* file, int32_t kind, const char* name, const char* text, uint32_t length,
                 bool unique) {
    // The text may be a slice from the middle of a metadata block, with no zero after it, so a
    // terminated copy is made first.
    char* data = static_cast<char*>(AudMemAlloc(size_t(length) + 1, __FILE__, __LINE__, 0));
    if (!data)
        return AudResNoMemory;
    memcpy(data, text, length);
    data[length] = 0;
    AudResult result;
    {
        // Held just for the change to the list: KindGetTags empties `arrived` under the same lock,
        // possibly on another thread.
        CAudScopedLock guard(file->arrivedLock);
        result = AudTagAdd(file->arrived, kind, name, data, length + 1, AUD_TAG_DATA_TEXT, unique);
    }
    AudMemFree(data, __FILE__, __LINE__, 0);
    return result;
}

// Takes one header line and updates the file's framing, metadata interval, tags and server kind.
// `size` changes only for a valid Content-Length, so the caller's starting value survives when the
// server names no size.
void ReadHeader(AudNetFile* file, const char* line, uint32_t* size) {
    uint32_t value = 0;
    if (StartsWith(line, "Content-Length:")) {
        // 15 is the length of "Content-Length:", so the number is parsed from right after the
        // colon; the 12 for "icy-metaint:" below works the same way.
        if (ParseDecimal(line + 15, &value))
            *size = value;
        else
            LogMsg(2, "Audio stream: the server's Content-Length \"%.40s\" is not a size; ignored", line + 15);
        SetKind(file, AUD_NET_SERVER_HTTP);
    } else if (StartsWith(line, "Transfer-Encoding: chunked")) {
        file->chunked = true;
        SetKind(file, AUD_NET_SERVER_HTTP);
    } else if (StartsWith(line, "icy-metaint:")) {
        if (ParseDecimal(line + 12, &value))
            file->metaInterval = value;
        else
            LogMsg(2, "Audio stream: the server's icy-metaint \"%.40s\" is not a count; ignored", line + 12);
        SetKind(file, AUD_NET_SERVER_SHOUTCAST);
    } else {
        for (const HeaderTag& header : SHOUTCAST_HEADERS) {
            if (StartsWith(line, header.prefix)) {
                const char* text = AudSkipSpaces(line + AudStrLen(header.prefix));
                AddTag(file, AUD_TAG_KIND_SHOUTCAST, header.name, text, uint32_t(AudStrLen(text)), false);
                SetKind(file, AUD_NET_SERVER_SHOUTCAST);
                break;
            }
        }
    }
    for (const HeaderTag& header : ICECAST_HEADERS) {
        if (StartsWith(line, header.prefix)) {
            const char* text = line + AudStrLen(header.prefix);
            AddTag(file, AUD_TAG_KIND_ICECAST, header.name, text, uint32_t(AudStrLen(text)), false);
            SetKind(file, AUD_NET_SERVER_ICECAST);
            break;
        }
    }
}

// Called for statuses that are neither 200 nor a followed redirection. Whatever has no result of
// its own, such as 400 or 304, becomes AudResHttp.
AudResult StatusResult(int32_t status) {
    switch (status) {
        case 401:
        case 403: return AudResHttpAccess;
        case 404: return AudResFileNotFound;
        case 407: return AudResHttpProxyAuth;
        case 408: return AudResHttpTimeout;
        default: break;
    }
    return status >= 500 && status <= 505 ? AudResHttpServerError : AudResHttp;
}

bool IsRedirect(int32_t status) {
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307;
}

// Moves `parts` to where the redirection's Location header points, reading header lines until it
// comes. Credentials are kept only while the host stays the same.
AudResult FollowLocation(AudNetFile* file, AudNetUrl* parts, char* auth, char* line) {
    for (;;) {
        AudResult result = AudNetReadLine(file->socket, line, LINE_BYTES);
        // The empty line closes the headers, so reaching it means the redirection named no target.
        if (result != AudResOk || !line[0])
            return AudResHttp;
        if (StartsWith(line, "Location: "))
            break;
    }
    const char* location = line + 10;
    char target[LINE_BYTES + 8];
    if (AudStrNICmp(location, "https://", 8) == 0 || AudStrNICmp(location, "https:\\\\", 8) == 0)
        return AudResUnsupported;
    if (AudStrNICmp(location, "http://", 7) == 0 || AudStrNICmp(location, "http:\\\\", 7) == 0)
        snprintf(target, sizeof(target), "%s", location);
    else
        snprintf(target, sizeof(target), "http://%s", location);
    AudNetUrl next;
    // No buffer for credentials is passed, so any that the redirection target carries are skipped
    // and not used.
    AudResult result = AudNetParseUrl(target, &next, nullptr, 0);
    if (result != AudResOk) {
        LogMsg(2, "Audio stream: the server's redirection \"%.80s\" is not a usable URL", location);
        return result;
    }
    if (next.host[0]) {
        // The comparison has to come before the new host is copied in. Wiping leaves `auth` empty,
        // so SendRequest leaves out the Authorization header from here on, even if a later
        // redirection leads back to the first host.
        if (AudStrICmp(next.host, parts->host) != 0 && auth[0]) {
            LogMsg(2, "Audio stream: redirected to another host; the credentials are not sent there");
            Wipe(auth, AUD_NET_AUTH_BYTES);
        }
        AudStrCpy(parts->host, next.host);
        parts->port = next.port;
    }
    // A Location of a path alone stays on the server (and port) that sent it.
    if (next.path[0])
        AudStrCpy(parts->path, next.path);
    return AudResOk;
}

AudResult SendRequest(AudNetFile* file, const AudNetUrl* parts, const char* auth) {
    char* request = static_cast<char*>(AudMemAlloc(REQUEST_BYTES, __FILE__, __LINE__, 0));
    if (!request)
        return AudResNoMemory;
    // Icy-MetaData asks the server to insert metadata blocks, which it announces with icy-metaint.
    // As an HTTP/1.1 request it may be answered with a chunked body, which ReceiveBody unpacks.
    // The Connection header below makes the server close when done, which ends a body sent without
    // a length.
    int n = snprintf(request, REQUEST_BYTES, "GET %s HTTP/1.1\r\nHost: %s\r\nUser-Agent: Aud/%d.%d\r\nIcy-MetaData:1\r\n",
                     parts->path, parts->host, VERSION_MAJOR, VERSION_MINOR);
    if (auth[0])
        n += snprintf(request + n, REQUEST_BYTES - n, "Authorization: Basic %s\r\n", auth);
    n += snprintf(request + n, REQUEST_BYTES - n, "Connection: close\r\n\r\n");
    uint32_t sent = 0;
    AudResult result = AudNetSend(file->socket, request, uint32_t(n), &sent);
    // Runs whether or not the send worked, since the buffer may hold the credentials either way.
    Wipe(request, REQUEST_BYTES);
    AudMemFree(request, __FILE__, __LINE__, 0);
    return result;
}

// --- The body ---

// Reads the next chunk's size, after the line end that closes the chunk before it. The empty
// last chunk ends the body.
AudResult NextChunk(AudNetFile* file) {
    // Stays set once the body is over, so that further reads report the end again and do not wait
    // for another size line.
    if (file->bodyEnded)
        return AudResFileEnd;
    char line[256];
    // The first size line has nothing before it; later ones follow the line end that closes the
    // chunk's data. For a chunk of 5 bytes and then the last chunk, the first call reads "5", the
    // second reads the empty rest of the line and then "0".
    if (file->chunkSeen) {
        AudResult result = AudNetReadLine(file->socket, line, sizeof(line));
        if (result != AudResOk)
            return result;
    }
    AudResult result = AudNetReadLine(file->socket, line, sizeof(line));
    if (result != AudResOk)
        return result;
    uint32_t size = 0;
    if (!ParseHex(line, &size)) {
        // A connection that closed reads as an empty line: that is the end, not a fault.
        if (line[0])
            LogMsg(2, "Audio stream: the chunk size \"%.40s\" is not a size; the stream ends", line);
        file->bodyEnded = true;
        return line[0] ? AudResFileBad : AudResFileEnd;
    }
    file->chunkSeen = true;
    file->chunkLeft = size;
    if (!size) {
        file->bodyEnded = true;
        return AudResFileEnd;
    }
    return AudResOk;
}

// Receives up to `count` bytes of the body as the server sends it (metadata blocks included),
// without the chunk framing: fewer only when the body or the connection ends.
AudResult ReceiveBody(AudNetFile* file, void* destination, uint32_t count, uint32_t* got) {
    *got = 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Goes on across chunk borders: a request for 4096 bytes with 1000 left in the chunk takes
    // 1000, reads the next size line and then asks for the other 3096.
    while (*got < count) {
        uint32_t want = count - *got;
        if (file->chunked) {
            if (!file->chunkLeft) {
                AudResult result = NextChunk(file);
                if (result != AudResOk)
                    return result;
            }
            if (want > file->chunkLeft)
                want = file->chunkLeft;
        }
        uint32_t n = 0;
        AudResult result = AudNetReceive(file->socket, out + *got, want, &n);
        *got += n;
        // Counted before the result is looked at, so that bytes that came along with a failure are
        // still taken off the chunk.
        if (file->chunked)
            file->chunkLeft -= n;
        if (result != AudResOk)
            return result;
    }
    return AudResOk;
}

// Sets tag `name` from the text after `marker` in the block, up to the next ';' less the closing
// quote.
void SetBlockTag(AudNetFile* file, const char* block, const char* marker, const char* name) {
    // From "StreamTitle='Foo - Bar';" the value runs from F to the semicolon, 10 characters, less
    // the quote: 9. The separator is found at 3, so ARTIST gets the 3 characters "Foo" and TITLE
    // the 9 - 3 - 3 = 3 characters "Bar". A block without the marker leaves the tags as they were.
    const char* start = AudStrStr(block, marker);
    if (!start)
        return;
    start += AudStrLen(marker);
    const char* end = start;
    while (*end && *end != ';')
        end++;
    // A value that ends at once ("StreamTitle=';") has no closing quote to leave out: it is empty.
    uint32_t length = end > start ? uint32_t(end - start - 1) : 0;
    if (AudStrCmp(name, "ARTIST") != 0) {
        AddTag(file, AUD_TAG_KIND_SHOUTCAST, name, start, length, true);
        return;
    }
    // Written as a sum because `length` is unsigned: length - 3 would wrap round for values
    // shorter than the separator.
    for (uint32_t i = 0; i + 3 <= length; i++) {
        if (AudStrNCmp(start + i, " - ", 3) == 0) {
            AddTag(file, AUD_TAG_KIND_SHOUTCAST, "ARTIST", start, i, true);
            AddTag(file, AUD_TAG_KIND_SHOUTCAST, "TITLE", start + i + 3, length - i - 3, true);
            return;
        }
    }
    AddTag(file, AUD_TAG_KIND_SHOUTCAST, "ARTIST", start, length, true);
}

// The metadata block at the reader's place: read and, with `parse`, turned into tags.
AudResult ReadMetaBlock(AudNetFile* file, bool parse) {
    uint8_t lengthByte = 0;
    uint32_t got = 0;
    AudResult result = ReceiveBody(file, &lengthByte, 1, &got);
    if (result != AudResOk)
        return result;
    if (!got)
        return AudResNetSocket;
    // The length byte counts units of 16 bytes: 3 means 48 bytes follow, 0 means an empty block
    // with nothing new. The largest block is 255 * 16 = 4080 bytes.
    uint32_t bytes = uint32_t(lengthByte) * 16;
    // Clearing the whole buffer puts a zero after the block's text, which the string searches in
    // SetBlockTag rely on. For that AUD_NET_META_BYTES must be larger than 4080.
    memset(file->metaBuffer, 0, AUD_NET_META_BYTES);
    if (!bytes)
        return AudResOk;
    result = ReceiveBody(file, file->metaBuffer, bytes, &got);
    if (result != AudResOk)
        return result;
    // A seek passes false: the block must still be read to keep the stream in step, but its tags
    // belong to audio that is skipped.
    if (parse) {
        SetBlockTag(file, file->metaBuffer, "StreamTitle='", "ARTIST");
        SetBlockTag(file, file->metaBuffer, "StreamUrl='", "StreamUrl");
    }
    return AudResOk;
}

// Delivers up to `count` bytes of the audio data (at most one piece), handling the metadata
// block at the reader's place first.
AudResult ReadPiece(AudNetFile* file, void* destination, uint32_t count, uint32_t* read, bool parse) {
    *read = 0;
    if (!count)
        return AudResFileEnd;
    if (file->metaInterval) {
        // Zero means the reader stands exactly at a metadata block. If reading the block fails,
        // the count stays zero, which KindSeek uses to recognise the case.
        if (!file->bytesToMeta) {
            if (file->metaKind == AUD_TAG_KIND_SHOUTCAST) {
                AudResult result = ReadMetaBlock(file, parse);
                if (result != AudResOk)
                    return result;
            } else if (file->metaKind != 0 && file->metaKind != AUD_TAG_KIND_VORBIS) {
                return AudResInvalidParam;
            }
            file->bytesToMeta = file->metaInterval;
        }
        // Stops the read right before the next block, so that no metadata is handed out as audio.
        // With an interval of 10000, reads of 4096, 4096 and 1808 bytes come before the block.
        if (count > file->bytesToMeta)
            count = file->bytesToMeta;
    }
    if (file->streamPos == file->fileSize)
        return AudResFileEnd;
    // An unknown size sets no bound. For a known one the subtraction cannot wrap as long as the
    // position has not passed the size, which this limit ensures.
    if (file->fileSize != AUD_LENGTH_UNKNOWN && count > file->fileSize - file->streamPos)
        count = file->fileSize - file->streamPos;
    // Fewer bytes than asked for therefore do not mean the end: callers must go by `read` and call
    // again, as KindSeek does.
    if (count > BODY_PIECE)
        count = BODY_PIECE;
    uint32_t got = 0;
    AudResult result = ReceiveBody(file, destination, count, &got);
    // Both counters move by what really arrived, even when the result is a failure, so they stay
    // in step with the socket.
    file->streamPos += got;
    if (file->metaInterval)
        file->bytesToMeta -= got;
    *read = got;
    // The file layer takes an end that comes with bytes as the end before them: these bytes are
    // delivered now, and the next read, which gets none, reports the end.
    if (result == AudResFileEnd && got)
        return AudResOk;
    return result;
}

}  // namespace

// Splits a URL into scheme, host, port and path, and encodes credentials for Basic authorization.
// After the scheme, "me:pw@host:8000/live" gives the host "host", port 8000, the path "/live" and
// the Base64 form of "me:pw" in `auth`. Without a port it is 80 for each of the schemes. The path
// keeps everything after the host and port, a query included.
AudResult AudNetParseUrl(const char* url, AudNetUrl* parts, char* auth, uint32_t authSize) {
    if (!url || !parts)
        return AudResInvalidParam;
    // The zeros also terminate the host and path, which are copied below without their ending
    // zero.
    memset(parts, 0, sizeof(*parts));
    if (auth && authSize)
        auth[0] = 0;
    const char* p;
    if (AudStrNICmp(url, "http://", 7) == 0 || AudStrNICmp(url, "http:\\\\", 7) == 0) {
        p = url + 7;
        parts->scheme = AUD_NET_SCHEME_HTTP;
    } else if (AudStrNICmp(url, "https://", 8) == 0 || AudStrNICmp(url, "https:\\\\", 8) == 0) {
        p = url + 8;
        parts->scheme = AUD_NET_SCHEME_HTTPS;
    } else if (AudStrNICmp(url, "mms://", 6) == 0 || AudStrNICmp(url, "mms:\\\\", 6) == 0) {
        p = url + 6;
        parts->scheme = AUD_NET_SCHEME_MMS;
    } else {
        return AudResInvalidParam;
    }
    // The first slash bounds the search for '@', so that one inside the path is not taken for the
    // end of credentials.
    const char* slash = p;
    while (*slash && *slash != '/')
        slash++;
    const char* at = p;
    while (at < slash && *at != '@')
        at++;
    const char* user = nullptr;
    size_t userLength = 0;
    if (at < slash) {
        user = p;
        userLength = size_t(at - p);
        // The host begins after the '@', which also keeps the colon between user and password from
        // being read as the start of a port.
        p = at + 1;
    }
    const char* hostEnd = p;
    while (*hostEnd && *hostEnd != '/' && *hostEnd != ':')
        hostEnd++;
    // A host that is too long is refused rather than cut, as a cut one would name a different
    // server.
    if (size_t(hostEnd - p) >= AUD_NET_HOST_BYTES - 1)
        return AudResInvalidParam;
    memcpy(parts->host, p, size_t(hostEnd - p));
    p = hostEnd;
    parts->port = 80;
    if (*p == ':') {
        p++;
        uint32_t port = 0;
        for (int digits = 0; digits < 255 && *p >= '0' && *p <= '9'; digits++, p++) {
            port = port * 10 + uint32_t(*p - '0');
            // Tested after each digit, so a long run of digits is refused before the number can
            // overflow. A colon without digits, or port 0, fails below.
            if (port > 65535)
                return AudResInvalidParam;
        }
        if (!port)
            return AudResInvalidParam;
        parts->port = uint16_t(port);
    }
    size_t pathLength = AudStrLen(p);
    // A request needs a path, so a URL that ends after the host or goes on with blanks asks for
    // the root.
    if (!pathLength || *p == '\t' || *p == '\n' || *p == ' ') {
        AudStrCpy(parts->path, "/");
    } else {
        if (pathLength >= AUD_NET_PATH_BYTES - 1)
            return AudResInvalidParam;
        memcpy(parts->path, p, pathLength);
        // Trims blanks and line ends from the copy, since they would otherwise break up the
        // request line that SendRequest builds.
        while (pathLength && (parts->path[pathLength - 1] == '\t' || parts->path[pathLength - 1] == '\n' ||
                              parts->path[pathLength - 1] == ' '))
            parts->path[--pathLength] = 0;
    }
    if (user && auth && authSize) {
        char* text = static_cast<char*>(AudMemAlloc(userLength + 1, __FILE__, __LINE__, 0));
        if (!text)
            return AudResNoMemory;
        memcpy(text, user, userLength);
        text[userLength] = 0;
        AudResult result = AudBase64Encode(text, auth, authSize);
        Wipe(text, userLength);
        AudMemFree(text, __FILE__, __LINE__, 0);
        if (result != AudResOk) {
            // Leaves no partly written credentials behind for a caller to send.
            auth[0] = 0;
            return result;
        }
    }
    return AudResOk;
}

// Gets from a parsed URL to the first byte of the body. Redirections change `parts`, while `url`
// stays the caller's and serves just for its ending. On failure the socket may still be open:
// KindOpen closes it through KindClose.
AudResult AudNetHttpOpen(AudNetFile* file, const char* url, AudNetUrl* parts, const char* authGiven, uint32_t* size) {
    char* line = static_cast<char*>(AudMemAlloc(LINE_BYTES, __FILE__, __LINE__, 0));
    char* auth = static_cast<char*>(AudMemCalloc(AUD_NET_AUTH_BYTES, __FILE__, __LINE__, 0));
    if (!line || !auth) {
        AudMemFree(line, __FILE__, __LINE__, 0);
        AudMemFree(auth, __FILE__, __LINE__, 0);
        return AudResNoMemory;
    }
    if (authGiven)
        AudStrNCpy(auth, authGiven, AUD_NET_AUTH_BYTES - 1);
    AudResult result = AudResOk;
    // One pass for each server asked. The count is compared after a reply has come, so
    // AUD_NET_MAX_REDIRECTS redirections are followed and the next one fails with AudResHttp.
    for (uint32_t redirects = 0;; redirects++) {
        result = AudNetConnect(parts->host, parts->port, &file->socket);
        if (result != AudResOk)
            break;
        result = SendRequest(file, parts, auth);
        if (result != AudResOk)
            break;
        result = AudNetReadLine(file->socket, line, LINE_BYTES);
        if (result != AudResOk)
            break;
        int32_t protocol = 0;
        int32_t status = 0;
        result = AudHttpParseStatusLine(line, LINE_BYTES, &protocol, &status);
        if (result != AudResOk) {
            LogMsg(2, "Audio stream: the server's reply does not begin with an HTTP or ICY status");
            break;
        }
        file->httpStatus = status;
        if (status == 200)
            break;
        if (!IsRedirect(status)) {
            result = StatusResult(status);
            break;
        }
        if (redirects >= AUD_NET_MAX_REDIRECTS) {
            result = AudResHttp;
            break;
        }
        // Reads the rest of the headers from the old connection, so it must come before that
        // socket is closed.
        result = FollowLocation(file, parts, auth, line);
        if (result != AudResOk)
            break;
        AudNetClose(file->socket);
        // Marked invalid at once, so that KindClose does not close the same socket a second time
        // if the next connect fails.
        file->socket = AUD_SOCKET_INVALID;
    }
    Wipe(auth, AUD_NET_AUTH_BYTES);
    AudMemFree(auth, __FILE__, __LINE__, 0);
    if (result != AudResOk) {
        AudMemFree(line, __FILE__, __LINE__, 0);
        return result;
    }
    for (;;) {
        // A failed read ends the headers just as the empty line does: the open goes on with what
        // was read so far.
        if (AudNetReadLine(file->socket, line, LINE_BYTES) != AudResOk || !line[0])
            break;
        ReadHeader(file, line, size);
    }
    AudMemFree(line, __FILE__, __LINE__, 0);
    if (file->serverKind == AUD_NET_SERVER_HTTP || file->serverKind == AUD_NET_SERVER_ICECAST) {
        // The ending is that of the URL as first given, not of a redirection's target, and a query
        // after ".mp3" prevents the match.
        if (EndsWithNoCase(url, ".ogg"))
            file->metaKind = AUD_TAG_KIND_VORBIS;
        else if (EndsWithNoCase(url, ".mp3"))
            file->metaKind = AUD_TAG_KIND_SHOUTCAST;
    } else {
        // Also taken when none of the headers read gave the server a kind.
        file->metaKind = AUD_TAG_KIND_SHOUTCAST;
    }
    if (file->metaInterval) {
        // The first block comes after a full interval of audio; starting at zero would take the
        // first audio byte for a block's length.
        file->bytesToMeta = file->metaInterval;
        file->metaBuffer = static_cast<char*>(AudMemAlloc(AUD_NET_META_BYTES, __FILE__, __LINE__, 0));
        if (!file->metaBuffer)
            return AudResNoMemory;
    }
    return AudResOk;
}

// The invalid socket and null pointers let the destructor run KindClose on a file that was not
// opened.
AudNetFile::AudNetFile()
    : socket(AUD_SOCKET_INVALID),
      serverKind(AUD_NET_SERVER_UNKNOWN),
      streamPos(0),
      httpStatus(0),
      metaInterval(0),
      bytesToMeta(0),
      metaBuffer(nullptr),
      metaKind(0),
      tags(nullptr),
      chunked(false),
      chunkLeft(0),
      arrived(nullptr),
      arrivedLock(nullptr),
      chunkSeen(false),
      bodyEnded(false) {
    kindCode = AUD_FILE_KIND_NET;
    // The stream cannot go back, so the file layer must not treat it as seekable; KindSeek still
    // moves forward.
    flags &= ~AUD_FILE_SEEKABLE;
}

// No thread may still be reading: the lists and then their lock go away here. AudFileClose, which
// waits for a running block read and leaves the file thread, has to come first.
AudNetFile::~AudNetFile() {
    KindClose();
    AudTagListFree(tags);
    AudTagListFree(arrived);
    if (arrivedLock)
        AudCritSectDelete(arrivedLock);
}

// Moves newly arrived tags into `tags` and hands that list out. The list stays the file's and is
// freed by the destructor, so the caller must not free it.
AudResult AudNetFile::KindGetTags(AudTagList** out) {
    if (!out)
        return AudResInvalidParam;
    *out = tags;
    if (!tags)
        return AudResTagNotFound;
    // The read-ahead thread adds to `arrived` while the reader merges `tags` away.
    CAudScopedLock guard(arrivedLock);
    return AudTagMerge(tags, arrived);
}

AudResult AudNetFile::KindOpen(const void* fileName, uint32_t* fileSizeOut) {
    AudResult result = AudNetInit();
    if (result != AudResOk)
        return result;
    *fileSizeOut = AUD_LENGTH_UNKNOWN;
    if (!fileName)
        return AudResInvalidParam;
    // The two lists and the lock are made once and kept if the file is opened again; KindClose
    // leaves them alone, so tags can still be read after the connection is gone.
    if (!tags)
        tags = AudTagListCreate();
    if (!arrived)
        arrived = AudTagListCreate();
    if (!arrivedLock && AudCritSectCreate(&arrivedLock, false) != AudResOk)
        return AudResNoMemory;
    if (!tags || !arrived)
        return AudResNoMemory;
    // Wide names are URLs too: only their ASCII form can name a server.
    char url[AUD_FILE_NAME_BYTES * 4];
    size_t n = 0;
    if (flags & AUD_FILE_UNICODE) {
        const uint16_t* wide = static_cast<const uint16_t*>(fileName);
        for (; wide[n] && n < sizeof(url) - 1; n++) {
            // Refused because the narrowing below would silently change the character: 0x0141
            // would turn into 0x41, the letter A.
            if (wide[n] > 0x7E)
                return AudResInvalidParam;
            url[n] = char(wide[n]);
        }
        // Text left over means the name did not fit: 1023 characters pass, 1024 fail. Cutting it
        // would ask the server for something else.
        if (wide[n])
            return AudResInvalidParam;
    } else {
        const char* text = static_cast<const char*>(fileName);
        for (; text[n] && n < sizeof(url) - 1; n++)
            url[n] = text[n];
        if (text[n])
            return AudResInvalidParam;
    }
    url[n] = 0;
    char* auth = static_cast<char*>(AudMemCalloc(AUD_NET_AUTH_BYTES, __FILE__, __LINE__, 0));
    if (!auth)
        return AudResNoMemory;
    AudNetUrl parts;
    result = AudNetParseUrl(url, &parts, auth, AUD_NET_AUTH_BYTES);
    // No TLS is spoken here: an https request would send its credentials in the clear.
    if (result == AudResOk && parts.scheme != AUD_NET_SCHEME_HTTP)
        result = AudResUnsupported;
    // The name the file keeps (and shows) carries no credentials; its "http://" gives the stream
    // a read-ahead thread of its own.
    if (result == AudResOk) {
        flags &= ~AUD_FILE_KEEP_NAME;
        // A long URL is cut to fit `name`, which does no harm to the request, as that is built
        // from `parts`.
        snprintf(name, sizeof(name), "http://%s:%u%s", parts.host, unsigned(parts.port), parts.path);
        uint32_t size = AUD_LENGTH_UNKNOWN;
        result = AudNetHttpOpen(this, url, &parts, auth, &size);
        *fileSizeOut = size;
    }
    // Reached on success and failure alike; `url` is wiped below as well because it still holds
    // the credentials in plain text.
    Wipe(auth, AUD_NET_AUTH_BYTES);
    AudMemFree(auth, __FILE__, __LINE__, 0);
    Wipe(url, sizeof(url));
    // Releases the connection and the metadata buffer that AudNetHttpOpen may leave behind when it
    // fails part of the way.
    if (result != AudResOk)
        KindClose();
    return result;
}

// Resets what it releases, so it may run more than once: after a failed open, at the close and
// again in the destructor.
AudResult AudNetFile::KindClose() {
    if (socket != AUD_SOCKET_INVALID) {
        AudNetClose(socket);
        socket = AUD_SOCKET_INVALID;
    }
    AudMemFree(metaBuffer, __FILE__, __LINE__, 0);
    metaBuffer = nullptr;
    return AudResOk;
}

AudResult AudNetFile::KindRead(void* destination, uint32_t count, uint32_t* read) {
    return ReadPiece(this, destination, count, read, true);
}

// Moves forward by reading audio into a scratch buffer and dropping it; data already passed cannot
// be fetched again. Without metadata, going from 1000 to 10000 takes reads of 4096, 4096 and 808
// bytes. ReadPiece advances streamPos, which ends the loop.
AudResult AudNetFile::KindSeek(uint32_t target) {
    if (target < streamPos)
        return AudResFileSeek;
    if (target == streamPos)
        return AudResOk;
    uint8_t* piece = static_cast<uint8_t*>(AudMemAlloc(SKIP_PIECE, __FILE__, __LINE__, 0));
    if (!piece)
        return AudResNoMemory;
    AudResult result = AudResOk;
    while (streamPos < target) {
        uint32_t want = target - streamPos < SKIP_PIECE ? target - streamPos : SKIP_PIECE;
        uint32_t got = 0;
        uint32_t metaBefore = bytesToMeta;
        result = ReadPiece(this, piece, want, &got, false);
        // ReadPiece changes bytesToMeta, hence the copy taken before the call. A failure with the
        // count at zero and no audio received is passed on as it is, while one in the audio
        // itself, such as the stream ending before the target, becomes AudResFileSeek.
        bool blockFailed = result != AudResOk && metaInterval && !metaBefore && !got;
        if (blockFailed)
            break;
        if (result != AudResOk || !got) {
            result = AudResFileSeek;
            break;
        }
    }
    AudMemFree(piece, __FILE__, __LINE__, 0);
    return result;
}
