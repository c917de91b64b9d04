// Implements the sound-script code, contexts and interpreter of sndscript.h.
#include "sound/sndscript.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "sound/sndenv.h"
#include "sound/sndint.h"
#include "sound/sndmusic.h"
#include "sound/sndsound.h"

namespace {

// What a scripted sound passes on to the sounds its script plays.
const uint32_t INHERITED_FLAGS = 0x8001A000;
const uint32_t TYPE_EFFECT = 1;
const uint32_t SCRIPT_TYPE_MUSIC = 3;
const uint32_t MODE_FROM_CATEGORY = 3;
const uint32_t MODE_FLAGS[3] = {0, SND_FLAG_3D | SND_FLAG_DISTANCE, SND_FLAG_3D | SND_FLAG_DISTANCE | SND_FLAG_MOVABLE};

const int32_t PC_ENDED = -1;
const uint32_t STOPPED_POLL_MS = 100;
const uint32_t BUSY_WAIT_MS = 500;

// The sound system itself.
class CSystemHost : public CSndScriptHost {
public:
    HHandle SoundCreate(const wchar_t* path, const SndInfo& request) override { return SndCreate(path, request); }
    bool SoundIsActive(HHandle sound) override { return SndIsActive(sound); }
    void SoundStop(HHandle sound, uint32_t fadeMs) override { SndStop(sound, fadeMs); }
    void SoundClose(HHandle sound) override { HandleClose(sound); }
    void SoundSetPosition(HHandle sound, const SndVector& position) override { SndSetPosition(sound, position); }
    void SoundSetVolume(HHandle sound, float volume) override { SndSetVolume(sound, volume); }
    float SoundGetLevel(HHandle sound) override { return SndGetLevel(sound); }
    HHandle MusicCreate(const wchar_t* path, const SndInfo& request, const int32_t block[3]) override {
        int32_t* words = SndGetMusicParamBlock();
        words[3] = block[0];
        words[4] = block[1];
        words[5] = block[2];
        return SndMusicCreate(path, request);
    }
    bool MusicIsActive(HHandle music) override { return SndMusicIsActive(music); }
    void MusicClose(HHandle music) override { HandleClose(music); }
    void MusicSetVolume(HHandle music, float volume) override { SndMusicSetVolume(music, volume); }
    void MusicStopAll() override { SndMusicStopAll(); }
    void MusicFadeAll(uint32_t fadeMs) override { SndMusicFadeAll(fadeMs); }
    int32_t ParamGet(uint32_t key) override { return SndGetParam(key); }
    void ParamSet(uint32_t key, int32_t value) override { SndSetParam(key, value); }
    uint32_t CategorySoundType(uint32_t category) override { return SndCategoryFind(category)->SoundType(); }
    uint32_t Category3dMode(uint32_t category) override { return uint32_t(SndCategoryFind(category)->Mode3d()); }
    void CallScriptFunc(uint32_t key) override { SndCallScriptFunc(key); }
    void SetTypeScale(uint32_t type, float scale, uint32_t ms) override { SndSetTypeScale(type, scale, ms); }
    void SetReverbLevel(float level, uint32_t ms) override { SndEnvSetLevel(level, ms); }
    RandomMinStd* Random() override { return SndGetRandom(); }
};

CSystemHost s_systemHost;
CSndScriptHost* s_host = &s_systemHost;

class CScriptCode : public CHandleObject {
public:
    TArray<uint8_t> m_code;            // the byte code with an end instruction appended
    TArray<wchar_t> m_names;           // the name table with a terminator appended
    TArray<uint32_t> m_nameStarts;     // where each file's name starts in m_names
    wchar_t m_folder[SND_SCRIPT_PATH_CHARS] = {};  // empty for archive scripts
};

class CScriptContext : public CHandleObject {
public:
    ~CScriptContext() override;

    CScriptCode* m_code = nullptr;
    SndInfo m_template;
    TArray<HHandle> m_sounds;
    HHandle m_music = nullptr;
    bool m_environmentFlag = false;
    int32_t m_environment = -1;
    uint32_t m_baseFlags = 0;
    uint32_t m_mode3d = MODE_FROM_CATEGORY;
    int32_t m_pc = 0;
    int32_t m_stack[SND_SCRIPT_STACK] = {};
    uint32_t m_stackCount = 0;
    int32_t m_locals[SND_SCRIPT_LOCALS] = {};
    std::unordered_map<uint32_t, int32_t> m_values;
};

void CloseHandles(CScriptContext* context) {
    for (HHandle sound : context->m_sounds)
        s_host->SoundClose(sound);
    context->m_sounds.Clear();
    if (context->m_music) {
        s_host->MusicClose(context->m_music);
        context->m_music = nullptr;
    }
}

CScriptContext::~CScriptContext() {
    CloseHandles(this);
    if (m_code)
        m_code->Release();
}

CScriptContext* GetContext(HSndScriptContext handle) {
    CScriptContext* context = static_cast<CScriptContext*>(HandleGet(handle, SND_SCRIPT_CONTEXT_KEY));
    ASSERT_MSG(context, "context");
    return context;
}

bool HasSoundsOrMusic(const CScriptContext* context) {
    return context->m_sounds.Count() != 0 || context->m_music != nullptr;
}

// A name a script may open: an archive id, or a path that stays below the script's folder (the
// program's folder for an archive script, which takes its names as they stand).
bool IsSafeName(const wchar_t* name) {
    if (ExtractArchiveFileId(name, nullptr))
        return true;
    if (name[0] == L'\\' || name[0] == L'/' || wcschr(name, L':'))
        return false;
    for (const wchar_t* part = name; *part;) {
        const wchar_t* end = part;
        while (*end && *end != L'\\' && *end != L'/')
            ++end;
        if (end - part == 2 && part[0] == L'.' && part[1] == L'.')
            return false;
        part = *end ? end + 1 : end;
    }
    return true;
}

bool ResolveFile(CScriptContext* context, uint32_t index, wchar_t* path, size_t chars) {
    CScriptCode* code = context->m_code;
    if (index >= code->m_nameStarts.Count())
        return false;
    const wchar_t* name = code->m_names.Ptr() + code->m_nameStarts[index];
    if (!IsSafeName(name))
        return false;
    if (code->m_folder[0] && !ExtractArchiveFileId(name, nullptr)) {
        if (StrLen(code->m_folder) + StrLen(name) + 2 > chars)
            return false;
        PathAddFilename(path, code->m_folder, name, chars);
    } else {
        if (StrLen(name) + 1 > chars)
            return false;
        StrCopy(path, name, chars);
    }
    return true;
}

// One run of the interpreter over a context; the error rule sets m_error.
class CInterpreter {
public:
    explicit CInterpreter(CScriptContext* context) : m_context(context) {}

    // Executes the instruction at the program counter. Answers false when the instruction could
    // not be fetched (the script ends); `*waitMs` is set when it asks to wait.
    bool Step(uint32_t* waitMs, bool* busyWait);
    bool m_error = false;

private:
    void Push(int32_t value) {
        if (m_context->m_stackCount >= SND_SCRIPT_STACK) {
            m_error = true;
            return;
        }
        m_context->m_stack[m_context->m_stackCount++] = value;
    }
    int32_t Pop() {
        if (!m_context->m_stackCount) {
            m_error = true;
            return m_context->m_stack[0];
        }
        return m_context->m_stack[--m_context->m_stackCount];
    }
    int32_t& Top() {
        if (!m_context->m_stackCount) {
            m_error = true;
            return m_context->m_stack[0];
        }
        return m_context->m_stack[m_context->m_stackCount - 1];
    }
    int32_t PopRanged(int32_t low, int32_t high) {
        int32_t value = Pop();
        if (value < low || value > high) {
            m_error = true;
            return low;
        }
        return value;
    }
    // A value given in hundredths, divided before its range check.
    float PopHundredths(float low, float high) {
        float value = float(Pop()) / 100.0f;
        if (!(value >= low && value <= high)) {
            m_error = true;
            return low;
        }
        return value;
    }
    int32_t& Local(uint8_t index) {
        if (index >= SND_SCRIPT_LOCALS) {
            m_error = true;
            return m_spareLocal;
        }
        return m_context->m_locals[index];
    }
    // Resolves a popped file index; a negative one is out of range as a large unsigned number.
    bool File(int32_t index, wchar_t* path) { return ResolveFile(m_context, uint32_t(index), path, SND_SCRIPT_PATH_CHARS); }

    void PlayFile(int32_t index);
    void PlayMusic(int32_t index, const int32_t block[3]);
    void ResetTemplate();
    int32_t RandomNotLast(int32_t x, int32_t y, int32_t last);

    CScriptContext* m_context;
    int32_t m_spareLocal = 0;
};

void CInterpreter::ResetTemplate() {
    SndInfo& request = m_context->m_template;
    request.flags = m_context->m_baseFlags;
    request.volumeEnvelope.Clear();
    request.pitchEnvelope.Clear();
    request.panEnvelope.Clear();
}

void CInterpreter::PlayMusic(int32_t index, const int32_t block[3]) {
    wchar_t path[SND_SCRIPT_PATH_CHARS];
    // A bad index only skips the music: the music branch never ends the script.
    if (!File(index, path))
        return;
    SndInfo& request = m_context->m_template;
    request.flags = (request.flags & ~SND_FLAG_TYPE_MASK) | SCRIPT_TYPE_MUSIC;
    if (m_context->m_music)
        s_host->MusicClose(m_context->m_music);
    m_context->m_music = s_host->MusicCreate(path, request, block);
}

void CInterpreter::PlayFile(int32_t index) {
    SndInfo& request = m_context->m_template;
    if ((request.flags & SND_FLAG_TYPE_MASK) == SCRIPT_TYPE_MUSIC) {
        request.flags |= SND_FLAG_NO_LIBRARY;
        const int32_t block[3] = {0, 0, 0};
        PlayMusic(index, block);
        return;
    }
    if (m_context->m_mode3d == MODE_FROM_CATEGORY) {
        uint32_t mode = s_host->Category3dMode(request.category);
        if (mode > 2)
            mode = 0;
        m_context->m_mode3d = mode;
        request.flags |= MODE_FLAGS[mode];
    }
    wchar_t path[SND_SCRIPT_PATH_CHARS];
    if (!File(index, path)) {
        m_error = true;
        return;
    }
    HHandle sound = s_host->SoundCreate(path, request);
    if (sound)
        m_context->m_sounds.Add(sound);
}

int32_t CInterpreter::RandomNotLast(int32_t x, int32_t y, int32_t last) {
    int64_t low = x < y ? x : y;
    int64_t high = x < y ? y : x;
    RandomMinStd* random = s_host->Random();
    int64_t result = RandomMinStdRange(random, int32_t(low), int32_t(high));
    if (result == last) {
        // In 64 bits: the span and the step past the last value overflow 32 bits at the extremes.
        int64_t span = high - low - 1;
        if (span < 1)
            span = 1;
        if (span > INT32_MAX)
            span = INT32_MAX;
        result = int64_t(last) + RandomMinStdRange(random, 1, int32_t(span));
        if (result > high)
            result = result + low - high - 1;
    }
    return int32_t(result);
}

bool CInterpreter::Step(uint32_t* waitMs, bool* busyWait) {
    CScriptContext* context = m_context;
    const uint8_t* code = context->m_code->m_code.Ptr();
    uint32_t codeBytes = context->m_code->m_code.Count();
    uint32_t pc = uint32_t(context->m_pc);
    if (pc >= codeBytes)
        return false;
    uint8_t op = code[pc];
    if (op >= SND_SCRIPT_OPCODES)
        return false;
    uint32_t size = 1;
    if (op <= 1)
        size = 2;
    else if (op == 2)
        size = 5;
    else if (op >= 7 && op <= 9)
        size = 3;
    if (uint64_t(pc) + size > codeBytes)
        return false;
    const uint8_t* operand = code + pc + 1;
    uint32_t next = pc + size;

    SndInfo& request = context->m_template;
    switch (op) {
        case 0:
            Push(Local(operand[0]));
            break;
        case 1:
            Local(operand[0]) = Top();
            break;
        case 2: {
            uint32_t value = uint32_t(operand[0]) | uint32_t(operand[1]) << 8 | uint32_t(operand[2]) << 16 |
                             uint32_t(operand[3]) << 24;
            Push(int32_t(value));
            break;
        }
        case 3:
            Pop();
            break;
        case 4: {
            // Two's complement wrap: the sum of two script numbers is defined for every pair.
            uint32_t x = uint32_t(Pop());
            int32_t& top = Top();
            top = int32_t(uint32_t(top) + x);
            break;
        }
        case 5: {
            uint32_t x = uint32_t(Pop());
            int32_t& top = Top();
            top = int32_t(uint32_t(top) - x);
            break;
        }
        case 6: {
            int32_t x = Pop();
            int32_t& top = Top();
            top = top < x ? 1 : 0;
            break;
        }
        case 7:
        case 8:
        case 9: {
            bool jump = true;
            if (op != 9) {
                int32_t x = Pop();
                jump = op == 7 ? x == 0 : x != 0;
            }
            if (jump)
                next = uint32_t(operand[0]) | uint32_t(operand[1]) << 8;
            break;
        }
        case 10:
            context->m_pc = PC_ENDED;
            return true;
        case 11:
            *waitMs = uint32_t(PopRanged(1, int32_t(SND_SCRIPT_MAX_WAIT_MS)));
            break;
        case 12: {
            int32_t x = Pop();
            int32_t y = Pop();
            Push(RandomMinStdRange(s_host->Random(), x < y ? x : y, x < y ? y : x));
            break;
        }
        case 13:
            PlayFile(Pop());
            ResetTemplate();
            break;
        case 14:
            request.pan = PopHundredths(-1.0f, 1.0f);
            request.flags |= SND_FLAG_PAN;
            break;
        case 15:
            request.volumeDb = SndVolumeToDb(PopHundredths(0.0f, 1.0f));
            request.flags |= SND_FLAG_VOLUME;
            break;
        case 16:
            request.pitch = PopHundredths(0.2f, 2.0f);
            request.flags |= SND_FLAG_PITCH;
            break;
        case 17: {
            uint32_t mode = uint32_t(Pop());
            if (mode <= 2) {
                context->m_mode3d = mode;
                if (!(request.flags & SND_FLAG_PAN))
                    request.flags |= MODE_FLAGS[mode];
            }
            break;
        }
        case 18:
            PopRanged(0, 4);
            break;
        case 19: {
            uint32_t time = uint32_t(Pop());
            request.loopTime = time;
            if (time)
                request.flags |= SND_FLAG_TIMED;
            else if (!(context->m_baseFlags & SND_FLAG_INTERNAL_NO_HANDLE))
                request.flags |= SND_FLAG_LOOPING;
            break;
        }
        case 20: {
            int32_t value = PopRanged(-10000, 0);
            uint32_t time = uint32_t(Pop());
            request.flags |= SND_FLAG_VOLUME_ENV | SND_FLAG_VOLUME;
            request.volumeEnvelope.Append(value, time);
            break;
        }
        case 21:
        case 22: {
            bool pan = op == 21;
            float value = pan ? PopHundredths(-1.0f, 1.0f) : PopHundredths(0.2f, 2.0f);
            uint32_t time = uint32_t(Pop());
            request.flags |= pan ? SND_FLAG_PAN_ENV | SND_FLAG_PAN : SND_FLAG_PITCH_ENV | SND_FLAG_PITCH;
            (pan ? request.panEnvelope : request.pitchEnvelope).Append(value, time);
            break;
        }
        case 23:
            request.volumeDb = PopRanged(-10000, 0);
            request.flags |= SND_FLAG_VOLUME;
            break;
        case 24: {
            uint32_t category = uint32_t(Pop());
            uint32_t type = s_host->CategorySoundType(category);
            request.category = category;
            request.flags = (request.flags & ~SND_FLAG_TYPE_MASK) | SND_FLAG_CATEGORY | (type & SND_FLAG_TYPE_MASK);
            break;
        }
        case 25:
            Push(s_host->ParamGet(SND_PARAM_MUSIC_A));
            break;
        case 26: {
            int32_t index = Pop();
            int32_t block[3];
            block[0] = Pop();
            block[1] = Pop();
            block[2] = Pop();
            PlayMusic(index, block);
            break;
        }
        case 27:
            if (HasSoundsOrMusic(context)) {
                *busyWait = true;
                return true;
            }
            break;
        case 28:
        case 40: {
            int32_t x = Pop();
            int32_t& top = Top();
            top = (top == x) == (op == 28) ? 1 : 0;
            break;
        }
        case 29:
            context->m_environment = Pop();
            context->m_environmentFlag = true;
            break;
        case 30:
            Push(context->m_music && s_host->MusicIsActive(context->m_music) ? 1 : 0);
            break;
        case 31:
            s_host->MusicStopAll();
            break;
        case 32: {
            int32_t x = Pop();
            s_host->ParamSet(SND_PARAM_MUSIC_A, x);
            s_host->ParamSet(SND_PARAM_MUSIC_B, 0);
            break;
        }
        case 33:
            Push(int32_t(request.flags & SND_FLAG_PRIORITY));
            break;
        case 34:
            Push(s_host->ParamGet(SND_PARAM_MUSIC_B));
            break;
        case 35: {
            uint32_t bit = 1u << (uint32_t(Pop()) & 31);
            Push(int32_t(bit & uint32_t(s_host->ParamGet(SND_PARAM_MUSIC_B))));
            break;
        }
        case 36:
            request.flags |= SND_FLAG_LEVEL;
            break;
        case 37:
            s_host->CallScriptFunc(uint32_t(Pop()));
            break;
        case 38: {
            // No fade (0 or less) stops the music at once: a fade divides by its time.
            int32_t x = Pop();
            s_host->MusicFadeAll(x <= 0 ? 0 : x > int32_t(SND_SCRIPT_MAX_MUSIC_FADE_MS) ? SND_SCRIPT_MAX_MUSIC_FADE_MS
                                                                                     : uint32_t(x));
            break;
        }
        case 39: {
            int32_t x = Pop();
            int32_t y = Pop();
            int32_t last = Pop();
            Push(RandomNotLast(x, y, last));
            break;
        }
        case 41: {
            uint32_t type = uint32_t(PopRanged(0, 4));
            float scale = PopHundredths(0.0f, 1.0f);
            int32_t time = Pop();
            if (!m_error)
                s_host->SetTypeScale(type, scale, time < 0 ? 0 : uint32_t(time));
            break;
        }
        case 42: {
            float level = float(Pop()) / 100.0f;
            int32_t time = Pop();
            level = level < 0.0f ? 0.0f : level > 1.0f ? 1.0f : level;
            s_host->SetReverbLevel(level, time < 0 ? 0 : uint32_t(time));
            break;
        }
        case 43:
            request.distance = 12.0f * float(Pop());
            break;
        case 44: {
            uint32_t key = uint32_t(Pop());
            int32_t value = Pop();
            context->m_values[key] = value;
            break;
        }
        case 45: {
            auto found = context->m_values.find(uint32_t(Pop()));
            Push(found == context->m_values.end() ? 0 : found->second);
            break;
        }
        case 46: {
            uint32_t key = uint32_t(Pop());
            int32_t value = Pop();
            s_host->ParamSet(key, value);
            break;
        }
        case 47:
            Push(s_host->ParamGet(uint32_t(Pop())));
            break;
        default:
            break;
    }
    context->m_pc = int32_t(next);
    return true;
}

void CollectEnded(CScriptContext* context) {
    for (uint32_t i = 0; i < context->m_sounds.Count();) {
        if (s_host->SoundIsActive(context->m_sounds[i])) {
            ++i;
            continue;
        }
        s_host->SoundClose(context->m_sounds[i]);
        context->m_sounds.DeleteUnordered(i);
    }
    if (context->m_music && !s_host->MusicIsActive(context->m_music)) {
        s_host->MusicClose(context->m_music);
        context->m_music = nullptr;
    }
}

}  // namespace

void SndScriptSetHost(CSndScriptHost* host) {
    s_host = host ? host : &s_systemHost;
}

HSndScriptCode SndScriptCodeCreate(const wchar_t* fileName, HRiff riff) {
    if (!riff)
        return nullptr;
    CScriptCode* code = MemNewObject<CScriptCode>(__FILE__, __LINE__);

    uint32_t bytes = 0;
    const void* data = RiffChunkLock(riff, SND_SCRIPT_CHUNK_CODE, &bytes);
    code->m_code.SetCount(bytes + 1);
    if (bytes)
        memcpy(code->m_code.Ptr(), data, bytes);
    code->m_code[bytes] = 10;
    if (data)
        RiffChunkUnlock(riff, SND_SCRIPT_CHUNK_CODE);

    // Chunk data need not be aligned for wide characters: copy it out byte-wise.
    data = RiffChunkLock(riff, SND_SCRIPT_CHUNK_FILES, &bytes);
    uint32_t chars = bytes / 2;
    code->m_names.SetCount(chars + 1);
    if (chars)
        memcpy(code->m_names.Ptr(), data, size_t(chars) * 2);
    code->m_names[chars] = 0;
    if (data)
        RiffChunkUnlock(riff, SND_SCRIPT_CHUNK_FILES);
    if (chars) {
        code->m_nameStarts.Add(0);
        for (uint32_t i = 0; i < chars; ++i) {
            if (!code->m_names[i])
                code->m_nameStarts.Add(i + 1);
        }
    }

    if (fileName && !ExtractArchiveFileId(fileName, nullptr) && StrLen(fileName) < SND_SCRIPT_PATH_CHARS)
        PathRemoveFilename(code->m_folder, fileName, SND_SCRIPT_PATH_CHARS);
    return HandleCreate(code, "HSndScriptCode", SND_SCRIPT_CODE_KEY, nullptr, nullptr);
}

uint32_t SndScriptCodeGetFileCount(HSndScriptCode handle) {
    CScriptCode* code = static_cast<CScriptCode*>(HandleGet(handle, SND_SCRIPT_CODE_KEY));
    ASSERT_MSG(code, "code");
    return code ? code->m_nameStarts.Count() : 0;
}

HSndScriptContext SndScriptContextCreate(HSndScriptCode codeHandle, const SndVector& position, float distance,
                                         uint32_t flags) {
    CScriptCode* code = static_cast<CScriptCode*>(HandleGet(codeHandle, SND_SCRIPT_CODE_KEY));
    ASSERT_MSG(code, "code");
    if (!code)
        return nullptr;
    CScriptContext* context = MemNewObject<CScriptContext>(__FILE__, __LINE__);
    code->AddRef();
    context->m_code = code;
    context->m_template.flags = (flags & INHERITED_FLAGS) | TYPE_EFFECT;
    context->m_template.position = position;
    context->m_template.distance = distance;
    context->m_baseFlags = context->m_template.flags;
    return HandleCreate(context, "HSndScriptContext", SND_SCRIPT_CONTEXT_KEY, nullptr, nullptr);
}

uint32_t SndScriptRun(HSndScriptContext handle) {
    CScriptContext* context = GetContext(handle);
    if (!context)
        return 0;
    CollectEnded(context);

    CInterpreter interpreter(context);
    for (uint32_t count = 0; context->m_pc != PC_ENDED;) {
        uint32_t waitMs = 0;
        bool busyWait = false;
        if (!interpreter.Step(&waitMs, &busyWait)) {
            context->m_pc = PC_ENDED;
            break;
        }
        if (busyWait)
            return BUSY_WAIT_MS;
        // An error ends the script, and so does the last instruction a run may execute, a wait
        // among them: the limit is what keeps a script from running without end.
        if (interpreter.m_error || ++count >= SND_SCRIPT_MAX_INSTRUCTIONS)
            context->m_pc = PC_ENDED;
        if (waitMs)
            return waitMs;
    }
    return HasSoundsOrMusic(context) ? STOPPED_POLL_MS : 0;
}

void SndScriptContextStop(HSndScriptContext handle, uint32_t fadeMs) {
    CScriptContext* context = GetContext(handle);
    if (!context)
        return;
    context->m_pc = PC_ENDED;
    for (HHandle sound : context->m_sounds)
        s_host->SoundStop(sound, fadeMs);
    CloseHandles(context);
}

void SndScriptContextSetPosition(HSndScriptContext handle, const SndVector& position) {
    CScriptContext* context = GetContext(handle);
    if (!context)
        return;
    context->m_template.position = position;
    for (HHandle sound : context->m_sounds)
        s_host->SoundSetPosition(sound, position);
}

void SndScriptContextSetVolume(HSndScriptContext handle, float volume) {
    CScriptContext* context = GetContext(handle);
    if (!context)
        return;
    for (HHandle sound : context->m_sounds)
        s_host->SoundSetVolume(sound, volume);
    if (context->m_music)
        s_host->MusicSetVolume(context->m_music, volume);
}

void SndScriptContextSetValue(HSndScriptContext handle, uint32_t key, int32_t value) {
    CScriptContext* context = GetContext(handle);
    if (context)
        context->m_values[key] = value;
}

int32_t SndScriptContextGetValue(HSndScriptContext handle, uint32_t key) {
    CScriptContext* context = GetContext(handle);
    if (!context)
        return 0;
    auto found = context->m_values.find(key);
    return found == context->m_values.end() ? 0 : found->second;
}

float SndScriptContextGetLevel(HSndScriptContext handle) {
    CScriptContext* context = GetContext(handle);
    if (!context)
        return 0.0f;
    for (HHandle sound : context->m_sounds) {
        float level = s_host->SoundGetLevel(sound);
        if (level != 0.0f)
            return level;
    }
    return 0.0f;
}

int32_t SndScriptContextGetEnvironment(HSndScriptContext handle) {
    CScriptContext* context = GetContext(handle);
    return context ? context->m_environment : -1;
}

bool SndScriptContextTakeEnvironmentFlag(HSndScriptContext handle) {
    CScriptContext* context = GetContext(handle);
    if (!context)
        return false;
    bool flag = context->m_environmentFlag;
    context->m_environmentFlag = false;
    return flag;
}

void SndScriptContextReset(HSndScriptContext handle) {
    CScriptContext* context = GetContext(handle);
    if (!context)
        return;
    CloseHandles(context);
    context->m_pc = 0;
    context->m_stackCount = 0;
    memset(context->m_locals, 0, sizeof(context->m_locals));
}

bool SndScriptGetFile(HSndScriptContext handle, uint32_t index, wchar_t* path, size_t chars) {
    CScriptContext* context = GetContext(handle);
    return context && ResolveFile(context, index, path, chars);
}

bool SndScriptContextHasEnded(HSndScriptContext handle) {
    CScriptContext* context = GetContext(handle);
    return !context || context->m_pc == PC_ENDED;
}

void SndScriptUpdate() {
    uint32_t now = SndGetTime();
    while (CSoundImp* sound = SndSoundScriptHead()) {
        if (int32_t(uint32_t(sound->m_scriptLink.m_priority) - now) > 0)
            break;
        HSndScriptContext context = sound->GetContext();
        uint32_t next = SndScriptRun(context);
        if (SndScriptContextTakeEnvironmentFlag(context))
            SndEnvListAdd(sound);
        if (!next)
            sound->Destroy();
        else
            SndSoundScriptSchedule(sound, now + next);
    }
}
