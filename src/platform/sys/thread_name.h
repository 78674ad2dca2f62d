// Names the calling thread for debuggers and process listings (at most 15 characters are kept).
#pragma once

void set_thread_name(const char* name);
