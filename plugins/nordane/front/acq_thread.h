// The body of a Nordane run's thread: opens the instrument, builds the engine, prepares the
// instrument, streams blocks of 1024 sample packets, checks each packet's status, session token
// and sequence number before the engine sees it, and ends the run with a finish code.
#pragma once

// The thread procedure the host runs for a request; the context is the request's ACQ_CONTEXT.
// Always 1.
unsigned acquisition_thread_proc(void* context);
