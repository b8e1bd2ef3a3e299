// Key frames: the records of a controller's key-frame tracks, one kind per
// value type, and the two small value types only key frames use.
//
// Every key starts with its frame number (frames run at 30 per second) and
// is streamed as the u16 frame followed by its kind's payload. Keys are plain
// values, stored by their controller in arrays of one kind in increasing
// frame order. Compressed quaternion keys hold a unit rotation in 32 or 64
// bits with its largest component dropped; SetQuat and GetQuat convert.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crQuat.h"
#include "voTransform/crAffineParts.h"

#include <cstdint>

class crStream;

// A scale along the axes of a rotation: the stretch part of a transform.
struct crScaleValue {
    crVector3 fS = crVector3(1.f, 1.f, 1.f); // stretch factors
    crQuat fQ;                               // axes of the stretch

    bool operator==(const crScaleValue& o) const { return fS == o.fS && fQ == o.fQ; }
};

// A 3x3 matrix, fMap[row][column]; a new one is the identity.
struct crMatrix33 {
    float fMap[3][3] = {{1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}};

    bool operator==(const crMatrix33& o) const;
};

struct crKeyFrame {
    enum KeyType : uint8_t {
        kUnknownKeyFrame = 0,
        kPoint3KeyFrame = 1,
        kBezPoint3KeyFrame = 2,
        kScalarKeyFrame = 3,
        kBezScalarKeyFrame = 4,
        kScaleKeyFrame = 5,
        kBezScaleKeyFrame = 6,
        kQuatKeyFrame = 7,
        kCompressedQuatKeyFrame32 = 8,
        kCompressedQuatKeyFrame64 = 9,
        k3dsMaxKeyFrame = 10,
        kMatrix33KeyFrame = 11,
        kMatrix44KeyFrame = 12,
        kNumKeyFrameTypes = 13,
    };
    static constexpr float kFramesPerSecond = 30.f;

    uint16_t fFrame = 0;

    float GetTime() const { return fFrame / kFramesPerSecond; }
};

struct crPoint3Key : crKeyFrame {
    static constexpr uint32_t kMinStreamSize = 2 + 12;
    crPoint3 fValue;

    void Read(crStream* stream);
    void Write(crStream* stream) const;
    // Per component within 0.01.
    bool CompareValue(const crPoint3Key& o) const;
};

struct crBezPoint3Key : crKeyFrame {
    static constexpr uint32_t kMinStreamSize = 2 + 36;
    crPoint3 fInTan;
    crPoint3 fOutTan;
    crPoint3 fValue;

    void Read(crStream* stream);
    void Write(crStream* stream) const;
    bool CompareValue(const crBezPoint3Key& o) const; // per component within 0.01
};

struct crScalarKey : crKeyFrame {
    static constexpr uint32_t kMinStreamSize = 2 + 4;
    float fValue = 0.f;

    void Read(crStream* stream);
    void Write(crStream* stream) const;
    bool CompareValue(const crScalarKey& o) const { return fValue == o.fValue; }
};

struct crBezScalarKey : crKeyFrame {
    static constexpr uint32_t kMinStreamSize = 2 + 12;
    float fInTan = 0.f;
    float fOutTan = 0.f;
    float fValue = 0.f;

    void Read(crStream* stream);
    void Write(crStream* stream) const;
    bool CompareValue(const crBezScalarKey& o) const { return fValue == o.fValue; }
};

struct crScaleKey : crKeyFrame {
    static constexpr uint32_t kMinStreamSize = 2 + 28;
    crScaleValue fValue;

    void Read(crStream* stream);
    void Write(crStream* stream) const;
    bool CompareValue(const crScaleKey& o) const { return fValue == o.fValue; }
};

struct crBezScaleKey : crKeyFrame {
    static constexpr uint32_t kMinStreamSize = 2 + 52;
    crPoint3 fInTan;
    crPoint3 fOutTan;
    crScaleValue fValue;

    void Read(crStream* stream);
    void Write(crStream* stream) const;
    bool CompareValue(const crBezScaleKey& o) const { return fValue == o.fValue; }
};

struct crQuatKey : crKeyFrame {
    static constexpr uint32_t kMinStreamSize = 2 + 16;
    crQuat fValue;

    void Read(crStream* stream);
    void Write(crStream* stream) const;
    bool CompareValue(const crQuatKey& o) const { return fValue == o.fValue; }
};

// Which component a compressed quaternion leaves out (bits 30-31).
enum crCompQuatNuke : uint32_t {
    kCompQuatNukeX = 0,
    kCompQuatNukeY = 1,
    kCompQuatNukeZ = 2,
    kCompQuatNukeW = 3,
};

struct crCompressedQuatKey32 : crKeyFrame {
    static constexpr uint32_t kMinStreamSize = 2 + 4;
    static constexpr float kOneOverRootTwo = 0.70710677f;
    static constexpr float k10BitScaleRange = 723.37024f; // 1023 / sqrt(2)
    uint32_t fData = 0;

    // Drops the largest component (made non-negative by negating the
    // quaternion, which is the same rotation).
    void SetQuat(const crQuat& q);
    crQuat GetQuat() const;

    void Read(crStream* stream);
    void Write(crStream* stream) const;
    bool CompareValue(const crCompressedQuatKey32& o) const { return fData == o.fData; }
};

struct crCompressedQuatKey64 : crKeyFrame {
    static constexpr uint32_t kMinStreamSize = 2 + 8;
    static constexpr float kOneOverRootTwo = 0.70710677f;
    static constexpr float k20BitScaleRange = 741454.5f;   // (2^20 - 1) / sqrt(2)
    static constexpr float k21BitScaleRange = 1482909.75f; // (2^21 - 1) / sqrt(2)
    uint32_t fData[2] = {0, 0};

    void SetQuat(const crQuat& q);
    crQuat GetQuat() const;

    void Read(crStream* stream);
    void Write(crStream* stream) const;
    bool CompareValue(const crCompressedQuatKey64& o) const {
        return fData[0] == o.fData[0] && fData[1] == o.fData[1];
    }
};

struct crG3DSMaxKeyFrame : crKeyFrame {
    static constexpr uint32_t kMinStreamSize = 2 + 60;
    crAffineParts fParts;

    void Read(crStream* stream);
    void Write(crStream* stream) const;
    bool CompareValue(const crG3DSMaxKeyFrame& o) const; // all 15 floats exactly
};

struct crMatrix33Key : crKeyFrame {
    static constexpr uint32_t kMinStreamSize = 2 + 36;
    crMatrix33 fValue;

    // Payload: nine floats column by column.
    void Read(crStream* stream);
    void Write(crStream* stream) const;
    bool CompareValue(const crMatrix33Key& o) const { return fValue == o.fValue; }
};

struct crMatrix44Key : crKeyFrame {
    static constexpr uint32_t kMinStreamSize = 2 + 1; // an identity takes one byte
    crMatrix44 fValue;

    void Read(crStream* stream);
    void Write(crStream* stream) const;
    // Both flagged identity, or all 16 elements equal.
    bool CompareValue(const crMatrix44Key& o) const;
};
