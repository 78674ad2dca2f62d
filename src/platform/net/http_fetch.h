// Fetching one web page over HTTP or HTTPS, with time-outs and a cap on the bytes read.
#pragma once

#include <cstddef>
#include <string>

struct HTTP_FETCH_OPTIONS {
    const char* agent = "";
    long connect_timeout_ms = 10000;
    long total_timeout_ms = 30000;
    size_t max_bytes = 4095;   // reading stops here, without error
    // Told the size of every piece read, in order; may be null.
    void (*on_read)(void* user, size_t bytes) = nullptr;
    void* user = nullptr;
};

enum class HTTP_FETCH_OUTCOME {
    ok,
    no_connection,   // no network reaches the host: none is up, or the host's network is unreachable
    open_failed,     // the request failed before the page's body arrived: the host or its name refused it,
                     // or answered with an HTTP status of 400 or more
    read_failed,     // the transfer broke off while the body was read
    init_failed,     // the transfer could not be set up
};

struct HTTP_FETCH_RESULT {
    HTTP_FETCH_OUTCOME outcome = HTTP_FETCH_OUTCOME::init_failed;
    // The transfer library's error code, or the HTTP status for a status of 400 or more.
    unsigned code = 0;
    std::string body;   // at most max_bytes
};

// Fetches the address (redirects followed, no cached copy accepted, the system's proxy
// settings). Blocks the calling thread for at most the total time-out.
HTTP_FETCH_RESULT http_fetch(const char* url, const HTTP_FETCH_OPTIONS& options);
