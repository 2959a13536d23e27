#include "RovanCore/Platform/HttpClient.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

namespace rovancore {

namespace {

using Reason = HttpError::Reason;

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct Transfer {
    std::string body;
    std::uint64_t maxBytes = 0;
    bool tooLarge = false;
    const std::atomic<bool>* cancel = nullptr;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (bytes > transfer.maxBytes - transfer.body.size()) {
        // One byte over the cap ends the transfer; a larger body is never held.
        transfer.tooLarge = true;
        return 0;
    }
    transfer.body.append(data, bytes);
    return bytes;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<Transfer*>(user);
    return transfer.cancel && transfer.cancel->load() ? 1 : 0;
}

bool hasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos || text.find('\0') != std::string::npos;
}

// The scheme in lower case, or nothing when the text is not an absolute web address.
std::optional<std::string> schemeOf(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed) return std::nullopt;
    if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    char* scheme = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme) return std::nullopt;
    std::string text(scheme);
    curl_free(scheme);
    char* host = nullptr;
    const bool hasHost = curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
    curl_free(host);
    if (!hasHost) return std::nullopt;
    return text; // curl gives schemes in lower case
}

Reason reasonFor(CURLcode code) {
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return Reason::badAddress;
    case CURLE_TOO_MANY_REDIRECTS:
        return Reason::tooManyRedirects;
    case CURLE_FILESIZE_EXCEEDED:
        return Reason::tooLarge;
    case CURLE_OPERATION_TIMEDOUT:
        return Reason::timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return Reason::cannotConnect;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return Reason::insecure;
    case CURLE_ABORTED_BY_CALLBACK:
        return Reason::cancelled;
    default:
        return Reason::failed;
    }
}

std::string sentenceFor(Reason reason, const HttpRequest& request) {
    switch (reason) {
    case Reason::badAddress:
        return std::string("the server redirected to an address that isn't ") +
               (request.allowPlainHttp ? "http or https" : "https");
    case Reason::tooManyRedirects:
        return "too many redirects (more than 5)";
    case Reason::tooLarge:
        return "the reply is larger than " + std::to_string(request.maxBytes) + " bytes";
    case Reason::timedOut:
        return "the request timed out";
    case Reason::cannotConnect:
        return "couldn't connect";
    case Reason::insecure:
        return "the secure connection failed";
    case Reason::cancelled:
        return "the request was cancelled";
    case Reason::failed:
        break;
    }
    return "the request failed";
}

} // namespace

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Options{}) {}

CurlHttpClient::CurlHttpClient(Options options) : options_(std::move(options)) {
    initialiseOnce();
}

HttpResponse CurlHttpClient::send(const HttpRequest& request) {
    const auto scheme = schemeOf(request.url);
    if (!scheme || !(*scheme == "https" || (request.allowPlainHttp && *scheme == "http")))
        throw HttpError(Reason::badAddress, request.url + " isn't an " +
                                                (request.allowPlainHttp ? "http or https" : "https") +
                                                " address");
    for (const auto& [name, value] : request.headers)
        if (name.empty() || hasLineBreak(name) || name.find(':') != std::string::npos || hasLineBreak(value))
            throw std::invalid_argument("the header " + name + " can't be sent as it is");
    if (request.method.empty() || hasLineBreak(request.method) ||
        request.method.find(' ') != std::string::npos)
        throw std::invalid_argument("the method " + request.method + " can't be sent as it is");

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) throw HttpError(Reason::failed, "couldn't start a request to " + request.url);
    CURL* e = easy.get();

    Transfer transfer;
    transfer.maxBytes = request.maxBytes;
    transfer.cancel = request.cancel.get();
    char errorText[CURL_ERROR_SIZE] = {};

    const char* protocols = request.allowPlainHttp ? "http,https" : "https";
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, HttpClient::maxRedirects);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (options_.caFile) {
        curl_easy_setopt(e, CURLOPT_CAINFO, options_.caFile->c_str());
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // curl reads 0 as "no limit": a time-out is at least a millisecond.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     std::max(1L, static_cast<long>(request.connectTimeout.count())));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(request.totalTimeout.count())));
    // A declared length over the cap fails before the body starts.
    if (request.maxBytes <= static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max()))
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);

    if (request.method == "GET" && request.body.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        if (request.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
    }

    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* longer = curl_slist_append(headers.get(), line.c_str());
        if (!longer) throw HttpError(Reason::failed, "couldn't start a request to " + request.url);
        static_cast<void>(headers.release());
        headers.reset(longer);
    }
    if (headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = curl_easy_perform(e);
    if (code != CURLE_OK) {
        const Reason reason = transfer.tooLarge ? Reason::tooLarge : reasonFor(code);
        std::string message = sentenceFor(reason, request) + " (" + request.url + ")";
        const std::string detail = errorText[0] ? errorText : curl_easy_strerror(code);
        if (reason != Reason::tooLarge) message += ": " + detail;
        throw HttpError(reason, message);
    }
    HttpResponse response;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(transfer.body);
    return response;
}

} // namespace rovancore
