/*
 * Exercises a time kept as whole seconds and microseconds, with a mode that selects GMT or local
 * calendar fields. The tests cover its eight-byte stream record, the calendar fields and text made
 * from it, and its arithmetic and conversions. Microseconds stay below one second throughout, with
 * carries and borrows going into the seconds. Most tests stay in GMT within the test process,
 * while the zone test starts a new process for each zone.
 */
#include "voUnifiedTime/voUnifiedTime.h"

#include "CoreLib/crStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr int64_t kY2K = 946684800; // 2000-01-01 00:00:00 UTC

TEST(voUnifiedTimeTest, StreamRecordKeepsSecondsAndMicros) {
    // Above 2147483647, the largest signed 32-bit value, so reading the seconds as signed would
    // turn them negative.
    voUnifiedTime written(static_cast<time_t>(4000000000));
    written.SetMicros(123456);
    written.SetMode(voUnifiedTime::kLocal);
    crRAMStream stream;
    written.Write(&stream);
    ASSERT_EQ(stream.GetEOF(), 8u);
    // Both numbers are little-endian: 4000000000 is 0xEE6B2800 and 123456 is 0x0001E240. The
    // explicit length of 8 is needed because the bytes include zeros.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetData()), 8),
              std::string("\x00\x28\x6B\xEE\x40\xE2\x01\x00", 8));

    stream.Rewind();
    voUnifiedTime read;
    read.Read(&stream);
    EXPECT_EQ(read.GetSecs(), 4000000000); // unsigned, not negative
    EXPECT_EQ(read.GetMicros(), 123456u);
    EXPECT_EQ(read.GetMode(), voUnifiedTime::kGmt); // the reader's own mode
    // Equality covers seconds and microseconds but not the mode, which differs between these two.
    EXPECT_EQ(read, written);

    // Stored microseconds of a second or more carry into the seconds.
    crRAMStream odd;
    odd.WriteLE32(10);
    // Two whole seconds and 500000 microseconds: the seconds become 10 + 2 = 12.
    odd.WriteLE32(2500000);
    odd.Rewind();
    read.Read(&odd);
    EXPECT_EQ(read.GetSecs(), 12);
    EXPECT_EQ(read.GetMicros(), 500000u);
}

TEST(voUnifiedTimeTest, CalendarFieldsOfTheEpoch) {
    voUnifiedTime epoch;
    EXPECT_TRUE(epoch.AtEpoch());
    EXPECT_EQ(epoch.GetMode(), voUnifiedTime::kGmt);
    EXPECT_EQ(epoch.GetYear(), 1970);
    // Months count from 1 here, unlike tm_mon, which counts from 0.
    EXPECT_EQ(epoch.GetMonth(), 1);
    EXPECT_EQ(epoch.GetDay(), 1);
    EXPECT_EQ(epoch.GetHour(), 0);
    EXPECT_EQ(epoch.GetDayOfWeek(), 4); // a Thursday
    tm t = epoch;
    // A value of -1 leaves it to mktime to decide whether daylight time applies.
    EXPECT_EQ(t.tm_isdst, -1);
    EXPECT_EQ(epoch.Format("%Y-%m-%d %H:%M:%S"), "1970-01-01 00:00:00");
    EXPECT_EQ(epoch.PrintWMillis(), "Thu Jan  1 00:00:00 1970,s:0,ms:0");

    voUnifiedTime y2k(static_cast<time_t>(kY2K) + 3 * 3600 + 4 * 60 + 5);
    EXPECT_EQ(y2k.GetYear(), 2000);
    EXPECT_EQ(y2k.GetHour(), 3);
    EXPECT_EQ(y2k.GetMinute(), 4);
    EXPECT_EQ(y2k.GetSecond(), 5);
}

// The text and its terminator must fit in 128 characters, so 127 is the longest result and
// anything longer gives an empty string. In the third case the format itself would fit, but each
// %Y grows from two characters to four, and the expanded text is what counts.
TEST(voUnifiedTimeTest, FormatNeedsRoomForItsText) {
    voUnifiedTime t;
    EXPECT_EQ(t.Format(std::string(127, 'x').c_str()), ST::string(std::string(127, 'x')));
    EXPECT_EQ(t.Format(std::string(128, 'x').c_str()), "");
    EXPECT_EQ(t.Format(std::string(60, 'x').append("%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y").c_str()),
              "");
    EXPECT_EQ(t.Format(""), "");
}

TEST(voUnifiedTimeTest, ArithmeticOnSecondsAndMicros) {
    // The fractions used here are exact in binary, so the microseconds can be compared without a
    // tolerance.
    voUnifiedTime a(1.75);
    EXPECT_EQ(a.GetSecs(), 1);
    EXPECT_EQ(a.GetMicros(), 750000u);
    voUnifiedTime b(2.5);
    EXPECT_EQ((a + b).GetSecs(), 4);
    // 750000 + 500000 is 1250000, so one second is carried over. The subtraction below borrows one
    // instead: 2.5 - 1.75 leaves 0 seconds and 750000 microseconds.
    EXPECT_EQ((a + b).GetMicros(), 250000u);
    EXPECT_EQ((b - a).GetSecs(), 0);
    EXPECT_EQ((b - a).GetMicros(), 750000u);
    EXPECT_DOUBLE_EQ(voUnifiedTime::GetTimeDifference(a, b), -0.75);
    EXPECT_DOUBLE_EQ((a + b).GetSecsDouble(), 4.25);

    voUnifiedTime negative(-1.25);
    // Seconds round down so that the microseconds stay positive: -2 + 0.75 = -1.25.
    EXPECT_EQ(negative.GetSecs(), -2);
    EXPECT_EQ(negative.GetMicros(), 750000u);

    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a <= a);
    EXPECT_FALSE(a != a);
    voUnifiedTime sameSecond(1.5);
    // With equal seconds the microseconds decide: 500000 is less than 750000.
    EXPECT_TRUE(sameSecond < a);

    timespec ts = static_cast<timespec>(a);
    EXPECT_EQ(ts.tv_sec, 1);
    EXPECT_EQ(ts.tv_nsec, 750000000);
    EXPECT_EQ(voUnifiedTime(ts), a);
    EXPECT_EQ(static_cast<time_t>(b), 2);

    voUnifiedTime now = voUnifiedTime::GetCurrent(voUnifiedTime::kGmt);
    // Allows for the clock moving on between the two readings.
    EXPECT_LE(std::llabs(now.GetSecs() - static_cast<int64_t>(time(nullptr))), 2);
    EXPECT_FALSE(now.ToEpoch().GetSecs());
}

// The time zone is read once per process (and SetGMTime keeps its offset),
// so each zone is tried in a fresh process.
TEST(voUnifiedTimeTest, CalendarFieldsInAnyZone) {
    // This style runs the test program again for each child instead of only forking, so the child
    // does not inherit a time zone that has already been read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* zone;
        // Local midnight in seconds since the epoch. West of Greenwich it comes later than in UTC,
        // so EST5 adds five hours, and east of it earlier, so JST-9 takes nine off.
        int64_t localY2K; // 2000-01-01 00:00:00 local time
    } zones[] = {
        {"UTC0", kY2K},
        {"EST5", kY2K + 5 * 3600},
        {"JST-9", kY2K - 9 * 3600},
        {"CET-1CEST,M3.5.0,M10.5.0/3", kY2K - 3600},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", kY2K - 13 * 3600}, // daylight time in January
    };
    for (const auto& z : zones) {
        // A failed expectation inside the child would not reach the parent, so the checks are
        // gathered in ok and reported through the exit code.
        EXPECT_EXIT(
            {
                setenv("TZ", z.zone, 1);
                tzset();
                voUnifiedTime gmt;
                bool ok = gmt.SetGMTime(2000, 1, 1, 0, 0, 0, 0) && gmt.GetSecs() == kY2K &&
                          gmt.GetMode() == voUnifiedTime::kGmt && gmt.GetMonth() == 1;
                voUnifiedTime local;
                ok = ok && local.SetTime(2000, 1, 1, 0, 0, 0, 250000) &&
                     local.GetSecs() == z.localY2K && local.GetMicros() == 250000 &&
                     local.GetMode() == voUnifiedTime::kLocal && local.GetHour() == 0 &&
                     local.GetYear() == 2000;
                voUnifiedTime fields(2000, 1, 1, 0, 0, 0);
                ok = ok && fields.GetSecs() == z.localY2K;
                exit(ok ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << z.zone;
    }
}

} // namespace
