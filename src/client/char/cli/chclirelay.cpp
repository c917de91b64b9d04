// Messages of the first block relayed to the interface, the camera and the agent views
// (chcliapi.h).
#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "client/cinematic/cinescript.h"
#include "engine/frame/frame.h"

namespace {

// A text line's fixed third value.
const float TEXT_LINE_NO_TIME = -1.0f;

// Makes an empty text null, so a receiver has one test for a missing text. The first character is
// read at once, so text itself must not be null.
const wchar_t* TextOrNull(const wchar_t* text) {
    return *text ? text : nullptr;
}

}  // namespace

void CharCliServerTextDialog(const wchar_t* text) {
    // The text pointer is itself the message data, with no record around it; an empty text goes
    // out as it is, unlike in CharCliTextLine.
    FrameBroadcast(UI_MSG_SERVER_TEXT_DIALOG, const_cast<wchar_t*>(text), 0);
}

void CharCliTextLine(const wchar_t* text1, const wchar_t* text2, uint32_t value, uint32_t colour) {
    // The record is on the stack, so a receiver may use its address only while the broadcast runs.
    struct {
        const wchar_t* text1;
        const wchar_t* text2;
        uint32_t value;
        float time;
        uint32_t colour;
    } line = {TextOrNull(text1), TextOrNull(text2), value, TEXT_LINE_NO_TIME, colour};
    FrameBroadcast(UI_MSG_TEXT_LINE, &line, 0);
}

void CharCliCameraSet(float a, float b) {
    float camera[2] = {a, b};
    FrameBroadcast(UI_MSG_CAMERA_SET, camera, 0);
}

void CharCliCameraFaceAgent(float a, float b, uint32_t agent) {
    struct {
        float a;
        float b;
        uint32_t agent;
    } camera = {a, b, agent};
    FrameBroadcast(UI_MSG_CAMERA_FACE_AGENT, &camera, 0);
}

void CharCliCameraFacePoint(float a, float b, const uint32_t* point) {
    struct {
        float a;
        float b;
        // Copied by value, so point must hold at least four words.
        uint32_t point[4];
    } camera = {a, b, {point[0], point[1], point[2], point[3]}};
    FrameBroadcast(UI_MSG_CAMERA_FACE_POINT, &camera, 0);
}

void CharCliControlledSetTag(uint32_t agent, uint32_t other, uint32_t value) {
    // Marks set on behalf of another agent than the controlled one are dropped; the mark itself
    // goes on the view of other.
    if (agent == CharCliAgentGetControlled())
        AvCharSetUiMark(other, value);
}
