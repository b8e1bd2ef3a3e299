// voChecksum: a message digest of a chosen kind.
//
// MD5, SHA-1 and SHA-256 come from OpenSSL's digest interface; SHA-0, which
// the auth server's password scheme still needs, is the engine's own. The
// updater compares files with manifests through it (MD5) and scripts read
// MD5 digests from it.
//
// The object owns its algorithm. Use it in order: construct, Start, any
// number of AddTo, Finish, then GetSize and GetValue; Start again begins a new
// digest. Every use out of that order throws voChecksumException before
// anything changes. One thread at a time.
#pragma once

#include "CoreLib/stString.h"
#include "vnEncryption/voSha0.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

class crStream;
class voFileName;
struct evp_md_ctx_st;
struct evp_md_st;

// Thrown for a checksum used out of order.
class voChecksumException : public std::logic_error {
public:
    explicit voChecksumException(const char* what) : std::logic_error(what) {}
};

// One digest algorithm.
class voChecksumImpl {
public:
    virtual ~voChecksumImpl() = default;
    virtual void Start() = 0;
    virtual void AddTo(size_t size, const uint8_t* data) = 0;
    virtual void Finish() = 0;
    virtual size_t GetSize() const = 0;
    // The digest bytes; SetFromHexString writes through this too.
    virtual uint8_t* GetValue() = 0;
};

// A digest that OpenSSL computes (MD5, SHA-1, SHA-256).
class voEVPChecksum : public voChecksumImpl {
public:
    explicit voEVPChecksum(const evp_md_st* md);
    ~voEVPChecksum() override;

    void Start() override;
    void AddTo(size_t size, const uint8_t* data) override;
    void Finish() override;
    size_t GetSize() const override { return fSize; }
    uint8_t* GetValue() override { return fValue.get(); }

private:
    evp_md_ctx_st* fCtx = nullptr; // made on the first Start and kept
    const evp_md_st* fMd;
    size_t fSize;
    std::unique_ptr<uint8_t[]> fValue; // the last digest, zeros before one
};

// SHA-0 through voSha0.
class voSHA0Checksum : public voChecksumImpl {
public:
    voSHA0Checksum();

    void Start() override { fCtx.Start(); }
    void AddTo(size_t size, const uint8_t* data) override { fCtx.AddTo(size, data); }
    void Finish() override { fCtx.Finish(fValue); }
    size_t GetSize() const override { return voSha0::kDigestSize; }
    uint8_t* GetValue() override { return fValue; }

private:
    voSha0 fCtx;
    uint8_t fValue[voSha0::kDigestSize];
};

class voChecksum {
public:
    enum Status { kInvalid = 0, kReady = 1, kStarted = 2, kFinished = 3 };
    enum Type { kMD5 = 0, kSHA0 = 1, kSHA1 = 2, kSHA256 = 3 };

    // Construction; the forms with data compute the digest at once.
    explicit voChecksum(Type type = kMD5);
    voChecksum(Type type, const voFileName& file);
    voChecksum(Type type, crStream* stream);
    voChecksum(Type type, size_t size, const uint8_t* data);
    ~voChecksum();
    voChecksum(const voChecksum&) = delete;
    voChecksum& operator=(const voChecksum&) = delete;

    // Computing.
    void Start();
    void AddTo(size_t size, const uint8_t* data);
    void Finish();
    // Digest of a whole file read in pieces of 1 MiB; a file that cannot be
    // opened leaves the checksum as it was.
    void CalcFromFile(const voFileName& file);
    // Digest of a stream from its current position to its end.
    void CalcFromStream(crStream* stream);

    // The result.
    size_t GetSize() const;
    const uint8_t* GetValue() const;
    ST::string GetAsHexString() const; // lower-case, two digits per byte
    void SetFromHexString(const char* text);

    // State.
    Status GetStatus() const { return fStatus; }
    Type GetType() const { return fType; }

    bool operator==(const voChecksum& other) const;
    bool operator!=(const voChecksum& other) const { return !(*this == other); }

private:
    void ICalcFromReader(crStream* stream);

    Status fStatus;
    Type fType;
    std::unique_ptr<voChecksumImpl> fImpl;
};
