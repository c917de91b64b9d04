// Volume conversions, name keys, envelopes and the play request, of sound.h.
#include <cmath>

#include "base/rtl/assertion.h"
#include "sound/sound.h"

int32_t SndVolumeToDb(float volume) {
    ASSERT(volume >= 0.0f);
    ASSERT(volume <= 1.0f);
    if (volume < 0.01f)
        return -10000;
    int32_t result = int32_t(2000.0 * std::log10(double(volume)));
    ASSERT(result <= 0);
    return result;
}

float SndDbToVolume(int32_t db) {
    return float(std::pow(10.0, double(db) / 2000.0));
}

uint32_t SndNameKey(const char* name) {
    // The digit of each lower-case letter; a few letters share a digit, so the key is not unique
    // to a name, but scripts and profiles carry these keys and the collisions are part of them.
    static const uint8_t DIGITS[26] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  9,  10, 11,
                                       12, 13, 14, 15, 16, 17, 18, 19, 15, 20, 21, 22, 21};
    char chars[7] = {};
    for (int i = 0; i < 7 && name[i]; ++i)
        chars[i] = name[i];
    uint32_t key = 0;
    for (int i = 6; i >= 0; --i) {
        char c = chars[i];
        if (c >= 'a' && c <= 'z')
            key = key * 23 + DIGITS[c - 'a'];
    }
    return key + 0x30000000;
}

template <class V>
void SndEnvelope<V>::Clear() {
    m_keys.Clear();
    m_index = 0;
    m_elapsed = 0;
}

template <class V>
bool SndEnvelope<V>::Append(V value, uint32_t time) {
    if (!m_keys.Count() && time != 0)
        m_keys.Add({value, 0});
    if (m_keys.Count() && time < m_keys[m_keys.Count() - 1].time)
        return false;
    m_keys.Add({value, time});
    return true;
}

template <class V>
V SndEnvelope<V>::Evaluate(uint32_t elapsed) {
    ASSERT(m_keys.Count());
    m_elapsed += elapsed;
    while (m_index + 1 < m_keys.Count() && m_keys[m_index + 1].time <= m_elapsed)
        ++m_index;
    if (m_index + 1 >= m_keys.Count())
        return m_keys[m_index].value;
    const SndEnvKey<V>& a = m_keys[m_index];
    const SndEnvKey<V>& b = m_keys[m_index + 1];
    double f = double(m_elapsed - a.time) / double(b.time - a.time);
    double v = double(a.value) + (double(b.value) - double(a.value)) * f;
    return V(v);  // integer envelopes truncate toward zero
}

template struct SndEnvelope<int32_t>;
template struct SndEnvelope<float>;

void SndInfo::Clear() {
    flags = 0;
    volumeDb = 0;
    handleVolumeDb = 0;
    currentDb = 0;
    pan = 0.0f;
    pitch = 0.0f;
    distance = 0.0f;
    loopTime = 0;
    position = {0.0f, 0.0f, 0.0f};
    category = 0;
    volumeEnvelope.Clear();
    pitchEnvelope.Clear();
    panEnvelope.Clear();
}
