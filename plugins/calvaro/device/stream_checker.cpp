#include "calvaro/device/stream_checker.h"

#include <cstdarg>
#include <cstdio>

int cv_sample_count(const uint8_t* packet, int index, int per_transfer, char* text, size_t size)
{
    const int samples = cv_u16(packet + 8);
    if (samples <= CV_SAMPLES_PER_PACKET)
        return samples;
    std::snprintf(text, size, "Bad sample count %d in packet %d/%d", samples, index, per_transfer);
    return -1;
}

void CV_STREAM_CHECKER::restart()
{
    phase = PHASE::first;
    count = 0;
    broken = false;
    text[0] = '\0';
}

CV_STREAM_CHECKER::VERDICT CV_STREAM_CHECKER::fail(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return VERDICT::failed;
}

CV_STREAM_CHECKER::VERDICT CV_STREAM_CHECKER::check(const uint8_t* packet, int index, int per_transfer)
{
    const uint8_t type = packet[0];
    const uint8_t status = packet[5];
    const uint16_t sync = cv_u16(packet + 6);
    count = 0;
    broken = false;

    if (phase == PHASE::first) {
        if (data_first && type == CVTYPE_STATUS)
            return VERDICT::skip;
        session_token = static_cast<uint8_t>(packet[4] + 1);
        phase = PHASE::awaiting_token;
        return VERDICT::send_token;
    }
    if (phase == PHASE::awaiting_token) {
        if (packet[4] != session_token)
            return VERDICT::skip;
        phase = PHASE::streaming;
        expected_sync = sync;
    }
    if (type == CVTYPE_STATUS) {
        expected_sync = 0;
        return VERDICT::status;
    }
    if (sync != expected_sync)
        return fail("Expected sync word 0x%.04X, received 0x%.04X in packet %d/%d of type 0x%.02X\n", expected_sync,
                    sync, index, per_transfer, type);
    ++expected_sync;
    if (status & 0x1)
        return fail("Acquisition error: status 0x%.02X in packet %d/%d of type 0x%.02X\n%s", status, index,
                    per_transfer, type, CV_OVERFLOW_MEANING);
    if (type != CVTYPE_NARROWBAND && type != CVTYPE_WIDEBAND) {
        std::snprintf(text, sizeof text, "Unrecognized packet type 0x%.02X, index %d/%d, serial 0x%.04X\n", type, index,
                      per_transfer, sync);
        return VERDICT::unknown;
    }
    const int samples = cv_sample_count(packet, index, per_transfer, text, sizeof text);
    if (samples < 0)
        return VERDICT::failed;
    count = samples;
    if (type == CVTYPE_NARROWBAND)
        return VERDICT::narrowband;
    broken = samples != CV_SAMPLES_PER_PACKET;
    return VERDICT::wideband;
}
