// The file kind of sounds streamed from web servers ("http://" names): an HTTP/1.1 GET that follows
// redirections, reads the Shoutcast ("icy-") and Icecast ("ice-") headers into tags, and delivers
// the body forward only, without chunked-transfer framing and without the Shoutcast metadata
// blocks, whose stream titles and URLs become tags while the sound plays. Sound creation makes it
// for URL names; the stream's decoder reads it through the file layer's private read-ahead thread.
// Servers are outside input: every receive ends at the socket layer's time limit, and TLS is not
// spoken, so "https://" (whose credentials would travel in the clear) and "mms://" are refused.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/win32/src/aud_net.h"

struct AudCritSect;

const uint32_t AUD_NET_HOST_BYTES = 256;
const uint32_t AUD_NET_PATH_BYTES = 256;
const uint32_t AUD_NET_AUTH_BYTES = 4096;
// The largest metadata block (255 × 16 bytes) and its terminating zero.
const uint32_t AUD_NET_META_BYTES = 255 * 16 + 1;
const uint32_t AUD_NET_MAX_REDIRECTS = 16;

// Kinds of server, by the first header that tells.
const int32_t AUD_NET_SERVER_UNKNOWN = -1;
const int32_t AUD_NET_SERVER_HTTP = 1;
const int32_t AUD_NET_SERVER_SHOUTCAST = 2;
const int32_t AUD_NET_SERVER_ICECAST = 3;

// Schemes of a URL.
const int32_t AUD_NET_SCHEME_HTTP = 0;
const int32_t AUD_NET_SCHEME_HTTPS = 1;
const int32_t AUD_NET_SCHEME_MMS = 2;

// What a URL names.
struct AudNetUrl {
    char host[AUD_NET_HOST_BYTES];
    uint16_t port;
    char path[AUD_NET_PATH_BYTES];
    int32_t scheme;
};

struct AudNetFile : AudFile {
    AudNetFile();
    ~AudNetFile() override;

    AudResult KindGetTags(AudTagList** tags) override;
    AudResult KindOpen(const void* name, uint32_t* fileSize) override;
    AudResult KindClose() override;
    AudResult KindRead(void* destination, uint32_t count, uint32_t* read) override;
    AudResult KindSeek(uint32_t position) override;

    AudSocket socket;
    int32_t serverKind;
    uint32_t streamPos;  // body bytes delivered so far
    int32_t httpStatus;
    uint32_t metaInterval;  // 0 when the server sends no metadata blocks
    uint32_t bytesToMeta;
    char* metaBuffer;
    int32_t metaKind;  // a tag kind: Shoutcast blocks, Vorbis comments left to the codec, or 0
    AudTagList* tags;  // what the caller reads; only the reader's thread touches it
    bool chunked;
    uint32_t chunkLeft;

    // Tags met while reading, on the read-ahead thread, until the reader's thread takes them.
    AudTagList* arrived;
    AudCritSect* arrivedLock;
    bool chunkSeen;   // a chunk's data was read: its line end comes before the next size
    bool bodyEnded;   // the last (empty) chunk came
};

// Splits the `url` into `*parts` and, when `auth` is given and the URL carries user information
// (the text before an '@' ahead of the path), its Base64 form into `auth` of `authSize` bytes
// (else `auth` is left empty). AudResInvalidParam for another scheme than http, https or mms, a
// host or a path of 255 characters or more, or a port outside 1..65535; an encoding failure is
// returned.
AudResult AudNetParseUrl(const char* url, AudNetUrl* parts, char* auth, uint32_t authSize);

// Opens `file`'s connection to `url` for `parts`, sending the Basic credentials `auth` (null or
// empty for none), following up to 16 redirections, and reads the headers: the body's size into `*size`
// when the server gives one. AudResHttp, AudResHttpAccess, AudResHttpProxyAuth,
// AudResHttpTimeout, AudResHttpServerError or AudResFileNotFound by the server's status;
// AudResInvalidParam for a reply that is not HTTP or ICY; the socket layer's failures.
AudResult AudNetHttpOpen(AudNetFile* file, const char* url, AudNetUrl* parts, const char* auth, uint32_t* size);
