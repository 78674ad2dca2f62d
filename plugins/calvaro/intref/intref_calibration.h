// The automatic user calibration of the internal atomic standard against an external reference:
// INT REF 1 locks to the external reference, then to the standard, and the standard's tuning
// voltage is stepped until INT REF 1's tuning voltage returns to where the external reference put
// it. Driven by one tick a second; the module is reached through CAL_MODULE.
#pragma once

#include <optional>
#include <string>

class INTREF_CAL_MODULE {
public:
    virtual ~INTREF_CAL_MODULE() = default;
    virtual void send(const std::string& command) = 0;
    // INT REF 1's status (INFO field 3) and its reference (field 1); empty when unknown.
    virtual std::optional<int> ch1_status() = 0;
    // INT REF 1's tuning voltage (field 22) and the standard's (field 23); empty when unreadable.
    virtual std::optional<double> ch1_volts() = 0;
    virtual std::optional<double> standard_volts() = 0;
    // INT REF 1's tuning sensitivity from the current calibration report (times 10 gives Hz/V).
    virtual double ch1_sensitivity() = 0;
    // Stores the result: date, voltage, selection (and the completion and report commands).
    virtual void store(double standard_volts) = 0;
};

class INTREF_CALIBRATION {
public:
    enum STATE { SUCCEEDED = 1, FAILED = 2, STORE = 3, ADJUST = 4, RELOCK = 5, WAIT_LOCK = 6, STABILISE = 7,
                 EXT_LOCK = 8, START = 9, FIRST_READING = 10, MEASURE = 11, STEP = 12 };

    // external_10mhz: the external reference is 10 MHz (the loop is set up and relocked first).
    INTREF_CALIBRATION(INTREF_CAL_MODULE& module, bool external_10mhz);

    // One second. Returns 1 when the calibration succeeded, 0 when it failed, -1 while it runs.
    int tick();
    const std::string& failure() const { return failure_; }
    const std::string& message() const { return message_; }
    int percent() const { return percent_; }
    double standard_volts() const { return standard_; }
    int iterations() const { return count_; }

private:
    bool progress(int total, const char* message, int next);
    void fail(const char* text);
    bool read_ch1(double& volts, const char* failure);

    INTREF_CAL_MODULE& module_;
    int state_ = START, last_state_ = 0, next_ = 0;
    int lock_wait_ = 0, stabilise_wait_ = 0;
    long ticks_ = 0, state_start_ = 0;
    std::string failure_, message_;
    int percent_ = 0;
    double standard_ = 0, step_ = 0, initial_ = 0, last_ = 0;
    int count_ = 0;
};
