/*
 * Keeps a moment as whole seconds since 1970 in universal time plus microseconds, and turns it to
 * and from calendar fields through the C library. The stored fMode does not shift the moment; it
 * picks the zone in which GetTm reads out the fields, and the field getters and Format rest on
 * GetTm. The arithmetic counts on fMicros staying below one second, and carries or borrows through
 * fSecs to keep it so.
 */
#include "voUnifiedTime/voUnifiedTime.h"

#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"

#include <cmath>
#include <mutex>

namespace {

constexpr uint32_t kMicrosPerSec = 1000000;

// Calendar fields for mktime; the year and month are as people write them.
tm IMakeTm(int year, int month, int day, int hour, int minute, int second, int dst) {
    tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = dst;
    return t;
}

} // namespace

int32_t voUnifiedTime::fLocalTimeZoneOffset = 0;

int32_t voUnifiedTime::ILocalTimeZoneOffset() {
    static std::once_flag once;
    std::call_once(once, [] {
        time_t now = time(nullptr);
        tm utc;
        if (gmtime_r(&now, &utc)) {
            // mktime reads the universal fields as local time; the difference
            // is the zone's offset.
            time_t asLocal = mktime(&utc);
            // Negative east of Greenwich: one hour ahead, 11:00 universal read as local time is
            // 10:00 universal, which gives -3600.
            if (asLocal != static_cast<time_t>(-1))
                fLocalTimeZoneOffset = static_cast<int32_t>(asLocal - now);
        }
    });
    return fLocalTimeZoneOffset;
}

voUnifiedTime::voUnifiedTime(const timespec& ts)
    : fSecs(ts.tv_sec), fMicros(static_cast<uint32_t>(ts.tv_nsec / 1000)) {}

voUnifiedTime::voUnifiedTime(const tm& t, Mode mode) : fMode(mode) {
    // mktime and timegm normalise the fields they are given, so they work on a copy. Their failure
    // value, -1, becomes second 0.
    tm copy = t;
    time_t secs = mode == kGmt ? timegm(&copy) : mktime(&copy);
    fSecs = secs == static_cast<time_t>(-1) ? 0 : secs;
}

voUnifiedTime::voUnifiedTime(int year, int month, int day, int hour, int minute, int second,
                             uint32_t micros, int dst) {
    SetTime(year, month, day, hour, minute, second, micros, dst);
}

voUnifiedTime voUnifiedTime::GetCurrent(Mode mode) {
    voUnifiedTime t;
    t.ToCurrentTime();
    t.SetMode(mode);
    return t;
}

voUnifiedTime& voUnifiedTime::ToCurrentTime() {
    timespec ts = {};
    timespec_get(&ts, TIME_UTC);
    fSecs = ts.tv_sec;
    fMicros = static_cast<uint32_t>(ts.tv_nsec / 1000);
    return *this;
}

voUnifiedTime& voUnifiedTime::ToEpoch() {
    fSecs = 0;
    fMicros = 0;
    return *this;
}

void voUnifiedTime::SetSecsDouble(double secs) {
    // floor, not truncation, keeps the fraction positive before 1970: -1.25 becomes -2 seconds and
    // 750000 microseconds.
    double whole = std::floor(secs);
    fSecs = static_cast<int64_t>(whole);
    auto micros = static_cast<uint32_t>(std::llround((secs - whole) * kMicrosPerSec));
    // Rounding can reach a whole second.
    if (micros >= kMicrosPerSec) {
        ++fSecs;
        micros -= kMicrosPerSec;
    }
    fMicros = micros;
}

void voUnifiedTime::SetMicros(uint32_t micros) {
    // The old fraction is replaced, but whole seconds are added to fSecs: 2500000 adds 2 and
    // leaves 500000.
    fSecs += micros / kMicrosPerSec;
    fMicros = micros % kMicrosPerSec;
}

bool voUnifiedTime::GetTm(tm* out) const {
    time_t secs = static_cast<time_t>(fSecs);
    tm* result = fMode == kGmt ? gmtime_r(&secs, out) : localtime_r(&secs, out);
    if (!result)
        return false;
    // -1 lets a later mktime on these fields work out daylight saving itself.
    out->tm_isdst = -1;
    return true;
}

voUnifiedTime::operator tm() const {
    tm t = {};
    GetTm(&t);
    return t;
}

int voUnifiedTime::GetYear() const {
    tm t;
    return GetTm(&t) ? t.tm_year + 1900 : 0;
}

int voUnifiedTime::GetMonth() const {
    tm t;
    return GetTm(&t) ? t.tm_mon + 1 : 0;
}

int voUnifiedTime::GetDay() const {
    tm t;
    return GetTm(&t) ? t.tm_mday : 0;
}

int voUnifiedTime::GetHour() const {
    tm t;
    // 0 is midnight's hour as well as the result of a failed conversion.
    return GetTm(&t) ? t.tm_hour : 0;
}

int voUnifiedTime::GetMinute() const {
    tm t;
    return GetTm(&t) ? t.tm_min : 0;
}

int voUnifiedTime::GetSecond() const {
    tm t;
    return GetTm(&t) ? t.tm_sec : 0;
}

int voUnifiedTime::GetDayOfWeek() const {
    tm t;
    return GetTm(&t) ? t.tm_wday : 0;
}

bool voUnifiedTime::SetTime(int year, int month, int day, int hour, int minute, int second,
                            uint32_t micros, int dst) {
    tm t = IMakeTm(year, month, day, hour, minute, second, dst);
    time_t secs = mktime(&t);
    // Nothing has been written yet, so a refused date leaves the object as it was.
    if (secs == static_cast<time_t>(-1))
        return false;
    fSecs = secs;
    fMicros = 0;
    SetMicros(micros);
    fMode = kLocal;
    return true;
}

bool voUnifiedTime::SetGMTime(int year, int month, int day, int hour, int minute, int second,
                              uint32_t micros) {
    (void)micros; // the universal form keeps whole seconds only
    tm t = IMakeTm(year, month, day, hour, minute, second, 0);
    time_t secs = mktime(&t);
    if (secs == static_cast<time_t>(-1))
        return false;
    // mktime read universal fields as local time, so the zone offset is taken off again: one hour
    // ahead, 12:00 came out as 11:00, and subtracting -3600 restores it. Both conversions run with
    // daylight saving at 0, so they agree.
    fSecs = secs - ILocalTimeZoneOffset();
    fMicros = 0;
    fMode = kGmt;
    return true;
}

ST::string voUnifiedTime::Format(const char* fmt) const {
    tm t;
    if (!fmt || !GetTm(&t))
        return {};
    char buffer[128];
    size_t length = strftime(buffer, sizeof(buffer), fmt, &t);
    // strftime gives 0 when the text and its terminator do not fit, so 128 characters or more come
    // back as an empty string.
    if (length == 0)
        return {};
    // Month and day names follow the process locale; show them, never throw.
    return ST::string(buffer, length, ST::substitute_invalid);
}

ST::string voUnifiedTime::PrintWMillis() const {
    return ST::format("{},s:{},ms:{}", Print(), fSecs, GetMillis());
}

voUnifiedTime& voUnifiedTime::operator+=(const voUnifiedTime& other) {
    fSecs += other.fSecs;
    fMicros += other.fMicros;
    // Both fractions are below a million, so one carry is enough.
    if (fMicros >= kMicrosPerSec) {
        ++fSecs;
        fMicros -= kMicrosPerSec;
    }
    return *this;
}

voUnifiedTime& voUnifiedTime::operator-=(const voUnifiedTime& other) {
    fSecs -= other.fSecs;
    // The borrow comes first because fMicros is unsigned and would wrap. 1.0 minus 1.25 gives -1
    // seconds and 750000 microseconds, that is -0.25.
    if (fMicros < other.fMicros) {
        --fSecs;
        fMicros += kMicrosPerSec;
    }
    fMicros -= other.fMicros;
    return *this;
}

double voUnifiedTime::GetTimeDifference(const voUnifiedTime& a, const voUnifiedTime& b) {
    // Seconds are subtracted as integers to keep precision; the microseconds become doubles first,
    // so a negative difference does not wrap.
    return static_cast<double>(a.fSecs - b.fSecs) +
           (static_cast<double>(a.fMicros) - static_cast<double>(b.fMicros)) / kMicrosPerSec;
}

voUnifiedTime::operator timespec() const {
    timespec ts = {};
    ts.tv_sec = static_cast<time_t>(fSecs);
    ts.tv_nsec = static_cast<long>(fMicros) * 1000;
    return ts;
}

void voUnifiedTime::Read(crStream* stream) {
    // Seconds are stored as unsigned 32 bits, so 0 to 4294967295 survive a Write and Read. fMode
    // is not in the record and stays as it is.
    fSecs = stream->ReadLE32();
    // A stored value of a million or more carries into the seconds, so the
    // microseconds stay within one second.
    fMicros = 0;
    SetMicros(stream->ReadLE32());
}

void voUnifiedTime::Write(crStream* stream) const {
    stream->WriteLE32(static_cast<uint32_t>(fSecs));
    stream->WriteLE32(fMicros);
}
