#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_file_net.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_tag.h"
#include "External/Src/Aud/src/aud_test.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"
#include "testkit/peer.h"

namespace {

// The body bytes the loopback stream server sends, byte i of a body.
std::string Pattern(size_t count, size_t start = 0) {
    std::string out(count, '\0');
    for (size_t i = 0; i < count; i++)
        out[i] = char(((start + i) * 7 + ((start + i) >> 8) * 13) & 255);
    return out;
}

// "same" or where `got` first differs from `expected`, for a short failure message.
std::string Compare(const std::string& got, const std::string& expected) {
    if (got == expected)
        return "same";
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        at++;
    return "differs at " + std::to_string(at) + " of " + std::to_string(got.size()) + " (expected " +
           std::to_string(expected.size()) + ")";
}

class AudNetFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_peer = new TestPeer(TestPeerStart({"python3"}, KV_SOURCE_ROOT, "audstreampeer.py", "--seconds 300"));
    }
    static void TearDownTestSuite() {
        delete s_peer;
        s_peer = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(0u, s_peer->port);
        m_system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8, AUD_INIT_STREAM_FROM_UPDATE);
        ASSERT_NE(nullptr, m_system);
    }
    void TearDown() override {
        if (m_system)
            AudSystemRelease(m_system);
        // A test that set a shorter time limit and stopped at a failed check leaves it for the next.
        AudNetTestSetTimeLimit(0);
    }

    static std::string Url(const std::string& path, const std::string& user = "") {
        return "http://" + user + "127.0.0.1:" + std::to_string(s_peer->port) + path;
    }

    // The events the server recorded for requests of `path`, in order.
    static std::vector<std::string> Requests(const std::string& path) {
        std::string events = s_peer->File(L"events", 5000);
        std::vector<std::string> found;
        std::string key = "\"path\": \"" + path + "\"";
        size_t start = 0;
        while (start < events.size()) {
            size_t end = events.find('\n', start);
            if (end == std::string::npos)
                end = events.size();
            std::string line = events.substr(start, end - start);
            if (line.find(key) != std::string::npos)
                found.push_back(line);
            start = end + 1;
        }
        return found;
    }

    static TestPeer* s_peer;
    AudSystem* m_system = nullptr;
};

TestPeer* AudNetFileTest::s_peer;

// An open network file; closed and freed with the object.
struct NetFile {
    AudNetFile* file = AudMemNew<AudNetFile>(__FILE__, __LINE__);
    AudResult opened = AudResInternal;

    explicit NetFile(const std::string& url) { opened = AudFileOpen(file, url.c_str(), 0, false, nullptr); }
    ~NetFile() {
        if (opened == AudResOk)
            AudFileClose(file);
        AudMemDelete(file, __FILE__, __LINE__);
    }
    // Everything up to the end, read in pieces of `piece` bytes; `*last` is the last result.
    std::string ReadAll(AudResult* last, uint32_t piece = 1000) {
        std::string out;
        std::vector<char> buffer(piece);
        for (int guard = 0; guard < 100000; guard++) {
            uint32_t got = 0;
            *last = AudFileRead(file, buffer.data(), 1, piece, &got);
            out.append(buffer.data(), got);
            if (*last != AudResOk)
                break;
        }
        return out;
    }
    // The text of tag `name` of the file, or "(none)".
    std::string Tag(const char* name) {
        AudTagList* tags = nullptr;
        if (AudFileGetTags(file, &tags) != AudResOk || !tags)
            return "(none)";
        AudTagInfo info;
        if (AudTagGet(tags, name, 0, &info) != AudResOk)
            return "(none)";
        // Text as far as its terminating zero, never past the data.
        const char* text = static_cast<const char*>(info.data);
        return std::string(text, strnlen(text, info.dataLength));
    }
};

}  // namespace

// Whatever the framing (a length, the end of the connection, chunks, metadata blocks, both, or
// redirections first), the file delivers exactly the body's audio bytes and then its end.
TEST_F(AudNetFileTest, BodyIsDeliveredWithoutFraming) {
    struct Case {
        const char* path;
        size_t bytes;
    };
    const Case cases[] = {
        {"/body/10000", 10000},       {"/close/5000", 5000},           {"/chunked/20000", 20000},
        {"/ice/3000.raw", 3000},      {"/icy/1000/9000/pair", 9000},   {"/icy/16000/20000/solo", 20000},
        {"/chunkicy/777/12000.mp3", 12000}, {"/redirect/3/body/100", 100}, {"/bare/2/chunked/500", 500},
        {"/relative/body/64", 64},    {"/body/0", 0},                  {"/chunked/0", 0},
    };
    for (const Case& c : cases) {
        for (uint32_t piece : {1u, 333u, 5000u}) {
            NetFile net(Url(c.path));
            ASSERT_EQ(AudResOk, net.opened) << c.path;
            AudResult last = AudResOk;
            std::string body = net.ReadAll(&last, piece);
            EXPECT_EQ(AudResFileEnd, last) << c.path;
            EXPECT_EQ("same", Compare(body, Pattern(c.bytes))) << c.path << " piece " << piece;
        }
    }
}

// The request names the path and the host, says who asks, asks for metadata and carries the
// URL's user information as Basic credentials (Base64 as Python writes it); none without it. The
// name the file keeps has no credentials.
TEST_F(AudNetFileTest, RequestCarriesTheUrlsParts) {
    {
        NetFile net(Url("/body/5", "someone:pa55:word@"));
        ASSERT_EQ(AudResOk, net.opened);
        EXPECT_EQ(std::string::npos, std::string(net.file->name).find("pa55"));
        EXPECT_EQ(0, strncmp(net.file->name, "http://", 7));
    }
    {
        NetFile net(Url("/body/6"));
        ASSERT_EQ(AudResOk, net.opened);
    }
    LinuxResult encoded =
        LinuxRun({"python3"}, "python3 -c 'import base64; print(base64.b64encode(b\"someone:pa55:word\").decode())'");
    ASSERT_EQ(0, encoded.exitCode) << encoded.err;
    std::string expected = encoded.out.substr(0, encoded.out.find('\n'));
    std::vector<std::string> with = Requests("/body/5");
    ASSERT_EQ(1u, with.size());
    for (std::string line : {"GET /body/5 HTTP/1.1\\r\\n", "Host: 127.0.0.1\\r\\n", "User-Agent: Aud/22.2\\r\\n",
                             "Icy-MetaData:1\\r\\n", "Connection: close\\r\\n\\r\\n"})
        EXPECT_NE(std::string::npos, with[0].find(line)) << line << " in " << with[0];
    EXPECT_NE(std::string::npos, with[0].find("Authorization: Basic " + expected + "\\r\\n")) << with[0];
    std::vector<std::string> without = Requests("/body/6");
    ASSERT_EQ(1u, without.size());
    EXPECT_EQ(std::string::npos, without[0].find("Authorization")) << without[0];
}

// Credentials follow a redirection on the same host, never one to another host.
TEST_F(AudNetFileTest, CredentialsStayOffOtherHosts) {
    {
        NetFile net(Url("/otherhost/body/7", "a:b@"));
        ASSERT_EQ(AudResOk, net.opened);
        NetFile same(Url("/redirect/1/body/8", "a:b@"));
        ASSERT_EQ(AudResOk, same.opened);
    }
    std::vector<std::string> first = Requests("/otherhost/body/7");
    std::vector<std::string> moved = Requests("/body/7");
    ASSERT_EQ(1u, first.size());
    ASSERT_EQ(1u, moved.size());
    EXPECT_NE(std::string::npos, first[0].find("Authorization: Basic YTpi"));
    EXPECT_EQ(std::string::npos, moved[0].find("Authorization"));
    EXPECT_NE(std::string::npos, moved[0].find("Host: localhost"));
    std::vector<std::string> kept = Requests("/redirect/0/body/8");
    ASSERT_EQ(1u, kept.size());
    EXPECT_NE(std::string::npos, kept[0].find("Authorization: Basic YTpi"));
}

// The server's status decides the open; sixteen redirections are followed, the seventeenth is not.
TEST_F(AudNetFileTest, StatusDecidesTheOpen) {
    struct Case {
        std::string url;
        AudResult result;
    };
    const Case cases[] = {
        {Url("/status/401"), AudResHttpAccess},      {Url("/status/403"), AudResHttpAccess},
        {Url("/status/404"), AudResFileNotFound},    {Url("/status/407"), AudResHttpProxyAuth},
        {Url("/status/408"), AudResHttpTimeout},     {Url("/status/500"), AudResHttpServerError},
        {Url("/status/505"), AudResHttpServerError}, {Url("/status/506"), AudResHttp},
        {Url("/status/204"), AudResHttp},            {Url("/proto"), AudResInvalidParam},
        {Url("/redirect/16/body/5"), AudResOk},      {Url("/redirect/17/body/5"), AudResHttp},
        {"http://127.0.0.1:" + std::to_string(TestClosedPort()) + "/x", AudResNetConnect},
        {"https://127.0.0.1:" + std::to_string(s_peer->port) + "/body/5", AudResUnsupported},
        {"mms://127.0.0.1/x", AudResUnsupported},
    };
    for (const Case& c : cases) {
        NetFile net(c.url);
        EXPECT_EQ(c.result, net.opened) << c.url;
    }
}

TEST(AudNetUrl, PartsOfAUrl) {
    struct Case {
        std::string url;
        AudResult result;
        const char* host;
        uint16_t port;
        const char* path;
        const char* auth;
        int32_t scheme;
    };
    const Case cases[] = {
        {"http://user:pw@radio.example:8000/live/a.mp3", AudResOk, "radio.example", 8000, "/live/a.mp3", "dXNlcjpwdw==",
         AUD_NET_SCHEME_HTTP},
        {"HTTP://radio.example", AudResOk, "radio.example", 80, "/", "", AUD_NET_SCHEME_HTTP},
        {"http:\\\\radio.example:1234", AudResOk, "radio.example", 1234, "/", "", AUD_NET_SCHEME_HTTP},
        {"http://h/p \t\n", AudResOk, "h", 80, "/p", "", AUD_NET_SCHEME_HTTP},
        {"http://h/a@b", AudResOk, "h", 80, "/a@b", "", AUD_NET_SCHEME_HTTP},
        {"https://h:443/s", AudResOk, "h", 443, "/s", "", AUD_NET_SCHEME_HTTPS},
        {"mms://h/s", AudResOk, "h", 80, "/s", "", AUD_NET_SCHEME_MMS},
        {"ftp://h/s", AudResInvalidParam, "", 0, "", "", 0},
        {"http://h:0/s", AudResInvalidParam, "", 0, "", "", 0},
        {"http://h:65536/s", AudResInvalidParam, "", 0, "", "", 0},
        {"http://" + std::string(255, 'h') + "/s", AudResInvalidParam, "", 0, "", "", 0},
        {"http://" + std::string(254, 'h') + "/s", AudResOk, nullptr, 80, "/s", "", AUD_NET_SCHEME_HTTP},
        {"http://h/" + std::string(255, 'p'), AudResInvalidParam, "", 0, "", "", 0},
    };
    for (const Case& c : cases) {
        AudNetUrl parts;
        char auth[64] = "x";
        ASSERT_EQ(c.result, AudNetParseUrl(c.url.c_str(), &parts, auth, sizeof(auth))) << c.url;
        if (c.result != AudResOk)
            continue;
        if (c.host) {
            EXPECT_STREQ(c.host, parts.host) << c.url;
        }
        EXPECT_EQ(c.port, parts.port) << c.url;
        EXPECT_STREQ(c.path, parts.path) << c.url;
        EXPECT_STREQ(c.auth, auth) << c.url;
        EXPECT_EQ(c.scheme, parts.scheme) << c.url;
    }
}

// Stream titles "A - B" give ARTIST and TITLE, a title alone only ARTIST, an empty one an empty
// ARTIST, a block of length 0 nothing, and the largest block (4080 bytes) is read whole; the
// headers become icy- and ice- tags.
TEST_F(AudNetFileTest, MetadataAndHeadersBecomeTags) {
    struct Case {
        const char* path;
        const char* name;
        std::string value;
    };
    const Case cases[] = {
        {"/icy/1000/3000/pair", "ARTIST", "Alpha"},
        {"/icy/1000/3000/pair", "TITLE", "Beta"},
        {"/icy/1000/3000/pair", "StreamUrl", "http://example.invalid/now"},
        {"/icy/1000/3000/pair", "icy-name", "Loopback Radio"},
        {"/icy/1000/3000/pair", "icy-genre", "Test"},
        {"/icy/1000/3000/pair", "icy-br", "128"},
        {"/icy/1000/3000/solo", "ARTIST", "Solo"},
        {"/icy/1000/3000/solo", "TITLE", "(none)"},
        {"/icy/1000/3000/empty", "ARTIST", ""},
        {"/icy/1000/3000/zero", "ARTIST", "(none)"},
        {"/icy/1000/3000/full", "ARTIST", std::string(3000, 'F')},
        {"/icy/1000/3000/full", "TITLE", std::string(900, 'G')},
        {"/icy/1000/3000/full", "StreamUrl", "http://example.invalid/full"},
        {"/chunkicy/100/1000.mp3", "TITLE", "Beta"},
        {"/ice/100.mp3", "ice-name", "Loopback Ice"},
        {"/ice/100.mp3", "ice-audio-info", "channels=1"},
        {"/ice/100.mp3", "ice-bitrate", "64"},
    };
    for (const Case& c : cases) {
        NetFile net(Url(c.path));
        ASSERT_EQ(AudResOk, net.opened) << c.path;
        AudResult last = AudResOk;
        std::string body = net.ReadAll(&last);
        EXPECT_EQ(AudResFileEnd, last) << c.path;
        std::string value = net.Tag(c.name);
        EXPECT_EQ("same", Compare(value, c.value)) << c.path << " " << c.name << ": " << value.substr(0, 40);
    }
    NetFile ice(Url("/ice/100.mp3"));
    EXPECT_EQ(AUD_NET_SERVER_ICECAST, ice.file->serverKind);
    EXPECT_EQ(100u, ice.file->fileSize);
    NetFile icy(Url("/icy/1000/3000/pair"));
    EXPECT_EQ(AUD_NET_SERVER_SHOUTCAST, icy.file->serverKind);
    EXPECT_EQ(AUD_LENGTH_UNKNOWN, icy.file->fileSize);
}

// A server that stops sending does not hold the reader (nor the release waiting for it): the
// read ends with a failure at the time limit, after the bytes that came. The limit is shorter than the
// usual one, yet long enough for a loaded machine's peer to send its reply's head.
TEST_F(AudNetFileTest, StalledServerEndsTheRead) {
    AudNetTestSetTimeLimit(3000);
    NetFile net(Url("/stall/3000"));
    ASSERT_EQ(AudResOk, net.opened);
    AudResult last = AudResOk;
    std::string body = net.ReadAll(&last, 500);
    // The block the failure cut short is not delivered; what came before it is.
    EXPECT_EQ(AudResNetSocket, last);
    EXPECT_GE(body.size(), 2000u);
    EXPECT_EQ("same", Compare(body, Pattern(body.size())));
}

// Seeking forward skips audio bytes and the metadata blocks among them; back is refused.
TEST_F(AudNetFileTest, SeekSkipsForwardOnly) {
    for (const char* path : {"/icy/100/50000/pair", "/chunked/50000", "/body/50000"}) {
        NetFile net(Url(path));
        ASSERT_EQ(AudResOk, net.opened);
        for (uint32_t target : {1234u, 20000u, 40001u}) {
            ASSERT_EQ(AudResOk, net.file->KindSeek(target)) << path << " " << target;
            std::string piece(50, '\0');
            uint32_t got = 0;
            ASSERT_EQ(AudResOk, net.file->KindRead(&piece[0], 50, &got));
            ASSERT_EQ(50u, got);
            EXPECT_EQ("same", Compare(piece, Pattern(50, target))) << path << " " << target;
            EXPECT_EQ(AudResFileSeek, net.file->KindSeek(target)) << path;
            EXPECT_EQ(AudResOk, net.file->KindSeek(target + 50)) << path;
        }
    }
}

// Through sound creation: a raw stream from a Shoutcast server reads as the body's bytes and its
// sound carries the stream's tags.
TEST_F(AudNetFileTest, StreamSoundReadsTheBody) {
    AudCreateSoundInfo info = AudTestRawInfo(0, 1, 8000);
    AudSound* sound = nullptr;
    std::string url = Url("/icy/700/20000/pair");
    ASSERT_EQ(AudResOk, AudSystemCreateSound(m_system, url.c_str(),
                                             AUD_MODE_SOFTWARE | AUD_MODE_STREAM | AUD_MODE_RAW | AUD_MODE_OPEN_ONLY,
                                             &info, &sound));
    std::string body;
    std::vector<char> buffer(1500);
    for (int guard = 0; guard < 1000; guard++) {
        uint32_t got = 0;
        AudResult result = IAudSoundReadData(sound, buffer.data(), uint32_t(buffer.size()), &got);
        body.append(buffer.data(), got);
        if (result != AudResOk)
            break;
    }
    EXPECT_EQ("same", Compare(body, Pattern(20000)));
    AudTagInfo tag;
    ASSERT_EQ(AudResOk, IAudSoundGetTag(sound, "TITLE", 0, &tag));
    EXPECT_STREQ("Beta", static_cast<const char*>(tag.data));
    EXPECT_EQ(AudResOk, AudSoundRelease(sound));
}

// Mutated replies (status lines, headers, chunk sizes, metadata blocks, bodies) served whole:
// opened as streams and played, or read to the end, never crash, hang or assert.
TEST_F(AudNetFileTest, FuzzedRepliesNeverCrash) {
    std::string icy = "ICY 200 OK\r\nicy-name: R\r\nicy-metaint:64\r\nicy-br: 1\r\n\r\n";
    std::string block = "StreamTitle='Ab - Cd';StreamUrl='u';";
    std::string meta = std::string(1, char(3)) + block + std::string(48 - block.size(), '\0');
    for (int i = 0; i < 6; i++)
        icy += Pattern(64, size_t(i) * 64) + meta;
    std::string chunkedReply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nicy-metaint:40\r\n\r\n"
                               "1f;x=y\r\n" + Pattern(31) + "\r\n40\r\n" + Pattern(64) + "\r\n0\r\n\r\n";
    std::string ice = "HTTP/1.0 200 OK\r\nContent-Length: 300\r\nice-name: I\r\nice-bitrate: 9\r\n\r\n" + Pattern(300);
    std::string moved = "HTTP/1.1 302 Found\r\nLocation: /body/100\r\n\r\n";
    std::vector<std::string> samples = {icy, chunkedReply, ice, moved};
    AudNetTestSetTimeLimit(300);
    std::wstring folder = s_peer->folder;
    uint32_t index = 0;
    AudSystem* system = m_system;
    TestFuzz(samples, 0xA0E7, 150, [&](const uint8_t* data, size_t bytes) {
        std::wstring name = L"reply" + std::to_wstring(index % 4);
        std::string path = "/file/reply" + std::to_string(index % 4);
        index++;
        std::wstring path16 = folder + name;
        std::ofstream(std::string(path16.begin(), path16.end()), std::ios::binary)
            .write(reinterpret_cast<const char*>(data), std::streamsize(bytes));
        std::string url = Url(path);
        if (index % 2) {
            NetFile net(url);
            if (net.opened == AudResOk) {
                AudResult last = AudResOk;
                net.ReadAll(&last, 100);
                net.Tag("ARTIST");
                net.Tag("TITLE");
            }
            return;
        }
        AudCreateSoundInfo info = AudTestRawInfo(0, 1, 8000);
        AudSound* sound = nullptr;
        if (AudSystemCreateSound(system, url.c_str(), AUD_MODE_SOFTWARE | AUD_MODE_STREAM | AUD_MODE_RAW, &info,
                                 &sound) != AudResOk)
            return;
        AudChannelHandle channel = 0;
        if (AudSystemPlaySound(system, -1, sound, false, &channel) == AudResOk) {
            for (int i = 0; i < 20; i++) {
                bool playing = false;
                AudChannelIsPlaying(channel, &playing);
                if (!playing)
                    break;
                AudSystemUpdate(system);
            }
        }
        AudTagInfo tag;
        IAudSoundGetTag(sound, "ARTIST", 0, &tag);
        AudSoundRelease(sound);
    });
}

// A real Icecast server fed by ezstream: the stream the engine reads equals what curl captured of
// the same mount with the metadata blocks taken out (by Python, from curl's icy-metaint), and the
// title "Alpha Artist - Beta Title" set on the server gives ARTIST and TITLE.
TEST(AudNetIcecast, BodyEqualsACurlCaptureLessMetadata) {
    // The server stays up while its source holds the mount: long enough for a test program that a
    // loaded machine starts late to connect (4 s was seen too short under a full CI run).
    TestPeer peer = TestPeerStart({"python3", "icecast2", "ezstream", "curl", "sox", "lame"}, KV_SOURCE_ROOT,
                                  "icecastpeer.py", "--seconds 1.5 --hold 12 --metaint 4096");
    ASSERT_NE(0u, peer.port) << TestReadFile(peer.folder + L"log");
    // icecast2 holds the stream's last block back until its source ends, by its source timeout 5 s
    // after the audio: the reader waits at that edge for longer than the engine's usual limit, which
    // a listener connected late on a loaded machine reached first (it ended 7 KB short).
    struct WaitingForTheSourcesEnd {
        WaitingForTheSourcesEnd() { AudNetTestSetTimeLimit(30000); }
        ~WaitingForTheSourcesEnd() { AudNetTestSetTimeLimit(0); }
    } waiting;
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8, AUD_INIT_STREAM_FROM_UPDATE);
    ASSERT_NE(nullptr, system);
    std::string url = "http://127.0.0.1:" + std::to_string(peer.port) + "/live.mp3";
    AudCreateSoundInfo info = AudTestRawInfo(0, 2, 44100);
    AudSound* sound = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreateSound(system, url.c_str(),
                                             AUD_MODE_SOFTWARE | AUD_MODE_STREAM | AUD_MODE_RAW | AUD_MODE_OPEN_ONLY,
                                             &info, &sound));
    std::string body;
    std::vector<char> buffer(4096);
    AudResult result = AudResOk;
    for (int guard = 0; guard < 10000 && result == AudResOk; guard++) {
        uint32_t got = 0;
        result = IAudSoundReadData(sound, buffer.data(), uint32_t(buffer.size()), &got);
        body.append(buffer.data(), got);
    }
    EXPECT_EQ(AudResFileEnd, result);
    for (const char* name : {"ARTIST", "TITLE"}) {
        AudTagInfo tag = {};
        EXPECT_EQ(AudResOk, IAudSoundGetTag(sound, name, 0, &tag)) << name;
        std::string value = tag.data ? static_cast<const char*>(tag.data) : "(none)";
        EXPECT_EQ(std::string(name) == "ARTIST" ? "Alpha Artist" : "Beta Title", value) << name;
    }
    EXPECT_EQ(AudResOk, AudSoundRelease(sound));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));

    ASSERT_TRUE(peer.WaitForFile(L"done", 30000)) << TestReadFile(peer.folder + L"log");
    std::string folder = LinuxPathOf(peer.folder);
    LinuxResult stripped = LinuxRun({"python3"}, "python3 -c " + LinuxQuote(R"py(
import re, sys
folder = sys.argv[1]
headers = open(folder + "/headers", "rb").read().decode("latin-1")
interval = int(re.search(r"icy-metaint:\s*(\d+)", headers).group(1))
data = open(folder + "/capture", "rb").read()
audio = b""
at = 0
while at < len(data):
    audio += data[at:at + interval]
    at += interval
    if at < len(data):
        at += 1 + data[at] * 16
open(folder + "/stripped", "wb").write(audio)
print(len(audio))
)py") + " " + LinuxQuote(folder));
    ASSERT_EQ(0, stripped.exitCode) << stripped.err;
    std::string expected = TestReadFile(peer.folder + L"stripped");
    EXPECT_GT(expected.size(), 40000u);
    EXPECT_EQ("same", Compare(body, expected));
}

// Sound creation sends every spelling of a web address to the network file, UTF-16 names too, and
// keeps "https" (which would carry credentials in the clear without TLS) and "mms" out.
TEST_F(AudNetFileTest, UrlNamesOpenAsStreams) {
    std::string port = std::to_string(s_peer->port);
    struct Case {
        std::string name;
        bool wide;
        AudResult result;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + port + "/body/3000", false, AudResOk},
        {"HTTP://127.0.0.1:" + port + "/body/3000", false, AudResOk},
        {"http:\\\\127.0.0.1:" + port + "/body/3000", false, AudResOk},
        {"http://127.0.0.1:" + port + "/body/3000", true, AudResOk},
        {"https://127.0.0.1:" + port + "/body/3000", false, AudResUnsupported},
        {"https://127.0.0.1:" + port + "/body/3000", true, AudResUnsupported},
        {"mms://127.0.0.1:" + port + "/body/3000", false, AudResUnsupported},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> wide(c.name.begin(), c.name.end());
        wide.push_back(0);
        const char* name = c.wide ? reinterpret_cast<const char*>(wide.data()) : c.name.c_str();
        AudCreateSoundInfo info = AudTestRawInfo(0, 1, 8000);
        uint32_t mode = AUD_MODE_SOFTWARE | AUD_MODE_STREAM | AUD_MODE_RAW | AUD_MODE_OPEN_ONLY;
        AudSound* sound = nullptr;
        ASSERT_EQ(c.result, AudSystemCreateSound(m_system, name, mode | (c.wide ? AUD_MODE_UNICODE : 0), &info, &sound))
            << c.name << (c.wide ? " (UTF-16)" : "");
        if (c.result != AudResOk)
            continue;
        std::string body(4000, '\0');
        uint32_t got = 0;
        EXPECT_EQ(AudResFileEnd, IAudSoundReadData(sound, &body[0], 4000, &got)) << c.name;
        body.resize(got);
        EXPECT_EQ("same", Compare(body, Pattern(3000))) << c.name;
        AudSoundRelease(sound);
    }
}
