#include "platform/net/http_fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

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

bool is_connection_error(CURLcode code)
{
    return code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY ||
           code == CURLE_COULDNT_CONNECT;
}

}  // namespace

HTTP_FETCH_RESULT http_fetch(const char* url, const HTTP_FETCH_OPTIONS& options)
{
    static std::once_flag global_init;
    std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    HTTP_FETCH_RESULT result;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        result.code = CURLE_FAILED_INIT;
        return result;
    }
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers, curl_slist_free_all);

    TRANSFER transfer{&options, &result.body};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url != nullptr ? url : "");
    curl_easy_setopt(handle, CURLOPT_USERAGENT, options.agent);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, options.total_timeout_ms);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, take_piece);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.capped)) {
        result.outcome = HTTP_FETCH_OUTCOME::ok;
        return result;
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    result.code = static_cast<unsigned>(code);
    if (code == CURLE_HTTP_RETURNED_ERROR && status >= 400) {
        result.code = static_cast<unsigned>(status);
        result.outcome = HTTP_FETCH_OUTCOME::open_failed;
    } else if (is_connection_error(code)) {
        result.outcome = HTTP_FETCH_OUTCOME::no_connection;
    } else {
        result.outcome = result.body.empty() ? HTTP_FETCH_OUTCOME::open_failed : HTTP_FETCH_OUTCOME::read_failed;
    }
    return result;
}
