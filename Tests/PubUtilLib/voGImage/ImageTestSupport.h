// Test support for the image library.
//
// TestResMgr stands in for the resource layer's manager: it keeps key
// records in memory, writes and reads key references in the shared record
// form, delivers reference requests through the real key records and a real
// dispatcher, and is installed for a test's lifetime by TestResMgrScope.
// The helpers below make small images with known pixels and turn streams
// into byte vectors.
#pragma once

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnDispatch/voDispatch.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voRefMsg.h"
#include "voGImage/voMipmap.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace imgtest {

class TestResMgr : public crResMgr {
public:
    TestResMgr() : fDispatch(new voDispatch, crStealRef) {}

    // A key in the test page; the object (when given) hands its first
    // reference to the key.
    voKey MakeKey(const ST::string& name, crKeyedObject* object = nullptr) {
        voUoid uoid(voLocation(33, 0), object ? object->ClassIndex() : 0, name);
        return NewKey(uoid, object);
    }

    // Puts a freshly made object behind an existing key, as loading it from
    // its page would, and delivers the requests that waited for it.
    void Load(const voKey& key, crKeyedObject* object) {
        object->SetKey(key);
        static_cast<voKeyImp*>(key.GetKeyData())->NotifyCreated();
    }

    void TearDown() {
        for (auto& key : fKeys)
            key->SetObjectPtr(nullptr);
        fDispatch->BeginShutdown();
        fKeys.clear();
    }

    // crResMgr
    bool Load(const voKey&) override { return false; }
    bool Unload(const voKey&) override { return false; }
    voKey CloneKey(const voKey&) override { return voKey(); }
    voKey FindKey(const voUoid& uoid) override {
        for (auto& key : fKeys) {
            if (key->GetUoid() == uoid)
                return voKey(key.get());
        }
        return voKey();
    }
    bool AddViaNotify(const voKey&, voRefMsg* msg, voRefFlags::Type) override {
        msg->UnRef();
        return false;
    }
    bool AddViaNotify(voRefMsg* msg, voRefFlags::Type) override {
        msg->UnRef();
        return false;
    }
    bool SendRef(const voKey&, voRefMsg* msg, voRefFlags::Type) override {
        msg->UnRef();
        return false;
    }
    bool SendRef(crKeyedObject*, voRefMsg* msg, voRefFlags::Type) override {
        msg->UnRef();
        return false;
    }
    voKey ReadKeyNotifyMe(crStream* stream, voRefMsg* msg, voRefFlags::Type flags) override {
        voKey key = ReadKey(stream);
        if (key)
            static_cast<voKeyImp*>(key.GetKeyData())->SetupNotify(msg, flags);
        else
            msg->UnRef();
        return key;
    }
    voKey ReadKey(crStream* stream) override {
        if (!stream->ReadByte())
            return voKey();
        voUoid uoid;
        uoid.Read(stream);
        return FindKey(uoid);
    }
    void WriteKey(crStream* stream, crKeyedObject* obj) override {
        WriteKey(stream, obj ? obj->GetKey() : voKey());
    }
    void WriteKey(crStream* stream, const voKey& key) override {
        stream->WriteByte(key ? 1 : 0);
        if (key)
            key->GetUoid().Write(stream);
    }
    voCreatable* ReadCreatable(crStream* stream) override {
        voCreatable* cre = voFactory::Create(stream->ReadLE16());
        if (cre)
            cre->Read(stream, this);
        return cre;
    }
    void WriteCreatable(crStream* stream, voCreatable* cre) override {
        stream->WriteLE16(cre ? cre->ClassIndex() : 0x8000);
        if (cre)
            cre->Write(stream, this);
    }
    voCreatable* ReadCreatableVersion(crStream* stream) override { return ReadCreatable(stream); }
    void WriteCreatableVersion(crStream* stream, voCreatable* cre) override {
        WriteCreatable(stream, cre);
    }
    voKey NewKey(const ST::string& name, crKeyedObject* object, const voLocation& loc,
                 const voLoadMask& mask) override {
        voUoid uoid(loc, object ? object->ClassIndex() : 0, name, mask);
        return NewKey(uoid, object);
    }
    voKey NewKey(voUoid& uoid, crKeyedObject* object) override {
        fKeys.push_back(std::make_unique<voKeyImp>(uoid));
        voKey key(fKeys.back().get());
        if (object)
            object->SetKey(key);
        return key;
    }
    voDispatchBase* Dispatch() override { return fDispatch.Get(); }
    voKey ReRegister(const ST::string&, const voUoid&) override { return voKey(); }
    bool ReadObject(voKeyImp*) override { return false; }

protected:
    void IKeyReffed(voKeyImp*) override {}
    void IKeyUnreffed(voKeyImp*) override {}
    bool IReset() override { return true; }
    bool IInit() override { return true; }
    void IShutdown() override {}

private:
    crRef<voDispatch> fDispatch;
    std::vector<std::unique_ptr<voKeyImp>> fKeys;
};

class TestResMgrScope {
public:
    TestResMgrScope() : fMgr(new TestResMgr, crStealRef) { crgResMgr::SetTheResMgr(fMgr.Get()); }
    ~TestResMgrScope() {
        fMgr->TearDown();
        crgResMgr::SetTheResMgr(nullptr);
    }
    TestResMgr* operator->() const { return fMgr.Get(); }
    TestResMgr* Get() const { return fMgr.Get(); }

private:
    crRef<TestResMgr> fMgr;
};

// ---- Images ----

using Image = crRef<voMipmap>;

// Adopts the one reference of a new mipmap.
inline Image Adopt(voMipmap* mipmap) {
    return Image(mipmap, crStealRef);
}

inline uint32_t GetPixel(const uint8_t* level, uint32_t rowBytes, uint32_t x, uint32_t y) {
    uint32_t v;
    std::memcpy(&v, level + uint64_t(y) * rowBytes + uint64_t(x) * 4, 4);
    return v;
}

inline void SetPixel(uint8_t* level, uint32_t rowBytes, uint32_t x, uint32_t y, uint32_t v) {
    std::memcpy(level + uint64_t(y) * rowBytes + uint64_t(x) * 4, &v, 4);
}

// Pixel (x, y) of a 32-bit mipmap's level.
inline uint32_t Pixel(voMipmap* image, uint32_t x, uint32_t y, uint8_t level = 0) {
    uint32_t rowBytes;
    const uint8_t* p = image->GetLevelPtr(level, nullptr, nullptr, &rowBytes);
    return GetPixel(p, rowBytes, x, y);
}

// A 32-bit ARGB image whose every level is filled by fill(level, x, y).
inline Image MakeImage(uint32_t width, uint32_t height, uint8_t levels,
                       const std::function<uint32_t(uint8_t, uint32_t, uint32_t)>& fill,
                       unsigned config = voMipmap::kARGB32Config) {
    Image image(new voMipmap(width, height, config, levels), crStealRef);
    for (uint8_t level = 0; level < image->GetNumLevels(); ++level) {
        uint32_t w, h, rowBytes;
        uint8_t* p = image->GetLevelPtr(level, &w, &h, &rowBytes);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                SetPixel(p, rowBytes, x, y, fill(level, x, y));
    }
    return image;
}

inline Image SolidImage(uint32_t width, uint32_t height, uint32_t color, uint8_t levels = 1) {
    return MakeImage(width, height, levels, [color](uint8_t, uint32_t, uint32_t) { return color; });
}

// Everything a RAM stream holds.
inline std::vector<uint8_t> Bytes(crRAMStream& stream) {
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetEOF());
}

inline uint32_t LE32At(const std::vector<uint8_t>& bytes, size_t offset) {
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
           uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
}

} // namespace imgtest
