// voAVIWriter: the movie-capture writer.
//
// This platform captures nothing: an open writer only listens for the render
// message of each frame and drops it. The process has at most one writer,
// made by Instance and registered under the fixed key kAVIWriter_KEY, which
// holds it until Shutdown. voAVIWriterImp is the one implementation.
#pragma once

#include "CoreLib/voFileName.h"
#include "vnKeyedObject/crKeyedObject.h"

class voPipeline;

class voAVIWriter : public crKeyedObject {
    VO_CREATABLE(voAVIWriter, crKeyedObject)

public:
    // True once Instance has made the writer and registered it.
    inline static bool fInitialized = false;

    // The writer, made and registered on first use.
    static voAVIWriter* Instance();

    // Starts and stops listening for the frames' render messages.
    virtual bool Open(const voFileName& fileName, voPipeline* pipeline) = 0;
    virtual void Close() = 0;

    // Closes the writer, gives up its fixed key and detaches it from its key;
    // the key's reference was the writer's last, so it is gone afterwards.
    void Shutdown();

protected:
    voAVIWriter() = default;

private:
    inline static voAVIWriter* fInstance = nullptr; // held by its fixed key
};

class voAVIWriterImp : public voAVIWriter {
public:
    voAVIWriterImp() = default;
    ~voAVIWriterImp() override;

    bool Open(const voFileName& fileName, voPipeline* pipeline) override;
    void Close() override;

    // Only the self-destruct message, which releases the writer.
    bool MsgReceive(voMessage* msg) override;

private:
    bool fOpen = false; // registered for the render message
};
