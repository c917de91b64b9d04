// A device for tests that hands every slot to the mute device: a test derives from it to watch or
// change the slots it looks at, and installs it with SndTestSetMuteDevice.
#pragma once

#include "sound/snddev.h"

// Passes each call on to the mute device with its arguments and result unchanged, so a derived
// test class overrides just the methods it wants to watch. The slots handed out are the mute
// device's own, which lets overridden and inherited methods work on the same slot. The methods
// call the mute device directly and not one another, so an override sees only calls made on this
// object.
class CSndMuteForward : public CSndDevice {
public:
    void AddRef(SndDeviceSound* s) override { m->AddRef(s); }
    SndDeviceSound* CreateSound(uint32_t f, const SndWaveFormat* w, uint32_t b, const void* d) override {
        return m->CreateSound(f, w, b, d);
    }
    void Close() override { m->Close(); }
    SndDeviceSound* DuplicateSound(SndDeviceSound* s) override { return m->DuplicateSound(s); }
    // SndUpdate asks this after each Update; an override that answers non-zero makes it shut the
    // sound system down.
    int HasFailed() override { return m->HasFailed(); }
    uint32_t HardwareSoundCount() override { return m->HardwareSoundCount(); }
    const char* GetName() override { return m->GetName(); }
    uint32_t GetEaxLevel() override { return m->GetEaxLevel(); }
    uint32_t GetHardware2dVoices() override { return m->GetHardware2dVoices(); }
    uint32_t GetHardware3dVoices() override { return m->GetHardware3dVoices(); }
    int GetPosition(SndDeviceSound* s, uint32_t* p) override { return m->GetPosition(s, p); }
    uint32_t GetSpeakerMode() override { return m->GetSpeakerMode(); }
    const char* GetVendor() override { return m->GetVendor(); }
    // The result decides whether SndInitialize goes on, so an override returning 0 exercises its
    // failure path.
    int Initialize() override { return m->Initialize(); }
    // The pointers and lengths come straight from the mute device and go back to it in Unlock. An
    // override that hands out memory of its own therefore has to take over Unlock as well.
    int Lock(SndDeviceSound* s, uint32_t o, uint32_t b, void** p1, uint32_t* l1, void** p2, uint32_t* l2) override {
        return m->Lock(s, o, b, p1, l1, p2, l2);
    }
    void Play(const SndInfo* i, const SndWaveFormat* w, SndDeviceSound* s) override { m->Play(i, w, s); }
    int IsPlaying(SndDeviceSound* s) override { return m->IsPlaying(s); }
    void ReleaseSound(SndDeviceSound* s) override { m->ReleaseSound(s); }
    void SetMaxEaxLevel(uint32_t l) override { m->SetMaxEaxLevel(l); }
    void SetMaxHardwareSounds(uint32_t c) override { m->SetMaxHardwareSounds(c); }
    void SetForceStereo(int e) override { m->SetForceStereo(e); }
    void Set3dSettings(float r, float a, float b, float d) override { m->Set3dSettings(r, a, b, d); }
    void ClearFailure() override { m->ClearFailure(); }
    void StopLooping(SndDeviceSound* s) override { m->StopLooping(s); }
    void Update() override { m->Update(); }
    void SetFrequency(SndDeviceSound* s, int64_t r) override { m->SetFrequency(s, r); }
    void UpdateListener(const SndVector& p, const SndVector& f) override { m->UpdateListener(p, f); }
    void SetEnvironment(const SndEnvironment* e) override { m->SetEnvironment(e); }
    void SetPan(SndDeviceSound* s, float p) override { m->SetPan(s, p); }
    void SetPosition(SndDeviceSound* s, const SndVector& p) override { m->SetPosition(s, p); }
    void SetOcclusion(SndDeviceSound* s, const SndOcclusion* o) override { m->SetOcclusion(s, o); }
    void SetVolume(SndDeviceSound* s, int32_t db) override { m->SetVolume(s, db); }
    void Unlock(SndDeviceSound* s, void* p1, uint32_t l1, void* p2, uint32_t l2) override {
        m->Unlock(s, p1, l1, p2, l2);
    }

protected:
    // Fetched when the object is built and not freed here. It is protected so that an override can
    // do its own work and then pass the call on through it.
    CSndDevice* m = SndDevGetMute();
};
