#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_codec.h"
#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_tag.h"
#include "External/Src/Aud/src/aud_test.h"
#include "testkit/linux.h"

namespace {

const uint32_t SAMPLE_MODE = AUD_MODE_SOFTWARE | AUD_MODE_2D;

// Lists a file's tags as Python with mutagen reads them: "v2 <frame> <text>" for each ID3v2 frame
// (text frames with their text) and "v1 <field> <text>" for each field of a trailing ID3v1 tag.
const char* const LIST_TAGS = R"(
import struct, sys
from mutagen.id3 import ID3
path = sys.argv[1]
for frame in ID3(path, translate=False, load_v1=False).values():
    text = '/'.join(str(t) for t in frame.text) if frame.FrameID.startswith('T') else ''
    print('v2', frame.FrameID, text)
tail = open(path, 'rb').read()[-128:]
if tail[:3] == b'TAG':
    def field(a, b):
        return tail[a:b].split(b'\0')[0].decode('latin-1')
    names = [('TITLE', 3, 33), ('ARTIST', 33, 63), ('ALBUM', 63, 93), ('YEAR', 93, 97), ('COMMENT', 97, 127)]
    for name, a, b in names:
        if field(a, b):
            print('v1', name, field(a, b))
    if tail[125] == 0 and tail[126] != 0:
        print('v1 TRACK', tail[126])
    print('v1 GENRE', tail[127])
)";

// A tag's text: Latin-1, UTF-8 or UTF-16 (with a byte-order mark, or big-endian) of ASCII letters.
std::string Text(const AudTagInfo& tag) {
    const uint8_t* data = static_cast<const uint8_t*>(tag.data);
    std::string text;
    if (tag.dataType == AUD_TAG_DATA_TEXT_UTF16 || tag.dataType == AUD_TAG_DATA_TEXT_UTF16BE) {
        bool big = tag.dataType == AUD_TAG_DATA_TEXT_UTF16BE;
        uint32_t i = 0;
        if (!big && tag.dataLength >= 2 && data[0] == 0xFE && data[1] == 0xFF)
            big = true;
        if (tag.dataType == AUD_TAG_DATA_TEXT_UTF16)
            i = 2;
        for (; i + 1 < tag.dataLength; i += 2) {
            uint32_t unit = big ? uint32_t(data[i]) << 8 | data[i + 1] : uint32_t(data[i + 1]) << 8 | data[i];
            if (!unit)
                break;
            text += char(unit);
        }
        return text;
    }
    for (uint32_t i = 0; i < tag.dataLength && data[i]; i++)
        text += char(data[i]);
    return text;
}

// The tags of `sound` in the listing's form, sorted.
std::vector<std::string> Listing(AudSound* sound) {
    std::vector<std::string> lines;
    AudTagInfo tag;
    for (int32_t i = 0; IAudSoundGetTag(sound, nullptr, i, &tag) == AudResOk; i++) {
        std::string line = tag.kind == AUD_TAG_KIND_ID3V2 ? "v2 " : "v1 ";
        line += tag.name;
        line += " ";
        if (strcmp(tag.name, "TXXX") == 0) {
            // A user text frame holds its description before its text.
            AudTagInfo value = tag;
            uint32_t skip = 0;
            const char* data = static_cast<const char*>(tag.data);
            while (skip < tag.dataLength && data[skip])
                skip++;
            value.data = data + skip + 1;
            value.dataLength = tag.dataLength - skip - 1;
            line += Text(value);
        } else if (tag.kind == AUD_TAG_KIND_ID3V1 || tag.name[0] == 'T') {
            line += Text(tag);
        }
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string SyncSafe(uint32_t size) {
    std::string bytes(4, '\0');
    for (int i = 3; i >= 0; i--, size >>= 7)
        bytes[size_t(i)] = char(size & 0x7F);
    return bytes;
}

std::string Frame4(const char* id, const std::string& data) {
    uint32_t size = uint32_t(data.size());
    std::string frame = id;
    for (int shift = 24; shift >= 0; shift -= 8)
        frame += char(size >> shift);
    return frame + std::string(2, '\0') + data;
}

// An ID3v2.4 tag of `frames`; with `footer` its flag 0x10 and a footer.
std::string Id3v2(const std::string& frames, bool footer) {
    std::string size = SyncSafe(uint32_t(frames.size()));
    std::string tag = std::string("ID3\x04\x00", 5) + char(footer ? 0x10 : 0) + size + frames;
    if (footer)
        tag += std::string("3DI\x04\x00\x10", 6) + size;
    return tag;
}

std::string Id3v1(const char* title, uint8_t genre) {
    std::string tag = "TAG";
    std::string field(125, '\0');
    memcpy(&field[0], title, strlen(title));
    field[124] = char(genre);
    return tag + field;
}

AudSound* OpenMemory(AudSystem* system, const std::string& bytes, uint32_t extraMode = 0) {
    AudCreateSoundInfo info;
    memset(&info, 0, sizeof(info));
    info.size = AUD_CREATESOUNDINFO_SIZE;
    info.length = uint32_t(bytes.size());
    AudSound* sound = nullptr;
    EXPECT_EQ(AudResOk, AudSystemCreateSound(system, bytes.data(), SAMPLE_MODE | AUD_MODE_MEMORY | extraMode, &info,
                                             &sound));
    return sound;
}

}  // namespace

// id3v2 writes an ID3v2.3 tag in front of a WAV file and an ID3v1.1 tag behind it; mutagen writes
// ID3v2.3 and ID3v2.4 tags with text in every encoding. The engine reads the frames and fields
// Python reads, and the audio between the tags still plays as the file it was.
TEST(AudTagReader, TagsOfId3v2AndMutagenReadAsPythonReadsThem) {
    const char* writers[] = {
        "id3v2 -a Artist -t Title -A Album -y 2001 -c Comment -T 5 -g 17 FILE",
        "python3 -c \"from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, COMM, TXXX\n"
        "t = ID3(); t.add(TIT2(encoding=3, text='Utf eight title')); t.add(TPE1(encoding=1, text='Wide artist'))\n"
        "t.add(TALB(encoding=0, text='Latin album')); t.add(TRCK(encoding=0, text='7/9'))\n"
        "t.add(COMM(encoding=0, lang='eng', desc='', text='Said'))\n"
        "t.save('FILE', v1=2, v2_version=3)\"",
        "python3 -c \"from mutagen.id3 import ID3, TIT2, TPE1, TXXX\n"
        "t = ID3(); t.add(TIT2(encoding=2, text='Big endian')); t.add(TPE1(encoding=3, text='Four'))\n"
        "t.add(TXXX(encoding=0, desc='key', text='value'))\n"
        "t.save('FILE', v1=0, v2_version=4)\"",
    };
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8);
    ASSERT_NE(nullptr, system);
    const char* name = "aud_tag_test.wav";
    std::string path = AudTestLinuxPath(name);
    for (const char* writer : writers) {
        SCOPED_TRACE(writer);
        std::string command = writer;
        command.replace(command.find("FILE"), 4, path);
        LinuxResult made = LinuxRun({"sox", "id3v2", "python3", "python3-mutagen"},
                                    "sox -n -r 8000 -c 1 -b 16 " + LinuxQuote(path) + " synth 0.25 sine 300 && " +
                                        command + " && python3 -c " + LinuxQuote(LIST_TAGS) + " " + LinuxQuote(path));
        ASSERT_EQ(0, made.exitCode) << made.err;
        AudSound* sound = nullptr;
        ASSERT_EQ(AudResOk, AudSystemCreateSound(system, name, SAMPLE_MODE, nullptr, &sound));
        EXPECT_EQ(Lines(made.out), Listing(sound)) << made.out;
        EXPECT_EQ(2000u, sound->length);
        ASSERT_EQ(AudResOk, AudSoundRelease(sound));
    }
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
    if (!HasFailure())
        remove(name);
}

// The edge files of the tag reader, built byte by byte.
TEST(AudTagReader, LeadingTagsMoveTheStartAndTrailingOnesReadInOrder) {
    std::string wav = "RIFF" + std::string("\x2c\x00\x00\x00", 4) + "WAVEfmt " + std::string("\x10\x00\x00\x00", 4) +
                      std::string("\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00", 16) + "data" +
                      std::string("\x08\x00\x00\x00", 4) + std::string(8, '\x22');
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8);
    ASSERT_NE(nullptr, system);

    // A leading tag of 1000 bytes: the WAV codec sees the file from byte 1010.
    std::string padded = std::string("ID3\x03\x00\x00", 6) + SyncSafe(1000) + std::string(1000, '\0') + wav;
    AudSound* sound = OpenMemory(system, padded, AUD_MODE_OPEN_ONLY);
    ASSERT_NE(nullptr, sound);
    ASSERT_NE(nullptr, sound->codec->state.file);
    EXPECT_EQ(1010u, sound->codec->state.file->startOffset);
    EXPECT_EQ(4u, sound->length);
    AudSoundRelease(sound);

    // Leading ID3v2, the audio, an ID3v1 tag, then an ID3v2 tag with a footer: the trailing tags
    // come from the end inwards, the frames of the last tag before the fields of the ID3v1 one.
    std::string file = Id3v2(Frame4("TIT2", std::string("\x03", 1) + "lead"), false) + wav +
                       Id3v1("one", 2) + Id3v2(Frame4("TPE1", std::string("\x03", 1) + "last") +
                                                   Frame4("PRIV", "xyz"),
                                               true);
    sound = OpenMemory(system, file);
    ASSERT_NE(nullptr, sound);
    std::vector<std::string> order;
    AudTagInfo tag;
    for (int32_t i = 0; IAudSoundGetTag(sound, nullptr, i, &tag) == AudResOk; i++)
        order.push_back(tag.name);
    EXPECT_EQ((std::vector<std::string>{"TPE1", "PRIV", "TITLE", "GENRE", "TIT2"}), order);
    EXPECT_EQ(4u, sound->length);
    // The title tag names the sound.
    char soundName[32];
    ASSERT_EQ(AudResOk, IAudSoundGetName(sound, soundName, sizeof(soundName)));
    EXPECT_STREQ("one", soundName);
    AudSoundRelease(sound);

    // Without tag reading nothing is read, and the leading tag is not skipped: no codec takes it.
    AudCreateSoundInfo info;
    memset(&info, 0, sizeof(info));
    info.size = AUD_CREATESOUNDINFO_SIZE;
    info.length = uint32_t(file.size());
    sound = nullptr;
    EXPECT_EQ(AudResFormat, AudSystemCreateSound(system, file.data(),
                                                 SAMPLE_MODE | AUD_MODE_MEMORY | AUD_MODE_IGNORE_TAGS, &info, &sound));
    // A file no codec takes is refused also when the tag reader found tags in it.
    std::string tagsOnly = Id3v2(Frame4("TIT2", std::string("\x03", 1) + "x"), false) + std::string(64, 'z');
    info.length = uint32_t(tagsOnly.size());
    EXPECT_EQ(AudResFormat, AudSystemCreateSound(system, tagsOnly.data(), SAMPLE_MODE | AUD_MODE_MEMORY, &info, &sound));
    EXPECT_EQ(nullptr, sound);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// A stream title that changes twice stays one tag whose data is the newest title, marked updated
// after each change; asking for updated tags gives each change once.
TEST(AudTagList, ReplacedTagsReadAsUpdatedOnce) {
    AudTagList* list = AudTagListCreate();
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(AudResOk, AudTagAdd(list, AUD_TAG_KIND_SHOUTCAST, "TITLE", "first", 6, AUD_TAG_DATA_TEXT, true));
    ASSERT_EQ(AudResOk, AudTagAdd(list, AUD_TAG_KIND_SHOUTCAST, "GENRE", "news", 5, AUD_TAG_DATA_TEXT, false));
    AudTagInfo tag;
    int32_t count = 0, updated = 0;
    AudTagCount(list, &count, &updated);
    EXPECT_EQ(2, count);
    EXPECT_EQ(2, updated);
    ASSERT_EQ(AudResOk, AudTagGet(list, nullptr, -1, &tag));
    EXPECT_STREQ("TITLE", tag.name);
    ASSERT_EQ(AudResOk, AudTagGet(list, nullptr, -1, &tag));
    EXPECT_STREQ("GENRE", tag.name);
    EXPECT_EQ(AudResTagNotFound, AudTagGet(list, nullptr, -1, &tag));
    for (const char* title : {"second", "third one"}) {
        ASSERT_EQ(AudResOk, AudTagAdd(list, AUD_TAG_KIND_SHOUTCAST, "TITLE", title, uint32_t(strlen(title) + 1),
                                      AUD_TAG_DATA_TEXT, true));
        AudTagCount(list, &count, &updated);
        EXPECT_EQ(2, count);
        EXPECT_EQ(1, updated);
        ASSERT_EQ(AudResOk, AudTagGet(list, "TITLE", -1, &tag));
        EXPECT_STREQ(title, static_cast<const char*>(tag.data));
        EXPECT_EQ(AudResTagNotFound, AudTagGet(list, nullptr, -1, &tag));
    }
    // Merging a unique tag gives its data to the tag of that name; others are appended.
    AudTagList* more = AudTagListCreate();
    ASSERT_EQ(AudResOk, AudTagAdd(more, AUD_TAG_KIND_ICECAST, "TITLE", "merged", 7, AUD_TAG_DATA_TEXT, true));
    ASSERT_EQ(AudResOk, AudTagAdd(more, AUD_TAG_KIND_ICECAST, "URL", "x", 2, AUD_TAG_DATA_TEXT, false));
    ASSERT_EQ(AudResOk, AudTagMerge(list, more));
    AudTagCount(list, &count, nullptr);
    EXPECT_EQ(3, count);
    ASSERT_EQ(AudResOk, AudTagGet(list, "TITLE", 0, &tag));
    EXPECT_STREQ("merged", static_cast<const char*>(tag.data));
    AudTagCount(more, &count, nullptr);
    EXPECT_EQ(0, count);
    AudTagListFree(more);
    AudTagListFree(list);
}
