// SRC: a named message source with an output threshold and an optional parent. Its output goes
// to the console stream only, never to the log file or the display state. Derived sources (the
// UDP transceiver, the debug console) keep these virtual operations first and in this order.
#pragma once

#include "core/reporting.h"

class SRC {
public:
    static constexpr int TEXT_SIZE = 4096;
    static constexpr int NAME_SIZE = 512;
    static constexpr int LEVEL_DETAIL = 3;
    static constexpr int LEVEL_NOTICE = 5;
    static constexpr int LEVEL_ERROR = 7;   // texts at this level or above are kept in last_message

    SRC() = default;
    virtual ~SRC() = default;
    SRC(const SRC&) = delete;
    SRC& operator=(const SRC&) = delete;

    // Returns the previous threshold.
    virtual int set_threshold(int level);
    // At most 511 characters are kept.
    virtual void set_name(const char* text);
    // With a parent the source takes the parent's threshold and, when rename is set and the
    // parent has a name, is renamed "parent::own". Returns the previous parent.
    virtual SRC* attach_parent(SRC* new_parent, bool rename);
    // Writes the text and a newline when level reaches the threshold.
    virtual bool emit(SRC* origin, int level, const char* text);
    // Formats, cuts trailing white space and hands the text to the parent's emit (or its own).
    virtual bool printf(int level, const char* fmt, ...) VARNEX_PRINTF(3, 4);

    const char* name() const { return source_name; }
    int threshold() const { return output_threshold; }
    SRC* parent() const { return parent_source; }

    char last_message[TEXT_SIZE] = {};

protected:
    // Writes the text and a newline to the stream when level reaches the threshold.
    bool emit_to(FILE* out, int level, const char* text);

private:
    char text[TEXT_SIZE] = {};
    char source_name[NAME_SIZE] = {};
    int output_threshold = LEVEL_NOTICE;
    SRC* parent_source = nullptr;
};
