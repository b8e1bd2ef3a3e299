// voNetSharedState: a named set of generic variables that logic objects
// share through the game server (carried by the shared-state message).
//
// The state owns its variables and destroys them when it is reset or
// destroyed; callers hand new variables over with AddVar. The name is a
// plain byte string. Used on the main thread only.
#pragma once

#include "vnMessage/voGenericVar.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class crStream;

class voNetSharedState {
public:
    voNetSharedState() = default;
    explicit voNetSharedState(const std::string& name) : fName(name) {}
    voNetSharedState(const voNetSharedState&) = delete;
    voNetSharedState& operator=(const voNetSharedState&) = delete;
    virtual ~voNetSharedState() { Reset(); }

    // Becomes a deep copy of other: name, flag and a new copy of every
    // variable.
    virtual void Copy(const voNetSharedState* other);

    // Record: the name (u16 length, the bytes), u32 variable count, u8
    // server-may-delete, then each variable's record. Read starts from an
    // empty state; a record that cannot hold its variables, or a variable
    // that fails to read, is refused (false, logged) and leaves the state
    // empty.
    virtual bool Read(crStream* stream);
    virtual void Write(crStream* stream) const;

    // Destroys every variable.
    void Reset() { fVars.clear(); }

    // Variables, in order.
    size_t GetNumVars() const { return fVars.size(); }
    voGenericVar* GetVar(size_t index) const {
        return index < fVars.size() ? fVars[index].get() : nullptr;
    }
    void AddVar(std::unique_ptr<voGenericVar> var) {
        if (var)
            fVars.push_back(std::move(var));
    }
    void RemoveVar(size_t index) {
        if (index < fVars.size())
            fVars.erase(fVars.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // Name and flag.
    const std::string& GetName() const { return fName; }
    void SetName(const std::string& name) { fName = name; }
    bool GetServerMayDelete() const { return fServerMayDelete; }
    void SetServerMayDelete(bool mayDelete) { fServerMayDelete = mayDelete; }

private:
    std::string fName;                                // bytes, not text
    std::vector<std::unique_ptr<voGenericVar>> fVars; // owned
    bool fServerMayDelete = false;
};
