// The sound system as the agent-view tests hear it: the mute device on a clock the test moves,
// archive files the test names standing in as silent sounds of a given length, and every start
// of one of them recorded by its file id. One per test, while the agent views run.
#pragma once

#include <map>
#include <vector>

#include "base/rtl/file.h"
#include "sound/sndcache.h"
#include "sound/sndforward_test.h"
#include "sound/sndint.h"
#include "sound/sound.h"

class CAvSoundStandIn : public CSndMuteForward {
public:
    CAvSoundStandIn() {
        s_clock = 1000;
        SndTestSetClock(Clock);
        SndTestSetMuteDevice(this);
        SndCategorySetProfileLoaded(false);
        SndSetDeviceType(SND_DEVICE_MUTE);
        SndInitialize(1);
        SndSetMasterVolume(1.0f);
        Advance(0);
    }
    ~CAvSoundStandIn() {
        SndShutdown();
        SndSetDeviceType(SND_DEVICE_AUTO);
        SndTestSetMuteDevice(nullptr);
        SndTestSetClock(nullptr);
    }
    CAvSoundStandIn(const CAvSoundStandIn&) = delete;
    CAvSoundStandIn& operator=(const CAvSoundStandIn&) = delete;

    // Archive file `fileId` plays as `ms` milliseconds of silence, at a point or not (`positional`).
    void Add(uint32_t fileId, uint32_t ms, bool positional = true) {
        const SndWaveFormat format = {SND_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(fileId, name);
        m_created = nullptr;
        SndCacheTestInsert(name, positional ? SND_FLAG_3D : 0, format, nullptr,
                           uint32_t(uint64_t(format.avgBytesPerSec) * ms / 1000));
        m_files[m_created] = fileId;
    }
    // Frames over `ms` milliseconds (one frame for 0), the listener where the game keeps it; each
    // frame short enough that the sound system takes all of it and sends the listener.
    void Advance(uint32_t ms) {
        do {
            uint32_t frame = ms < FRAME_MS ? ms : FRAME_MS;
            s_clock += frame;
            ms -= frame;
            SndSetListener({0, 0, 0}, {0, 1, 0});
            SndUpdate();
        } while (ms);
    }
    // The files started, in order.
    const std::vector<uint32_t>& Played() const { return m_played; }
    void ClearPlayed() { m_played.clear(); }

    SndDeviceSound* CreateSound(uint32_t f, const SndWaveFormat* w, uint32_t b, const void* d) override {
        m_created = m->CreateSound(f, w, b, d);
        return m_created;
    }
    void Play(const SndInfo* info, const SndWaveFormat* format, SndDeviceSound* sound) override {
        // The mute device plays its duplicates as the sound itself.
        auto file = m_files.find(sound);
        if (file != m_files.end())
            m_played.push_back(file->second);
        m->Play(info, format, sound);
    }

private:
    static const uint32_t FRAME_MS = 100;
    static uint32_t Clock() { return s_clock; }
    static inline uint32_t s_clock = 0;
    SndDeviceSound* m_created = nullptr;
    std::map<SndDeviceSound*, uint32_t> m_files;
    std::vector<uint32_t> m_played;
};
