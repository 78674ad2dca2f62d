#include "platform/net/http_fetch.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cerrno>

#include <algorithm>
#include <memory>

namespace {

// The transfer library is loaded on the first fetch, not with the program: it and the
// libraries it needs cost every start-up time to map and relocate, and most runs fetch nothing.
struct CURL_API {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL* handle);
    CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL* handle);
    CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
    curl_slist* (*slist_append)(curl_slist* list, const char* text);
    void (*slist_free_all)(curl_slist* list);
};

template <typename F>
bool bind(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// The library's entry points, initialised once; null when it cannot be loaded.
const CURL_API* curl_api()
{
    static const CURL_API* const api = []() -> const CURL_API* {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return nullptr;
        static CURL_API loaded;
        if (!bind(library, "curl_global_init", loaded.global_init) ||
            !bind(library, "curl_easy_init", loaded.easy_init) ||
            !bind(library, "curl_easy_cleanup", loaded.easy_cleanup) ||
            !bind(library, "curl_easy_setopt", loaded.easy_setopt) ||
            !bind(library, "curl_easy_perform", loaded.easy_perform) ||
            !bind(library, "curl_easy_getinfo", loaded.easy_getinfo) ||
            !bind(library, "curl_slist_append", loaded.slist_append) ||
            !bind(library, "curl_slist_free_all", loaded.slist_free_all)) {
            dlclose(library);
            return nullptr;
        }
        loaded.global_init(CURL_GLOBAL_DEFAULT);
        return &loaded;
    }();
    return api;
}

struct TRANSFER {
    const HTTP_FETCH_OPTIONS* options;
    std::string* body;
    bool capped = false;
};

size_t take_piece(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<TRANSFER*>(user);
    const size_t bytes = size * count;
    const size_t room = transfer.options->max_bytes - std::min(transfer.options->max_bytes, transfer.body->size());
    const size_t kept = std::min(bytes, room);
    transfer.body->append(data, kept);
    if (kept > 0 && transfer.options->on_read != nullptr)
        transfer.options->on_read(transfer.options->user, kept);
    if (kept < bytes) {
        transfer.capped = true;
        return kept;   // a short count ends the transfer
    }
    return bytes;
}

// Whether the system has a network to reach another host over: an interface other than loopback
// that is up and running with an address.
bool network_up()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return true;   // unknown: the failure is the address's
    bool up = false;
    for (const ifaddrs* i = list; i != nullptr && !up; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        up = i->ifa_addr != nullptr && (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6) &&
             (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0 && (flags & IFF_LOOPBACK) == 0;
    }
    freeifaddrs(list);
    return up;
}

// Whether the failure says that no network reaches the host, not that the host (or its name)
// answered with a refusal: a connection refused by a host that answered is the address's failure.
bool is_connection_error(CURLcode code, long os_error)
{
    if (code == CURLE_COULDNT_CONNECT)
        return os_error == ENETUNREACH || os_error == ENETDOWN || (os_error != ECONNREFUSED && !network_up());
    return (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY) && !network_up();
}

}  // namespace

HTTP_FETCH_RESULT http_fetch(const char* url, const HTTP_FETCH_OPTIONS& options)
{
    HTTP_FETCH_RESULT result;
    const CURL_API* const api = curl_api();
    if (api == nullptr) {
        result.code = CURLE_FAILED_INIT;
        return result;
    }
    const std::unique_ptr<CURL, void (*)(CURL*)> curl(api->easy_init(), api->easy_cleanup);
    if (!curl) {
        result.code = CURLE_FAILED_INIT;
        return result;
    }
    curl_slist* headers = api->slist_append(nullptr, "Cache-Control: no-cache");
    headers = api->slist_append(headers, "Pragma: no-cache");
    const std::unique_ptr<curl_slist, void (*)(curl_slist*)> header_list(headers, api->slist_free_all);

    TRANSFER transfer{&options, &result.body};
    CURL* handle = curl.get();
    api->easy_setopt(handle, CURLOPT_URL, url != nullptr ? url : "");
    api->easy_setopt(handle, CURLOPT_USERAGENT, options.agent);
    api->easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    api->easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    api->easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    api->easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    api->easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api->easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    api->easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    api->easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms);
    api->easy_setopt(handle, CURLOPT_TIMEOUT_MS, options.total_timeout_ms);
    api->easy_setopt(handle, CURLOPT_WRITEFUNCTION, take_piece);
    api->easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

    const CURLcode code = api->easy_perform(handle);
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.capped)) {
        result.outcome = HTTP_FETCH_OUTCOME::ok;
        return result;
    }
    long status = 0;
    api->easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    long os_error = 0;
    api->easy_getinfo(handle, CURLINFO_OS_ERRNO, &os_error);
    result.code = static_cast<unsigned>(code);
    if (code == CURLE_HTTP_RETURNED_ERROR && status >= 400) {
        result.code = static_cast<unsigned>(status);
        result.outcome = HTTP_FETCH_OUTCOME::open_failed;
    } else if (is_connection_error(code, os_error)) {
        result.outcome = HTTP_FETCH_OUTCOME::no_connection;
    } else {
        result.outcome = result.body.empty() ? HTTP_FETCH_OUTCOME::open_failed : HTTP_FETCH_OUTCOME::read_failed;
    }
    return result;
}
