// voStreamSource: the process-wide table of data files held in memory.
//
// The updater fills it with the game code it downloads (script packs, state
// descriptions), deciphered with the server's key; the script engine and the
// state-description loader take their files from it by name, never from
// disk. Names are normalised to forward slashes and compared without regard
// to ASCII case. An entry is never replaced: the first stream stored under a
// name stays until Cleanup or process exit.
//
// The table owns the streams. One mutex guards every table operation; the
// streams handed out by GetFile are not guarded, so each file is read by one
// thread at a time (readers rewind it first).
#pragma once

#include "CoreLib/crStream.h"
#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class voStreamSource {
public:
    struct fileData {
        voFileName fFilename; // the normalised name
        voFileName fDir;      // its directory part
        ST::string fExt;      // its extension, without the dot
        std::unique_ptr<crStream> fStream;
    };

    // The one table, made on first use and destroyed at process exit.
    static voStreamSource* GetInstance();

    ~voStreamSource();
    voStreamSource(const voStreamSource&) = delete;
    voStreamSource& operator=(const voStreamSource&) = delete;

    // The table.
    // Takes the stream when the name is new; false and the stream stays with
    // the caller when the name (in any case) is already there.
    bool InsertFile(const voFileName& name, std::unique_ptr<crStream>&& stream);
    // The stream stored under the name, or null; the table keeps it.
    crStream* GetFile(const voFileName& name);
    // The names stored in dir with extension ext (both without regard to
    // case), in the table's order.
    std::vector<voFileName> GetListOfNames(const voFileName& dir, const ST::string& ext);
    void Cleanup();

    // The secure-file key from the auth server: four words, zero until
    // log-in; read and filled through the pointer.
    uint32_t* GetEncryptionKey() { return fServerKey; }

private:
    voStreamSource() = default;

    std::map<voFileName, fileData, voFileName::less_i> fFileData;
    std::mutex fMutex; // guards fFileData
    uint32_t fServerKey[4] = {0, 0, 0, 0};
};
