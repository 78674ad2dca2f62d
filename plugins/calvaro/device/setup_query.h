// The answers of the setup phase's query by name: the reference module's texts, the unit's
// uptime, the oven, and the hardware monitor words of a fresh status packet.
#pragma once

#include <cstddef>
#include <cstdint>

class QRUSB2_IO_CONTEXT;

// What the run knows of the reference module when the query comes.
struct SETUP_QUERY_TEXTS {
    const char* reference_id = "";
    const char* reference_options = "";
    const char* reference_firmware = "";
};

// Writes the answer for the first known parameter the name contains into reply (at most size - 1
// characters). False when the reading behind it failed; reply is then left as it was.
bool answer_setup_query(const char* name, char* reply, size_t size, QRUSB2_IO_CONTEXT& io,
                        const SETUP_QUERY_TEXTS& texts);
