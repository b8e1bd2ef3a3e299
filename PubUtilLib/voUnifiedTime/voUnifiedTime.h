// voUnifiedTime: the engine's wall-clock time value.
//
// Seconds since 1970-01-01 00:00:00 UTC plus microseconds within the second
// (always 0 to 999999 after any operation here), and a mode that only decides
// whether the calendar fields are read in universal or local time; the
// instant itself never depends on the mode. Net messages and state records
// stream it (32-bit seconds, 32-bit microseconds, no mode), the status logs
// stamp their lines with it, and the script layer builds it from calendar
// fields. A value type; no locks, the C library's reentrant calls only.
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>
#include <ctime>

class crStream;

class voUnifiedTime {
public:
    enum Mode { kGmt = 0, kLocal = 1 };

    // Construction. Calendar fields are local time (see SetTime).
    voUnifiedTime() = default; // the epoch
    explicit voUnifiedTime(time_t secs) : fSecs(secs) {}
    explicit voUnifiedTime(int secs) : fSecs(secs) {}
    explicit voUnifiedTime(const timespec& ts);
    explicit voUnifiedTime(double secs) { SetSecsDouble(secs); }
    voUnifiedTime(const tm& t, Mode mode);
    voUnifiedTime(int year, int month, int day, int hour, int minute, int second,
                  uint32_t micros = 0, int dst = -1);

    // The current time (the C library's universal clock) in the given mode.
    static voUnifiedTime GetCurrent(Mode mode = kLocal);
    voUnifiedTime& ToCurrentTime();
    voUnifiedTime& ToEpoch();
    bool AtEpoch() const { return fSecs == 0 && fMicros == 0; }

    // Fields.
    int64_t GetSecs() const { return fSecs; }
    uint32_t GetMicros() const { return fMicros; }
    double GetSecsDouble() const { return static_cast<double>(fSecs) + fMicros / 1000000.0; }
    uint32_t GetMillis() const { return fMicros / 1000; }
    Mode GetMode() const { return fMode; }
    void SetSecs(int64_t secs) { fSecs = secs; }
    void SetSecsDouble(double secs);
    void SetMicros(uint32_t micros);
    void SetMode(Mode mode) { fMode = mode; }

    // Calendar fields of fSecs, universal time for kGmt and local time for
    // kLocal; 0 when the conversion fails. Month 1 to 12, year as written.
    bool GetTm(tm* out) const; // the daylight flag is left "unknown" (-1)
    operator tm() const;
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;

    // From calendar fields: SetTime reads them as local time (dst as for
    // mktime: 1, 0 or -1 for unknown), SetGMTime as universal time. False
    // when the C library cannot convert them.
    bool SetTime(int year, int month, int day, int hour, int minute, int second,
                 uint32_t micros = 0, int dst = -1);
    bool SetGMTime(int year, int month, int day, int hour, int minute, int second,
                   uint32_t micros = 0);

    // Text. Format is strftime into at most 128 bytes: an empty string when
    // the conversion fails or the text does not fit.
    ST::string Format(const char* fmt) const;
    ST::string Print() const { return Format("%c"); }
    ST::string PrintWMillis() const;

    // Arithmetic and comparison on the pair of seconds and microseconds.
    voUnifiedTime& operator+=(const voUnifiedTime& other);
    voUnifiedTime& operator-=(const voUnifiedTime& other);
    friend voUnifiedTime operator+(voUnifiedTime a, const voUnifiedTime& b) { return a += b; }
    friend voUnifiedTime operator-(voUnifiedTime a, const voUnifiedTime& b) { return a -= b; }
    static double GetTimeDifference(const voUnifiedTime& a, const voUnifiedTime& b); // a - b
    bool operator==(const voUnifiedTime& other) const {
        return fSecs == other.fSecs && fMicros == other.fMicros;
    }
    bool operator!=(const voUnifiedTime& other) const { return !(*this == other); }
    bool operator<(const voUnifiedTime& other) const {
        return fSecs < other.fSecs || (fSecs == other.fSecs && fMicros < other.fMicros);
    }
    bool operator>(const voUnifiedTime& other) const { return other < *this; }
    bool operator<=(const voUnifiedTime& other) const { return !(other < *this); }
    bool operator>=(const voUnifiedTime& other) const { return !(*this < other); }
    explicit operator time_t() const { return static_cast<time_t>(fSecs); }
    explicit operator timespec() const;

    // Stream form: seconds truncated to 32 bits (read back unsigned), then the
    // microseconds. The mode stays that of the reading object.
    void Read(crStream* stream);
    void Write(crStream* stream) const;

private:
    // Local standard time minus universal time, in seconds; worked out on the
    // first SetGMTime of the process and kept, so a later change between
    // standard and daylight time is not followed.
    static int32_t ILocalTimeZoneOffset();
    static int32_t fLocalTimeZoneOffset;

    int64_t fSecs = 0;
    uint32_t fMicros = 0;
    Mode fMode = kGmt;
};
