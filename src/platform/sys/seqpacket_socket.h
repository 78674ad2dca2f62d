// Request and reply over local sequenced-packet sockets: the program's way of talking to the
// helper programs that run beside it. Each exchange is one connection, one request message and
// one reply message.
#pragma once

#include <cstddef>
#include <string>

// Connects to the socket at path, sends the request as one message and waits up to timeout_ms
// for one reply message, of which at most reply_room bytes are kept. Returns 0 with the kept
// byte count in received, or an errno value: ENOENT or ECONNREFUSED when no server listens,
// ETIMEDOUT when no reply came in time, ENAMETOOLONG for a path too long for a socket address.
int seqpacket_call(const std::string& path, const void* request, size_t request_size, char* reply,
                   size_t reply_room, int timeout_ms, size_t* received);
