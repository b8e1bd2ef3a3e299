/*
 * Turns the calls a script makes on its movie object into voMovieMsg messages and sends them
 * through the dispatcher. A script method parses its arguments and calls ICommand, which gets a
 * message from ICreateMsg, lets a lambda fill in the fields and passes it to ISend. While the
 * movie name is empty ICreateMsg returns null, and the rest of that path lets the null through, so
 * such a call does nothing and raises nothing. Make and Stop build their messages directly.
 */
#include "vfPython/pyMoviePlayer.h"

#include "vfMessage/vfMovieEventMsg.h"
#include "vfPython/pyColor.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "voMessage/voMovieMsg.h"
#include "vogDispatch.h"

namespace {

using ptMoviePlayer = pyGlue::Wrapper<pyMoviePlayer>;

// The cast checks nothing, so self must already be known to be a vtMoviePlayer; ConvertFrom tests
// the object before it comes here.
pyMoviePlayer* IThis(PyObject* self) {
    return reinterpret_cast<ptMoviePlayer*>(self)->fThis;
}

PyObject* IFail(const char* text) {
    PyErr_SetString(PyExc_TypeError, text);
    return nullptr;
}

// Can run again on a live object, in which case Make stops the earlier movie first. Arguments that
// fail the checks leave that movie and its key as they were. Keyword arguments are ignored.
int IMoviePlayerInit(PyObject* self, PyObject* args, PyObject*) {
    ST::string name;
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O&O", PyUnicode_STStringConverter, &name, &keyObj) ||
        !pyKey::Check(keyObj)) {
        // Replaces the error the parser may have set, so a wrong count, a wrong type and a wrong
        // key class all read the same to the script.
        PyErr_SetString(PyExc_TypeError, "__init__ expects a string and vtKey");
        return -1;
    }
    IThis(self)->Make(name, pyKey::ConvertFrom(keyObj)->getKey());
    return 0;
}

// Sends one message with these commands, after fill sets its fields.
template <class Fill>
PyObject* ICommand(PyObject* self, uint16_t cmds, Fill&& fill) {
    // fill is skipped when there is no message, so the lambdas may take a valid reference for
    // granted. The script gets None either way.
    voMovieMsg* msg = IThis(self)->ICreateMsg(cmds);
    if (msg)
        fill(*msg);
    pyMoviePlayer::ISend(msg);
    Py_RETURN_NONE;
}

PyObject* ICommand(PyObject* self, uint16_t cmds) {
    return ICommand(self, cmds, [](voMovieMsg&) {});
}

PyObject* ISetCenter(PyObject* self, PyObject* args) {
    float x = 0.f, y = 0.f;
    if (!PyArg_ParseTuple(args, "ff", &x, &y))
        return IFail("setCenter expects two floats");
    return ICommand(self, voMovieMsg::kMove, [&](voMovieMsg& msg) { msg.SetCenter(x, y); });
}

PyObject* ISetScale(PyObject* self, PyObject* args) {
    float width = 0.f, height = 0.f;
    if (!PyArg_ParseTuple(args, "ff", &width, &height))
        return IFail("setScale expects two floats");
    return ICommand(self, voMovieMsg::kScale,
                    [&](voMovieMsg& msg) { msg.SetScale(width, height); });
}

PyObject* ISetColor(PyObject* self, PyObject* args) {
    PyObject* colorObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &colorObj) || !pyColor::Check(colorObj))
        return IFail("setColor expects a vtColor");
    // ConvertFrom cannot give null here: Check has passed, and it was reached only after the
    // parser had filled colorObj.
    const crColorRGBA color = pyColor::ConvertFrom(colorObj)->fColor;
    return ICommand(self, voMovieMsg::kColor, [&](voMovieMsg& msg) { msg.SetColor(color); });
}

PyObject* ISetVolume(PyObject* self, PyObject* args) {
    float volume = 0.f;
    if (!PyArg_ParseTuple(args, "f", &volume))
        return IFail("setVolume expects a float");
    return ICommand(self, voMovieMsg::kVolume, [&](voMovieMsg& msg) { msg.SetVolume(volume); });
}

// The opacity travels in the alpha of the message's colour field, marked by kOpacity:
// setOpacity(0.5) sends the colour (1, 1, 1, 0.5).
PyObject* ISetOpacity(PyObject* self, PyObject* args) {
    float opacity = 0.f;
    if (!PyArg_ParseTuple(args, "f", &opacity))
        return IFail("setOpacity expects a float");
    // White with that alpha, whatever colour was set before.
    return ICommand(self, voMovieMsg::kOpacity,
                    [&](voMovieMsg& msg) { msg.SetColor(1.f, 1.f, 1.f, opacity); });
}

PyObject* IPlay(PyObject* self, PyObject*) {
    return ICommand(self, voMovieMsg::kStart);
}

// Both commands go in one message, so no frame can be played between a start and a pause that
// arrive separately.
PyObject* IPlayPaused(PyObject* self, PyObject*) {
    return ICommand(self, voMovieMsg::kStart | voMovieMsg::kPause);
}

PyObject* IPause(PyObject* self, PyObject*) {
    return ICommand(self, voMovieMsg::kPause);
}

PyObject* IResume(PyObject* self, PyObject*) {
    return ICommand(self, voMovieMsg::kResume);
}

// The movie name is kept, so a later play still addresses the same movie, and dropping the object
// sends kStop once more.
PyObject* IStop(PyObject* self, PyObject*) {
    IThis(self)->Stop();
    Py_RETURN_NONE;
}

PyMethodDef sMoviePlayerMethods[] = {
    {"setCenter", ISetCenter, METH_VARARGS, "Params: x,y\nSets the center of the movie"},
    {"setScale", ISetScale, METH_VARARGS,
     "Params: width,height\nSets the width and height scale of the movie"},
    {"setColor", ISetColor, METH_VARARGS, "Params: color\nSets the color of the movie"},
    {"setVolume", ISetVolume, METH_VARARGS, "Params: volume\nSet the volume of the movie"},
    {"setOpacity", ISetOpacity, METH_VARARGS, "Params: opacity\nSets the opacity of the movie"},
    {"play", IPlay, METH_NOARGS, "Plays the movie"},
    {"playPaused", IPlayPaused, METH_NOARGS, "Plays movie, but pauses at first frame"},
    {"pause", IPause, METH_NOARGS, "Pauses the movie"},
    {"resume", IResume, METH_NOARGS, "Resumes movie after pausing"},
    {"stop", IStop, METH_NOARGS, "Stops the movie"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sMoviePlayerType(
    {"Vosmar.vtMoviePlayer", "Params: movieName,selfKey\nAccessor class to play in the MoviePlayer",
     sizeof(ptMoviePlayer), pyGlue::WrapperNew<pyMoviePlayer>, IMoviePlayerInit,
     pyGlue::WrapperDealloc<pyMoviePlayer>, sMoviePlayerMethods});

} // namespace

bool pyMoviePlayer::Check(PyObject* obj) {
    return sMoviePlayerType.Check(obj);
}

pyMoviePlayer* pyMoviePlayer::ConvertFrom(PyObject* obj) {
    return sMoviePlayerType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void pyMoviePlayer::AddVosmarClasses(PyObject* module) {
    sMoviePlayerType.AddTo(module);
}

void pyMoviePlayer::AddConstantsClasses(PyObject* module) {
    pyEnum::MakeEnum(module, "VtMovieEventReason", {{"kMovieDone", vfMovieEventMsg::kMovieDone}});
}

// The caller owns the new message's reference and must give it to ISend, which either hands it to
// the dispatcher or drops it.
voMovieMsg* pyMoviePlayer::ICreateMsg(uint16_t cmds) const {
    if (fMovieName.empty())
        return nullptr;
    auto* msg = new voMovieMsg(fMovieName, cmds);
    msg->SetSender(fSelfKey);
    return msg;
}

// Takes the message over in every case; the caller must not use it afterwards.
void pyMoviePlayer::ISend(voMovieMsg* msg) {
    if (!msg)
        return;
    // A player freed while the interpreter shuts down may outlive the
    // dispatcher; its stop then has nobody to reach.
    if (!vogDispatch::Dispatch()) {
        msg->UnRef();
        return;
    }
    vogDispatch::MsgSend(msg);
}

void pyMoviePlayer::Stop() {
    ISend(ICreateMsg(voMovieMsg::kStop));
}

// Stop has to come before the name changes, because ICreateMsg addresses whatever fMovieName
// holds. Going from "a" to "b" sends kStop for "a" and then kMake for "b"; on a new object the
// name is still empty and the stop sends nothing. An empty new name ends the old movie and asks
// for no other.
void pyMoviePlayer::Make(const ST::string& movieName, const voKey& selfKey) {
    Stop();
    fMovieName = movieName;
    fSelfKey = selfKey;
    voMovieMsg* msg = ICreateMsg(voMovieMsg::kMake | voMovieMsg::kAddCallbacks);
    if (!msg)
        return;
    auto* done = new vfMovieEventMsg(voFileName(fMovieName), vfMovieEventMsg::kMovieDone);
    done->AddReceiver(fSelfKey);
    msg->AddCallback(done); // takes a reference of its own
    // Gives up the reference that came with new; keeping it would leak the event after the message
    // is gone.
    done->UnRef();
    ISend(msg);
}
