// The base of the summary's two previews (templatesint.h): the agent and the data they are
// given, refilled when either changes, and the layout and measure they answer.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/controls/ctl.h"
#include "ui/game/templates/templatesint.h"

template <class Data>
class TemplatesPreview : public CtlInstance {
public:
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case TEMPLATES_PREVIEW_MSG_SET_AGENT:
            m_agent = uint32_t(reinterpret_cast<uintptr_t>(data));
            Refill();
            break;
        case TEMPLATES_PREVIEW_MSG_SET_DATA: SetData(*static_cast<const Data*>(data)); break;
        case FRAME_MSG_LAYOUT: Place(*static_cast<const FrameMsgLayout*>(data)); return false;
        case FRAME_MSG_MEASURE: Measure(*static_cast<const FrameMsgMeasure*>(data)); break;
        default: return false;
        }
        *answer = 0;
        return true;
    }

protected:
    // Takes the new data (`m_data` is what the preview shows), fills the children from it, places
    // and measures them.
    virtual void Accept(const Data& data) { m_data = data; }
    virtual void Fill() = 0;
    virtual void Place(const FrameMsgLayout& layout) const = 0;
    virtual void Measure(const FrameMsgMeasure& measure) const = 0;

    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    uint32_t m_agent = 0;
    Data m_data = {};

private:
    // The same data again changes nothing.
    void SetData(const Data& data) {
        if (m_filled && !std::memcmp(&data, &m_given, sizeof(m_given)))
            return;
        m_given = data;
        m_filled = true;
        Accept(data);
        Refill();
    }

    void Refill() {
        if (!m_filled)
            return;
        Fill();
        FrameInvalidateLayout(m_frameId);
    }

    bool m_filled = false;
    Data m_given = {};
};
