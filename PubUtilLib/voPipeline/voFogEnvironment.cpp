/*
 * Holds one set of fog values and moves it in and out: Set, SetExp and CopyValues replace the
 * values, GetParameters hands them out, and Read and Write carry them through a stream. The
 * constructors and the assignment go through the same setters, so there is one place for each way
 * of filling the object. Both GetPipelineParams overloads are narrower views of GetParameters.
 */
#include "voPipeline/voFogEnvironment.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// u8 type, three f32 and a colour of four f32.
constexpr uint32_t kFogRecordBytes = 1 + 3 * 4 + 4 * 4;

} // namespace

voFogEnvironment::voFogEnvironment(float start, float end, float density,
                                   const crColorRGBA& color) {
    Set(start, end, density, &color);
}

voFogEnvironment::voFogEnvironment(FogType type, float end, float density,
                                   const crColorRGBA& color) {
    SetExp(type, end, density, &color);
}

// The base is made fresh: a copy never shares the source's key.
voFogEnvironment::voFogEnvironment(const voFogEnvironment& other) : crKeyedObject() {
    CopyValues(other);
}

voFogEnvironment& voFogEnvironment::operator=(const voFogEnvironment& other) {
    // The base's assignment is not called, which is what leaves this object its own key. Assigning
    // an object to itself just rewrites each value with itself.
    CopyValues(other);
    return *this;
}

void voFogEnvironment::CopyValues(const voFogEnvironment& other) {
    fType = other.fType;
    fStart = other.fStart;
    fEnd = other.fEnd;
    fDensity = other.fDensity;
    fColor = other.fColor;
}

void voFogEnvironment::Set(float start, float end, float density, const crColorRGBA* color) {
    fType = kLinearFog;
    fStart = start;
    fEnd = end;
    fDensity = density;
    if (color)
        fColor = *color;
}

void voFogEnvironment::SetExp(FogType type, float end, float density, const crColorRGBA* color) {
    fType = type;
    // A start left from earlier linear fog is overwritten here. The type is stored as given,
    // without a check that it is one of the exponential kinds.
    fStart = 0.f;
    fEnd = end;
    fDensity = density;
    if (color)
        fColor = *color;
}

void voFogEnvironment::GetParameters(float* start, float* end, float* density,
                                     crColorRGBA* color) const {
    if (start)
        *start = fStart;
    if (end)
        *end = fEnd;
    if (density)
        *density = fDensity;
    if (color)
        *color = fColor;
}

void voFogEnvironment::GetPipelineParams(float* start, float* end, crColorRGBA* color) const {
    GetParameters(start, end, nullptr, color);
}

void voFogEnvironment::GetPipelineParams(float* density, crColorRGBA* color) const {
    GetParameters(nullptr, nullptr, density, color);
}

void voFogEnvironment::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);

    crCheckedReader in(stream);
    // 1 + 12 + 16 makes 29 bytes. Testing the whole size before the first read means a short
    // record, say 20 bytes, changes no fog value; only the base part has been read by then.
    if (in.Left() < kFogRecordBytes) {
        voStatusLog::RefuseRecord(ClassName(), ST::format("fog record needs {} bytes, {} left",
                                                          kFogRecordBytes, in.Left()));
        return;
    }
    uint8_t type = kNoFog;
    float values[7] = {};
    in.Byte(&type);
    // Stream order: start, end, density, then r, g, b, a. Write must keep the same order.
    for (float& value : values)
        in.Float(&value);

    fType = type;
    fStart = values[0];
    fEnd = values[1];
    fDensity = values[2];
    fColor.Set(values[3], values[4], values[5], values[6]);
}

void voFogEnvironment::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);

    stream->WriteByte(fType);
    stream->WriteLEFloat(fStart);
    stream->WriteLEFloat(fEnd);
    stream->WriteLEFloat(fDensity);
    stream->WriteLEFloat(fColor.r);
    stream->WriteLEFloat(fColor.g);
    stream->WriteLEFloat(fColor.b);
    stream->WriteLEFloat(fColor.a);
}
