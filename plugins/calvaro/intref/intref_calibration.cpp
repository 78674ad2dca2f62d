#include "calvaro/intref/intref_calibration.h"

#include <cmath>
#include <cstdio>

namespace {

std::string format_volts(const char* format, double volts)
{
    char text[64];
    std::snprintf(text, sizeof text, format, volts);
    return text;
}

}  // namespace

INTREF_CALIBRATION::INTREF_CALIBRATION(INTREF_CAL_MODULE& module, bool external_10mhz) : module_(module)
{
    if (external_10mhz) {
        module_.send("CH1:EXT:TIME 10;DAMP 0.7\r");
        module_.send("CH1:RESET\r");
        state_ = EXT_LOCK;
    }
}

bool INTREF_CALIBRATION::progress(int total, const char* message, int next)
{
    message_ = message;
    const double raw = static_cast<double>(ticks_ - state_start_) * 100.0 / total;
    const long rounded = std::lround(raw);
    percent_ = rounded < 0 ? 0 : (rounded > 100 ? 100 : static_cast<int>(rounded));
    if (raw <= 100)
        return false;
    if (next != 0)
        state_ = next;
    return true;
}

void INTREF_CALIBRATION::fail(const char* text)
{
    failure_ = text;
    state_ = FAILED;
}

bool INTREF_CALIBRATION::read_ch1(double& volts, const char* failure)
{
    const std::optional<double> v = module_.ch1_volts();
    if (!v || !std::isfinite(*v)) {
        fail(failure);
        return false;
    }
    volts = *v;
    return true;
}

int INTREF_CALIBRATION::tick()
{
    ++ticks_;
    const bool entered = state_ != last_state_;
    if (entered) {
        last_state_ = state_;
        state_start_ = ticks_;
    }
    switch (state_) {
    case SUCCEEDED:
        return 1;
    case FAILED:
        return 0;
    case STORE:
        module_.store(standard_);
        state_ = SUCCEEDED;
        break;
    case ADJUST:
        progress(10, "Adjusting frequency...", RELOCK);
        break;
    case RELOCK:
        if (entered)
            module_.send("CH1:RESET\r");
        progress(10, "Locking Ch 1 to internal standard...", WAIT_LOCK);
        break;
    case WAIT_LOCK:
        if (module_.ch1_status() == 19)
            state_ = STABILISE;
        else if (progress(lock_wait_, "Waiting for lock...", 0))
            fail("Unable to lock Ch 1 OCXO");
        break;
    case STABILISE:
        progress(stabilise_wait_, "Waiting for stabilization...", next_);
        break;
    case EXT_LOCK:
        state_ = WAIT_LOCK;
        next_ = START;
        lock_wait_ = 300;
        stabilise_wait_ = 30;
        break;
    case START: {
        const std::optional<double> v = module_.ch1_volts(), s = module_.standard_volts();
        if (!v || !s || !std::isfinite(*v) || !std::isfinite(*s)) {
            fail("Unable to read initial DAC voltages");
            break;
        }
        initial_ = *v;
        standard_ = *s;
        step_ = standard_ <= 2.5 ? 0.1 : -0.1;
        module_.send("CH1:STD:TIME 30;DAMP 0.7;:CH1:MODE STD\r");
        state_ = RELOCK;
        next_ = FIRST_READING;
        lock_wait_ = 300;
        stabilise_wait_ = 90;
        break;
    }
    case FIRST_READING:
        if (read_ch1(last_, "Unable to read Ch 1 DAC voltage")) {
            count_ = 1;
            state_ = STEP;
        }
        break;
    case MEASURE: {
        double v = 0;
        if (!read_ch1(v, "Unable to read Ch 1 DAC voltage"))
            break;
        const double frac = (v - initial_) * module_.ch1_sensitivity() * 1e-7;
        if (std::fabs(frac) < 5e-11) {
            state_ = STORE;
            break;
        }
        if (v == last_) {  // the standard's step moved nothing: no slope to follow
            fail("Failed to converge -- retry calibration after additional warmup time");
            break;
        }
        const double k = step_ / (v - last_);
        last_ = v;
        step_ = -(v - initial_) * k;
        ++count_;
        state_ = STEP;
        break;
    }
    case STEP:
        if (count_ > 8 || !std::isfinite(step_)) {
            fail("Failed to converge -- retry calibration after additional warmup time");
        } else if (std::fabs(step_) < 1e-5) {
            state_ = STORE;
        } else {
            standard_ += step_;
            module_.send(format_volts("STD:DAC %.6lf\r", standard_));
            state_ = ADJUST;
            next_ = MEASURE;
            lock_wait_ = 300;
            stabilise_wait_ = 30;
        }
        break;
    default:
        break;
    }
    return -1;
}
