// Questions for the user.
//
// voConfirmationMsg asks a question in a dialog (OK, quit confirmation,
// forced quit, yes or no) and says where the answer goes: nowhere, to a
// callable, or to a key as a message. voLocalizedConfirmationMsg does the
// same with the path of a localized text and the arguments to put into it.
// The sender adds kBCastByType so the confirmation manager, registered for
// the class, gets it. Neither ever leaves the process: the records are empty
// and the factory makes neither by class index.
#pragma once

#include "CoreLib/stString.h"
#include "vnMessage/voMessage.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <variant>
#include <vector>

class voConfirmationMsg : public voMessage {
    VO_CREATABLE(voConfirmationMsg, voMessage)
public:
    enum class Type : uint8_t { OK = 0, ConfirmQuit = 1, ForceQuit = 2, YesNo = 3 };
    enum class Result : uint8_t { OK = 1, Cancel = 0, Yes = 1, No = 0, Quit = 1, Logout = 62 };

    // Where the answer goes: nothing, a callable, or the key that receives it.
    using Callback = std::variant<std::monostate, std::function<void(Result)>, voKey>;

    voConfirmationMsg() = default;
    voConfirmationMsg(ST::string text, Type type, Callback callback = {})
        : fMessage(std::move(text)), fDialogType(type), fCallback(std::move(callback)) {}

    const ST::string& GetText() const { return fMessage; }
    void SetText(const ST::string& text) { fMessage = text; }
    Type GetType() const { return fDialogType; }
    void SetType(Type type) { fDialogType = type; }
    const Callback& GetCallback() const { return fCallback; }
    void SetCallback(Callback callback) { fCallback = std::move(callback); }

    // Never streamed.
    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }

protected:
    ST::string fMessage; // the question, or the localized text's path
    Type fDialogType = Type::OK;
    Callback fCallback; // a held key is released with the message
};

class voLocalizedConfirmationMsg : public voConfirmationMsg {
    VO_CREATABLE(voLocalizedConfirmationMsg, voConfirmationMsg)
public:
    voLocalizedConfirmationMsg() = default;
    voLocalizedConfirmationMsg(ST::string path, std::vector<ST::string> args, Type type,
                               Callback callback = {})
        : voConfirmationMsg(std::move(path), type, std::move(callback)), fArgs(std::move(args)) {}

    const std::vector<ST::string>& GetArgs() const { return fArgs; }
    std::vector<ST::string>& GetArgs() { return fArgs; }
    void SetArgs(std::vector<ST::string> args) { fArgs = std::move(args); }

private:
    std::vector<ST::string> fArgs; // put into the localized text
};
