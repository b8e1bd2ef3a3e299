// Full-screen movie and subtitle messages.
//
// voMovieMsg plays and changes a full-screen movie: a command bit set says
// what to do (start, pause, move, scale, colour, fade...), and the fields
// give the values. It owns one reference to each callback message, which
// the movie player sends back about the movie. Only its base record is
// streamed; its own fields never leave the process.
//
// voSubtitleMsg carries one subtitle line of a playing sound to the scripts;
// never streamed.
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/stString.h"
#include "vnMessage/voMessage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class voMovieMsg : public voMessage {
    VO_CREATABLE(voMovieMsg, voMessage)
public:
    // Bits of fCmd.
    enum Command : uint16_t {
        kIgnore = 0,
        kStart = 1,
        kPause = 2,
        kResume = 4,
        kStop = 8,
        kMove = 16,
        kScale = 32,
        kColor = 64,
        kVolume = 128,
        kOpacity = 256,
        kColorAndOpacity = 512,
        kMake = 1024,
        kAddCallbacks = 2048,
        kFadeIn = 4096,
        kFadeOut = 8192,
    };

    voMovieMsg() { SetBCastFlag(kBCastByType); }
    // Stamped with the current system seconds.
    voMovieMsg(const ST::string& fileName, uint16_t cmd);
    ~voMovieMsg() override;
    voMovieMsg(const voMovieMsg&) = delete;
    voMovieMsg& operator=(const voMovieMsg&) = delete;

    // Setters return the message so that calls chain.
    voMovieMsg& SetCmd(uint16_t cmd) {
        fCmd = cmd;
        return *this;
    }
    voMovieMsg& SetCenter(const crPoint2& center) {
        fCenter = center;
        return *this;
    }
    voMovieMsg& SetCenter(float x, float y) { return SetCenter(crPoint2(x, y)); }
    voMovieMsg& SetCenterX(float x) {
        fCenter.fX = x;
        return *this;
    }
    voMovieMsg& SetCenterY(float y) {
        fCenter.fY = y;
        return *this;
    }
    voMovieMsg& SetScale(const crPoint2& scale) {
        fScale = scale;
        return *this;
    }
    voMovieMsg& SetScale(float x, float y) { return SetScale(crPoint2(x, y)); }
    voMovieMsg& SetScaleX(float x) {
        fScale.fX = x;
        return *this;
    }
    voMovieMsg& SetScaleY(float y) {
        fScale.fY = y;
        return *this;
    }
    voMovieMsg& SetFileName(const ST::string& name) {
        fFileName = name;
        return *this;
    }
    voMovieMsg& SetColor(const crColorRGBA& color) {
        fColor = color;
        return *this;
    }
    voMovieMsg& SetColor(float r, float g, float b, float a) {
        return SetColor(crColorRGBA(r, g, b, a));
    }
    voMovieMsg& SetOpacity(float opacity) {
        fColor.a = opacity;
        return *this;
    }
    voMovieMsg& SetFadeInColor(const crColorRGBA& color) {
        fFadeInColor = color;
        return *this;
    }
    voMovieMsg& SetFadeInSecs(float secs) {
        fFadeInSecs = secs;
        return *this;
    }
    voMovieMsg& SetFadeOutColor(const crColorRGBA& color) {
        fFadeOutColor = color;
        return *this;
    }
    voMovieMsg& SetFadeOutSecs(float secs) {
        fFadeOutSecs = secs;
        return *this;
    }
    voMovieMsg& SetVolume(float volume) {
        fVolume = volume;
        return *this;
    }
    // Takes a reference of its own on msg.
    voMovieMsg& AddCallback(voMessage* msg);

    uint16_t GetCmd() const { return fCmd; }
    const crPoint2& GetCenter() const { return fCenter; }
    float GetCenterX() const { return fCenter.fX; }
    float GetCenterY() const { return fCenter.fY; }
    const crPoint2& GetScale() const { return fScale; }
    float GetScaleX() const { return fScale.fX; }
    float GetScaleY() const { return fScale.fY; }
    const ST::string& GetFileName() const { return fFileName; }
    const crColorRGBA& GetColor() const { return fColor; }
    const crColorRGBA& GetFadeInColor() const { return fFadeInColor; }
    float GetFadeInSecs() const { return fFadeInSecs; }
    const crColorRGBA& GetFadeOutColor() const { return fFadeOutColor; }
    float GetFadeOutSecs() const { return fFadeOutSecs; }
    float GetVolume() const { return fVolume; }
    size_t GetNumCallbacks() const { return fCallbacks.size(); }
    voMessage* GetCallback(size_t i) const { return fCallbacks[i]; }

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }

private:
    crPoint2 fCenter;                       // screen position of the movie's centre
    crPoint2 fScale{1.f, 1.f};              // scale in x and y
    crColorRGBA fColor{1.f, 1.f, 1.f, 1.f}; // alpha is the opacity
    crColorRGBA fFadeInColor{0.f, 0.f, 0.f, 0.f};
    float fFadeInSecs = 0.f;
    crColorRGBA fFadeOutColor{0.f, 0.f, 0.f, 0.f};
    float fFadeOutSecs = 0.f;
    float fVolume = 1.f;
    ST::string fFileName;
    uint16_t fCmd = kIgnore;            // Command bits
    std::vector<voMessage*> fCallbacks; // one reference held on each
};

class voSubtitleMsg : public voMessage {
    VO_CREATABLE(voSubtitleMsg, voMessage)
public:
    voSubtitleMsg() { SetBCastFlag(kBCastByExactType); }
    explicit voSubtitleMsg(const ST::string& text, const ST::string& speaker = ST::string())
        : fText(text), fSpeaker(speaker) {
        SetBCastFlag(kBCastByExactType);
    }

    const ST::string& GetText() const { return fText; }
    void SetText(const ST::string& text) { fText = text; }
    const ST::string& GetSpeaker() const { return fSpeaker; }

    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }

private:
    ST::string fText;    // the subtitle line
    ST::string fSpeaker; // who speaks it
};
