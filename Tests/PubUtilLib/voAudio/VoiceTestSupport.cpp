/*
 * Makes a two-tone test signal purely from a sample's index and the rate, so blocks cut anywhere
 * from it join without a seam. ToneCapture hands out those blocks as captured sound, and Tone
 * makes the same samples again as a reference. BestCorrelation then compares shape regardless of
 * gain, and Rms measures level.
 */
#include "VoiceTestSupport.h"

#include <algorithm>
#include <cmath>

namespace voicetest {

int16_t ToneSample(uint64_t index, uint32_t rate) {
    const double t = double(index) / double(rate);
    const double v =
        7000.0 * std::sin(2.0 * M_PI * 440.0 * t) + 5000.0 * std::sin(2.0 * M_PI * 700.0 * t);
    return int16_t(std::lround(v));
}

std::vector<int16_t> Tone(size_t samples, uint32_t rate, uint64_t first) {
    std::vector<int16_t> out(samples);
    for (size_t i = 0; i < samples; ++i)
        out[i] = ToneSample(first + i, rate);
    return out;
}

double BestCorrelation(const std::vector<int16_t>& ref, const std::vector<int16_t>& got,
                       size_t skip, size_t len, size_t maxLag) {
    double best = -1.0;
    if (got.size() < skip + len)
        return best;
    // Stopping at skip keeps skip - lag from wrapping below zero: skip 100 with maxLag 400 tries
    // lags 0 to 100.
    for (size_t lag = 0; lag <= maxLag && lag <= skip; ++lag) {
        if (skip - lag + len > ref.size())
            continue;
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = 0; i < len; ++i) {
            const double x = ref[skip - lag + i];
            const double y = got[skip + i];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        if (xx > 0 && yy > 0)
            best = std::max(best, xy / std::sqrt(xx * yy));
    }
    return best;
}

double Rms(const std::vector<int16_t>& samples, size_t skip, size_t len) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = skip; i < skip + len && i < samples.size(); ++i, ++n)
        sum += double(samples[i]) * samples[i];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

bool ToneCapture::CaptureSamples(uint32_t count, int16_t* buffer) {
    // A request for more than is waiting takes nothing and leaves the counters and the buffer
    // alone.
    if (count > fWaiting)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        buffer[i] = ToneSample(fTaken + i, fRate);
    fTaken += count;
    fWaiting -= count;
    return true;
}

} // namespace voicetest
