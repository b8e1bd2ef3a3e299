// The engine module's functions about the session: the current age, the
// clocks (frame, wall, server and the game culture's time), the local and
// remote players and the non-player characters, keys and notifications, the
// language; and the enum classes of the constants module they use.
//
// Players and members come through the network client application; without
// one every question gets its neutral answer (no player, no members, solo).
#include "vfPython/koMisc.h"

#include "vfPython/pyAgeInfoStruct.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vfPython/pyPlayer.h"
#include "vfPython/pySceneObject.h"
#include "vfPython/voPythonFileMod.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voNetApp.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetLinkingMgr.h"
#include "voNetClient/voNetTransport.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voResMgr/voLocalization.h"
#include "voVault/voVaultLookups.h"

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

// May be null, so the functions below test the result before using it.
voNetClientApp* IApp() {
    return voNetClientApp::GetInstance();
}

// ---- Ages and time ---------------------------------------------------------

PyObject* IGetAgeName(PyObject*, PyObject*) {
    // The name comes from the communication layer's age record, whereas IGetAgeInfo reads the
    // linking manager's link.
    return voPython::ConvertFrom(NetCommGetAge().ageDatasetName);
}

// The linking manager's current and previous links.
PyObject* IGetPrevAgeName(PyObject*, PyObject*) {
    return voPython::ConvertFrom(
        voNetLinkingMgr::GetInstance()->GetPrevAgeLink()->GetAgeInfo()->GetAgeFilename());
}

PyObject* IGetAgeInfo(PyObject*, PyObject*) {
    return pyAgeInfoStruct::New(voNetLinkingMgr::GetInstance()->GetAgeLink()->GetAgeInfo());
}

PyObject* IGetPrevAgeInfo(PyObject*, PyObject*) {
    return pyAgeInfoStruct::New(voNetLinkingMgr::GetInstance()->GetPrevAgeLink()->GetAgeInfo());
}

PyObject* IGetGameTime(PyObject*, PyObject*) {
    return PyFloat_FromDouble(crTimer::GetSysSeconds());
}

PyObject* IGetFrameDeltaTime(PyObject*, PyObject*) {
    return PyFloat_FromDouble(crTimer::GetDelSysSeconds());
}

PyObject* IGetTime(PyObject*, PyObject*) {
    return PyFloat_FromDouble(crTimer::GetSeconds<double>());
}

// Whole seconds of the server's time; 0 without a client manager.
int64_t IServerSeconds() {
    const voNetClientMgr* mgr = voNetClientMgr::GetInstance();
    // The 0 also serves as the mark for "no server time", which IGetTevTime tests for.
    return mgr ? mgr->GetServerTime().GetSecs() : 0;
}

PyObject* IGetServerTime(PyObject*, PyObject*) {
    return PyLong_FromUnsignedLong(static_cast<unsigned long>(IServerSeconds()));
}

PyObject* IGetTevTime(PyObject*, PyObject*) {
    const int64_t secs = IServerSeconds();
    // Without this test a 0 would be converted to -25200, and the unsigned cast would turn that
    // into 18446744073709526416.
    if (secs == 0)
        return PyLong_FromUnsignedLong(0);
    return PyLong_FromUnsignedLongLong(
        static_cast<unsigned long long>(koMisc::ConvertGMTtoTev(secs)));
}

PyObject* IGMTtoTevTime(PyObject*, PyObject* args) {
    long gtime = 0;
    if (!PyArg_ParseTuple(args, "l", &gtime))
        return pyGlue::TypeError("VtGMTtoTevTime expects a long");
    return PyLong_FromUnsignedLongLong(
        static_cast<unsigned long long>(koMisc::ConvertGMTtoTev(gtime)));
}

// ---- Players -----------------------------------------------------------------

PyObject* IGetLocalClientID(PyObject*, PyObject*) {
    const voNetClientApp* app = IApp();
    return PyLong_FromLong(app ? static_cast<long>(app->GetPlayerID()) : 0);
}

PyObject* IGetClientName(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    // The bar makes the key optional: left out, keyObj stays null and skips the type check, while
    // an argument that is passed must be a vtKey.
    if (!PyArg_ParseTuple(args, "|O", &keyObj))
        return pyGlue::TypeError("VtGetClientName expects an optional vtKey");
    if (keyObj && !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtGetClientName expects a vtKey");
    const voNetClientApp* app = IApp();
    if (!app)
        return voPython::ConvertFrom(ST::string());
    // An omitted argument becomes an empty key, which stands for the local avatar.
    const voKey key = keyObj ? pyKey::ConvertFrom(keyObj)->getKey() : voKey();
    return voPython::ConvertFrom(app->GetPlayerName(key));
}

PyObject* IGetLocalPlayer(PyObject*, PyObject*) {
    const voNetClientApp* app = IApp();
    // Scripts get a vtPlayer even without a client application, one with an empty key, an empty
    // name and id 0, so they need not handle None.
    if (!app)
        return pyPlayer::New(voKey(), ST::string(), 0, 0.f);
    return pyPlayer::New(app->GetLocalPlayerKey(), app->GetPlayerName(), app->GetPlayerID(), 0.f);
}

PyObject* IGetLocalAvatar(PyObject*, PyObject*) {
    const voNetClientApp* app = IApp();
    // A missing local player and one that is no scene object both fall through to the NameError.
    // This differs from IGetLocalPlayer, which answers with an empty player.
    if (voSynchedObject* obj = app ? app->GetLocalPlayer(false) : nullptr)
        if (voSceneObject* so = voSceneObject::ConvertNoRef(obj))
            return pySceneObject::New(so->GetKey());
    PyErr_SetString(PyExc_NameError, "Local avatar not found");
    return nullptr;
}

// The members in stored order; with distSorted, by increasing squared
// distance (a member whose record is missing counts as the farthest).
std::vector<voNetClientApp::MemberInfo> IMembers(bool distSorted) {
    // The members are copied out, so callers loop over a snapshot while they create Python
    // objects.
    std::vector<voNetClientApp::MemberInfo> members;
    const voNetClientApp* app = IApp();
    const size_t count = app ? app->GetNumMembers() : 0;
    members.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // A fresh record for each member keeps values from carrying over to the next one when
        // GetMemberInfo fills nothing in.
        voNetClientApp::MemberInfo info;
        app->GetMemberInfo(i, &info);
        members.push_back(std::move(info));
    }
    // Squared distances order the same way as distances. The stable sort keeps stored order among
    // equals: 9, 4, 9 becomes 4, then the first 9, then the second.
    if (distSorted)
        std::stable_sort(members.begin(), members.end(),
                         [](const auto& a, const auto& b) { return a.fDistSq < b.fDistSq; });
    return members;
}

// Both list functions share this. The references own the list and the current player, so an early
// return on failure releases them and leaves the Python error of the failed call set.
PyObject* IPlayerList(bool distSorted) {
    pyObjectRef list(PyList_New(0));
    if (!list)
        return nullptr;
    for (const voNetClientApp::MemberInfo& member : IMembers(distSorted)) {
        // Members without an avatar key and players the user ignores are left out, so the list can
        // be shorter than the member count.
        if (!member.fAvatarKey || VaultAmIgnoringPlayer(member.fPlayerID))
            continue;
        // The distance handed over is the squared one, whether or not the list is sorted.
        pyObjectRef player(
            pyPlayer::New(member.fAvatarKey, member.fPlayerName, member.fPlayerID, member.fDistSq));
        if (!player)
            return nullptr;
        // p is only borrowed from player, and the flags are set through it because New takes no
        // arguments for them.
        pyPlayer* p = pyPlayer::ConvertFrom(player.Get());
        p->SetQSAFlag(member.fQSALevel != 0);
        p->SetServerFlag(member.fIsServer);
        // PyList_Append takes its own reference, so the list keeps the player alive after the
        // local reference ends with this turn of the loop.
        if (PyList_Append(list.Get(), player.Get()) != 0)
            return nullptr;
    }
    // Ownership passes to the caller; without Release the list would be dropped on return.
    return list.Release();
}

PyObject* IGetPlayerList(PyObject*, PyObject*) {
    return IPlayerList(false);
}
PyObject* IGetPlayerListDistanceSorted(PyObject*, PyObject*) {
    return IPlayerList(true);
}

PyObject* IGetAvatarKeyFromClientID(PyObject*, PyObject* args) {
    int clientID = 0;
    if (!PyArg_ParseTuple(args, "i", &clientID))
        return pyGlue::TypeError("VtGetAvatarKeyFromClientID expects an integer");
    const voNetClientApp* app = IApp();
    // The local player is answered from the application itself before the members are searched.
    // Ids are compared as unsigned 32-bit numbers, so a script's -1 stands for 4294967295.
    if (app && static_cast<uint32_t>(clientID) == app->GetPlayerID())
        return pyKey::NewCopy(app->GetLocalPlayerKey());
    // With the nearest first, the closest member wins if an id occurs twice. Members without an
    // avatar key are passed over, but ignored players are found here, unlike in IPlayerList.
    for (const voNetClientApp::MemberInfo& member : IMembers(true))
        if (member.fAvatarKey && member.fPlayerID == static_cast<uint32_t>(clientID))
            return pyKey::NewCopy(member.fAvatarKey);
    Py_RETURN_NONE;
}

PyObject* IGetClientIDFromAvatarKey(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtGetClientIDFromAvatarKey expects a vtKey");
    const voKey& key = pyKey::ConvertFrom(keyObj)->getKey();
    const voNetClientApp* app = IApp();
    if (app && key == app->GetLocalPlayerKey())
        return PyLong_FromLong(static_cast<long>(app->GetPlayerID()));
    // Keys are compared directly, so order plays no part and the unsorted list will do.
    for (const voNetClientApp::MemberInfo& member : IMembers(false))
        if (member.fAvatarKey == key)
            return PyLong_FromLong(static_cast<long>(member.fPlayerID));
    // -1 marks a key that belongs to no known player; without a client application the member list
    // is empty and the search ends here too.
    return PyLong_FromLong(-1);
}

PyObject* IGetNumRemotePlayers(PyObject*, PyObject*) {
    const voNetClientApp* app = IApp();
    return PyLong_FromSize_t(app ? app->GetNumRemotePlayers() : 0);
}

PyObject* IIsSolo(PyObject*, PyObject*) {
    const voNetClientApp* app = IApp();
    // The && binds tighter than the ?:, so a missing application and an empty member list both
    // give True. The test uses the member count, not the remote player count that
    // IGetNumRemotePlayers returns.
    return PyBool_FromLong(app && app->GetNumMembers() > 0 ? 0 : 1);
}

// The voice listen list's limits, as the console last set them.
PyObject* IMaxListenListSize(PyObject*, PyObject*) {
    return PyLong_FromUnsignedLong(static_cast<uint32_t>(voNetListenList::kMaxListenListSize));
}

PyObject* IMaxListenDistSq(PyObject*, PyObject*) {
    return PyFloat_FromDouble(voNetListenList::kMaxListenDistSq);
}

PyObject* IGetNPCCount(PyObject*, PyObject*) {
    const voNetClientApp* app = IApp();
    return PyLong_FromSize_t(app ? app->GetNumNPCs() : 0);
}

PyObject* IGetNPCByID(PyObject*, PyObject* args) {
    int npcID = 0;
    if (!PyArg_ParseTuple(args, "i", &npcID))
        return pyGlue::TypeError("VtGetNPCByID expects an integer");
    const voNetClientApp* app = IApp();
    const size_t index = static_cast<uint32_t>(npcID); // a negative id is out of range
    // The id is a position in the application's list: with three NPCs, 0 to 2 are valid, and -1
    // has become 4294967295 and fails the comparison.
    if (app && index < app->GetNumNPCs()) {
        const voKey key = app->GetNPCKey(index);
        // An empty key, or one that yields no scene object, ends in the same NameError as an id
        // out of range.
        if (voSceneObject* so = key ? voSceneObject::ConvertNoRef(key->ObjectIsLoaded()) : nullptr)
            return pySceneObject::New(so->GetKey());
    }
    PyErr_SetString(PyExc_NameError, "NPC not found");
    return nullptr;
}

// ---- Keys and notifications ----------------------------------------------------

PyObject* IValidateKey(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj))
        return pyGlue::TypeError("VtValidateKey expects an object");
    // A value of another type is answered with False instead of an exception, so scripts can test
    // whatever they hold; only a wrong number of arguments raises.
    if (!pyKey::Check(keyObj))
        Py_RETURN_FALSE;
    const voKey& key = pyKey::ConvertFrom(keyObj)->getKey();
    return PyBool_FromLong(key && key->ObjectIsLoaded() ? 1 : 0);
}

PyObject* IWasLocallyNotified(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtWasLocallyNotified expects a vtKey");
    const voPythonFileMod* mod = pyKey::ConvertFrom(keyObj)->fPyFileMod;
    // A key without a script modifier counts as locally notified, and testing mod first keeps the
    // call off a null pointer.
    return PyBool_FromLong(!mod || mod->IsLocallyNotified() ? 1 : 0);
}

PyObject* IGetLanguage(PyObject*, PyObject*) {
    // The enum's number goes out unchanged, so VtLanguage below has to use the same numbering.
    return PyLong_FromLong(static_cast<long>(voLocalization::GetLanguage()));
}

// Each row's flag must fit its function: METH_NOARGS passes null as the second argument, so a
// function that parses arguments needs METH_VARARGS.
PyMethodDef sNetMethods[] = {
    {"VtGetAgeName", IGetAgeName, METH_NOARGS, "Returns filename of the current Age"},
    {"VtGetPrevAgeName", IGetPrevAgeName, METH_NOARGS, "Returns filename of previous age visited"},
    {"VtGetAgeInfo", IGetAgeInfo, METH_NOARGS, "Returns vtAgeInfoStruct of the current Age"},
    {"VtGetPrevAgeInfo", IGetPrevAgeInfo, METH_NOARGS,
     "Returns vtAgeInfoStruct of previous age visited"},
    {"VtGetGameTime", IGetGameTime, METH_NOARGS,
     "Returns the system game time (frame based) in seconds."},
    {"VtGetFrameDeltaTime", IGetFrameDeltaTime, METH_NOARGS,
     "Returns the amount of time that has elapsed since last frame."},
    {"VtGetTime", IGetTime, METH_NOARGS,
     "Returns the number of seconds since the game was started."},
    {"VtGetServerTime", IGetServerTime, METH_NOARGS,
     "Returns the current time on the server (which is GMT)"},
    {"VtGetTevTime", IGetTevTime, METH_NOARGS, "Returns current T'ev time"},
    {"VtGMTtoTevTime", IGMTtoTevTime, METH_VARARGS,
     "Params: gtime\nConverts GMT time (passed in) to T'ev time"},
    {"VtGetLocalClientID", IGetLocalClientID, METH_NOARGS, "Returns our local client ID number"},
    {"VtMaxListenListSize", IMaxListenListSize, METH_NOARGS,
     "Returns the maximum listen number of players"},
    {"VtMaxListenDistSq", IMaxListenDistSq, METH_NOARGS,
     "Returns the maximum distance (squared) of the listen range"},
    {"VtGetClientName", IGetClientName, METH_VARARGS,
     "Params: avatarKey=None\nThis will return the name of the client that is owned by the "
     "avatar\n- avatarKey is the vtKey of the avatar to get the client name of.\nIf avatarKey is "
     "omitted then the local avatar is used"},
    {"VtGetLocalPlayer", IGetLocalPlayer, METH_NOARGS,
     "Returns a vtPlayer object of the local player"},
    {"VtGetLocalAvatar", IGetLocalAvatar, METH_NOARGS,
     "This will return a vtSceneobject of the local avatar\n- if there is no local avatar a "
     "NameError exception will happen."},
    {"VtGetPlayerList", IGetPlayerList, METH_NOARGS,
     "Returns a list of vtPlayer objects of all the remote players"},
    {"VtGetPlayerListDistanceSorted", IGetPlayerListDistanceSorted, METH_NOARGS,
     "Returns a list of vtPlayers, sorted by distance"},
    {"VtGetAvatarKeyFromClientID", IGetAvatarKeyFromClientID, METH_VARARGS,
     "Params: clientID\nFrom an integer that is the clientID, find the avatar and return its "
     "vtKey"},
    {"VtGetClientIDFromAvatarKey", IGetClientIDFromAvatarKey, METH_VARARGS,
     "Params: avatarKey\nFrom a vtKey that points at an avatar, return the players clientID "
     "(integer)"},
    {"VtGetNumRemotePlayers", IGetNumRemotePlayers, METH_NOARGS,
     "Returns the number of remote players in this Age with you."},
    {"VtIsSolo", IIsSolo, METH_NOARGS,
     "Type: () -> bool\nReturns whether we are the only player in the Age"},
    {"VtGetNPCCount", IGetNPCCount, METH_NOARGS, "Returns the number of NPCs in the current age"},
    {"VtGetNPCByID", IGetNPCByID, METH_VARARGS,
     "Params: npcID\nThis will return the NPC with a specific ID"},
    {"VtValidateKey", IValidateKey, METH_VARARGS,
     "Params: key\nReturns true(1) if 'key' is valid and loaded,\notherwise returns false(0)"},
    {"VtWasLocallyNotified", IWasLocallyNotified, METH_VARARGS,
     "Params: selfKey\nReturns 1 if the last notify was local or 0 if the notify originated on "
     "the network"},
    {"VtGetLanguage", IGetLanguage, METH_NOARGS,
     "Returns the current language as a VtLanguage enum"},
    {nullptr, nullptr, 0, nullptr},
};

// ---- The game culture's time -----------------------------------------------------

// Days since 1970-01-01 of a civil date (proleptic Gregorian, UTC).
int64_t IDaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end. January and February
    // belong to the year before, so 1970-01-01 is worked out with y = 1969.
    y -= m <= 2;
    // An era is 400 years or 146097 days, after which the calendar repeats. Subtracting 399 turns
    // the truncating division into a floor for negative years: -1 gives era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months run from March = 0 to February = 11, and the 153 days of five months spread the 30
    // and 31 day lengths. January 1 gives (153 * 10 + 2) / 5 + 1 - 1 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // For 1969, year 369 of era 4, this is 134685 + 92 - 3 + 306 = 135080.
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 in this count: 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Year and month of a day count since 1970-01-01.
void ICivilFromDays(int64_t z, int64_t* year, unsigned* month) {
    // Undoes IDaysFromCivil step by step, starting with the shift to a count from March 1 of year
    // 0.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days so that dividing by 365 cannot overshoot. On an era's
    // last day, 146096 - 100 + 4 - 1 = 145999 gives year 399; without the final term it would be
    // 400, outside the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula above: day 306 gives (1530 + 2) / 153 = 10, which is January, and
    // January and February then add the year back.
    const unsigned mp = (5 * doy + 2) / 153;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int64_t>(yoe) + era * 400 + (*month <= 2);
}

int64_t IFloorDiv(int64_t a, int64_t b) {
    // C++ division truncates toward zero, so one is subtracted when there is a remainder and the
    // signs differ. -25200 / 86400 gives -1, the day before 1970-01-01, where plain division gives
    // 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The instant of y-m-d at the given seconds of the day, moved forward to the
// next Sunday when that day is not one.
int64_t INextSunday(int64_t y, unsigned m, unsigned d, int64_t secsOfDay) {
    const int64_t days = IDaysFromCivil(y, m, d);
    // 0 is Sunday. Adding 7 before the second remainder keeps it positive for days before 1970.
    // 2024-03-08 is day 19790, and 19790 % 7 = 1 leads to 12 % 7 = 5, a Friday.
    const int64_t weekday = ((days % 7) + 7 + 4) % 7; // 1970-01-01 was a Thursday
    int64_t t = days * 86400 + secsOfDay;
    // Whole days are added, so the time of day stays. The result falls within the seven days from
    // the given date: March 8 leads to the second Sunday of March, November 1 to the first of
    // November.
    if (weekday != 0)
        t += (7 - weekday) * 86400;
    return t;
}

} // namespace

int64_t koMisc::ConvertGMTtoTev(int64_t gtime) {
    // Seven hours behind GMT. The year, the month and both limits below are taken in this shifted
    // time, not in gtime.
    const int64_t d = gtime - 25200;
    int64_t year = 0;
    unsigned month = 0;
    // The floor matters near 1970: a gtime of 0 is -25200 here and belongs to December 1969.
    ICivilFromDays(IFloorDiv(d, 86400), &year, &month);
    // These months lie wholly outside the window below, so this only saves working out the two
    // Sundays.
    if (month == 1 || month == 2 || month == 12)
        return d;
    const int64_t start = INextSunday(year, 3, 8, 2 * 3600);
    // The limit is 1:00 because d stays on the seven-hour offset; on the six-hour offset used
    // until then, the same instant reads 2:00.
    const int64_t end = INextSunday(year, 11, 1, 1 * 3600);
    // Inside the window the offset is six hours. In 2024 it opens at d = 1710036000, where the
    // result jumps from 1:59:59 to 3:00:00. At its end the result falls back from 1:59:59 to
    // 1:00:00, so one hour's values occur twice and later input can give a smaller result.
    if (d >= start && d < end)
        return gtime - 21600;
    return d;
}

const PyMethodDef* koMisc::NetFunctions() {
    return sNetMethods;
}

void koMisc::AddVosmarConstantsClasses(PyObject* module) {
    if (!module)
        return;
    // A class that cannot be made is left out; the others still come.
    auto make = [module](const char* name, std::vector<pyEnum::EnumValue>&& values) {
        // values is a named reference and would be passed as an lvalue without the move. The
        // clearing that follows keeps a failed class from leaving an exception pending for the
        // caller.
        pyEnum::MakeEnum(module, name, std::move(values));
        PyErr_Clear();
    };
    // Several names share a number: OK, Yes and Quit are all 1, Cancel and No are 0. A script
    // tells them apart by the kind of dialog it opened, not by the value.
    make("VtConfirmationResult",
         {{"OK", 1}, {"Cancel", 0}, {"Yes", 1}, {"No", 0}, {"Quit", 1}, {"Logout", 62}});
    make("VtConfirmationType", {{"OK", 0}, {"ConfirmQuit", 1}, {"ForceQuit", 2}, {"YesNo", 3}});
    make("VtQSAPetitionType", {{"kGeneralHelp", 0},
                               {"kBug", 1},
                               {"kFeedback", 2},
                               {"kExploit", 3},
                               {"kHarass", 4},
                               {"kStuck", 5},
                               {"kTechnical", 6}});
    // kNumLanguages is a count, not a language, and has to stay one above the last entry.
    make("VtLanguage", {{"kEnglish", 0},
                        {"kFrench", 1},
                        {"kGerman", 2},
                        {"kSpanish", 3},
                        {"kItalian", 4},
                        {"kJapanese", 5},
                        {"kDutch", 6},
                        {"kRussian", 7},
                        {"kPolish", 8},
                        {"kCzech", 9},
                        {"kNumLanguages", 10}});
    // Scripts pass these numbers as reportType to VtRequestLOSScreen, which casts them straight to
    // voLOSRequestMsg::ReportType, so both must agree.
    make("VtLOSReportType", {{"kReportHit", 0}, {"kReportMiss", 1}, {"kReportHitOrMiss", 2}});
    make("VtLOSObjectType",
         {{"kClickables", 0}, {"kCameraBlockers", 1}, {"kCustom", 2}, {"kShootable", 3}});
}
