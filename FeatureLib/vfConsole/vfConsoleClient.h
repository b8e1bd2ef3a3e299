// vfConsoleClient: what console commands reach of the client object.
//
// The engine's feature libraries do not link the client program, so the
// client implements this view and installs itself with SetInstance while it
// lives (clearing it when it goes). A command run while no client is
// installed (a "general.ini" or "server.ini" run before the client is made)
// finds no instance and changes nothing of the client. Main thread and the
// loader thread while the main thread waits for it: the client's settings
// are plain fields, as the console files that set them run before the frame
// loop starts.
#pragma once

#include <cstdint>

#include "CoreLib/crColor.h"
#include "vnKeyedObject/voKey.h"

class voPipeline;

class vfConsoleClient {
public:
    virtual ~vfConsoleClient() = default;

    virtual crColorRGBA GetClearColor() const = 0;
    virtual void SetClearColor(const crColorRGBA& color) = 0;
    virtual int32_t GetQuality() const = 0;
    virtual void SetQuality(int32_t quality) = 0;
    virtual int32_t GetClampCap() const = 0;
    virtual void SetClampCap(int32_t cap) = 0;
    // The client's own key (the receiver of room loads and quit requests);
    // null before the client is registered.
    virtual voKey GetClientKey() const = 0;
    // The client's pipeline, or null before it is made and after shutdown.
    virtual voPipeline* GetPipeline() const = 0;

    static vfConsoleClient* Instance() { return fInstance; }
    static void SetInstance(vfConsoleClient* client) { fInstance = client; }

private:
    inline static vfConsoleClient* fInstance = nullptr; // borrowed
};
