/*
 * Runs HTTP requests over libcurl on the thread that reads the reply. open() refuses what can't be
 * sent, then the CurlStream constructor repeats step() until the final response's headers are
 * through, so status and headers are ready when it returns. next() goes on with step(), inside
 * which libcurl's callbacks fill the headers, the pending bytes and the flags; these need no lock
 * because one thread drives them. send() follows the same path and gathers the chunks into one
 * body. Cancelling crosses threads through atomic flags and the multi handle's wakeup.
 */
#include "RovanCore/Platform/HttpClient.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>

namespace rovancore {

namespace {

using Reason = HttpError::Reason;

// Clients made at the same moment on several threads wait here until the one initialisation is
// through.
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
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// A line break inside a name or value would end the field and begin another; a zero byte would cut
// the line short, as libcurl takes it as a C string.
bool hasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos || text.find('\0') != std::string::npos;
}

// The scheme in lower case, or nothing when the text is not an absolute web address.
std::optional<std::string> schemeOf(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed) return std::nullopt;
    // The flag lets schemes unknown to libcurl parse, so open() is the one to refuse them by name.
    // No default scheme is asked for: "example.com/a" fails here.
    if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    char* scheme = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme) return std::nullopt;
    std::string text(scheme);
    // The string belongs to libcurl's allocator, so it is copied first and then given back with
    // curl_free, as is the host below.
    curl_free(scheme);
    char* host = nullptr;
    const bool hasHost = curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
    curl_free(host);
    if (!hasHost) return std::nullopt;
    return text; // curl gives schemes in lower case
}

// Sorts libcurl's result codes into the reasons callers can act on; a code not listed counts as a
// plain failure. CURLE_OPERATION_TIMEDOUT covers both the connect and the total time-out.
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
    // Left by progress() when it stops a transfer, and set by abandon() when a wait is given up.
    case CURLE_ABORTED_BY_CALLBACK:
        return Reason::cancelled;
    default:
        return Reason::failed;
    }
}

std::string sentenceFor(Reason reason, const HttpRequest& request) {
    switch (reason) {
    case Reason::badAddress:
        // Speaks of a redirect because open() has already refused a first address with the wrong
        // scheme.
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

// One easy handle driven through a multi handle, so the reader pulls the body a chunk at a time
// and another thread can wake a pending wait to cancel it.
class CurlStream final : public HttpStream {
public:
    // Blocks until the headers are in or the transfer has ended. If it throws, the destructor does
    // not run and the members clean up after themselves.
    CurlStream(const HttpRequest& request, const CurlHttpClient::Options& options) : request_(request) {
        easy_.reset(curl_easy_init());
        multi_.reset(curl_multi_init());
        if (!easy_ || !multi_) throw HttpError(Reason::failed, "couldn't start a request to " + request.url);
        configure(options);
        if (curl_multi_add_handle(multi_.get(), easy_.get()) != CURLM_OK)
            throw HttpError(Reason::failed, "couldn't start a request to " + request.url);
        added_ = true;
        while (!headersDone_ && !finished_)
            step();
        // This also catches a transfer that failed in the very round that completed its headers,
        // for example by a first piece of body over the cap: the caller gets the error and no
        // stream.
        if (finished_ && result_ != CURLE_OK) throw failure();
        if (!headersDone_) readStatus(); // ended without a blank line after its headers
    }
    ~CurlStream() override {
        // The easy handle is detached before the members' destructors clean up either handle.
        if (added_) curl_multi_remove_handle(multi_.get(), easy_.get());
    }
    CurlStream(const CurlStream&) = delete;
    CurlStream& operator=(const CurlStream&) = delete;

    long status() const override { return status_; }
    std::optional<std::uint64_t> declaredLength() const override { return declared_; }
    const HttpHeaders& headers() const override { return headers_; }

    // Hands out waiting bytes before looking at the end of the transfer, so what came in the last
    // round is not lost and a failure shows only after them. A returned chunk is never empty.
    // Further calls after the end give nothing again, or throw the same failure again.
    std::optional<std::string> next() override {
        for (;;) {
            if (!pending_.empty()) {
                std::string chunk;
                chunk.swap(pending_);
                return chunk;
            }
            if (finished_) {
                if (result_ != CURLE_OK) throw failure();
                return std::nullopt;
            }
            step();
        }
    }

    void cancel() override {
        // The flag is set before the wakeup, so a step that wakes finds it. A wakeup sent while no
        // wait is going on is kept by libcurl and makes the next wait return at once.
        cancelled_.store(true);
        curl_multi_wakeup(multi_.get());
    }

private:
    void configure(const CurlHttpClient::Options& options) {
        CURL* e = easy_.get();
        const HttpRequest& request = request_;
        const char* protocols = request.allowPlainHttp ? "http,https" : "https";
        curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
        // Redirects are held to the same schemes as the first address, so a request limited to
        // https can't be led on to http.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
        // sentenceFor spells this limit out in its own text; the two have to change together.
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, HttpClient::maxRedirects);
        // Two separate checks: the certificate must lead to a trusted authority, and (with 2) it
        // must be issued for the host asked for.
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        if (options.caFile) {
            curl_easy_setopt(e, CURLOPT_CAINFO, options.caFile->c_str());
            // Without this libcurl could still search its default certificate folder beside the
            // given file.
            curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
        }
        for (const std::string& mapping : options.connectTo)
            append(connectTo_, mapping);
        // libcurl doesn't copy this list, so connectTo_ holds it for as long as the transfer may
        // run.
        if (connectTo_) curl_easy_setopt(e, CURLOPT_CONNECT_TO, connectTo_.get());
        // Keeps libcurl from using signals for its time-outs, which would disturb a program with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // curl reads 0 as "no limit": a time-out is at least a millisecond.
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         std::max(1L, static_cast<long>(request.connectTimeout.count())));
        // The clock covers the whole transfer, including the time a reader spends between calls of
        // next().
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS,
                         std::max(1L, static_cast<long>(request.totalTimeout.count())));
        // A declared length over the cap fails before the body starts.
        if (request.maxBytes <= static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max()))
            curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, receive);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, header);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
        // Despite its name, this option set to 0 is what turns the progress callback on, and with
        // it cancelling during a transfer.
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText_);

        bool sendsBody = false;
        // A GET that carries a body falls through to the last branch, which sends the body under
        // the method word "GET".
        if (request.method == "GET" && request.body.empty()) {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else if (request.method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else {
            // Setting post fields already makes the request a POST; any other method only replaces
            // the word on the request line.
            if (request.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
            // The explicit size lets a body hold zero bytes, and lets an empty one go out with
            // length 0.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            // libcurl keeps this pointer and does not copy the body, so it must point into the
            // stream's own request_.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, request_.body.data());
            sendsBody = true;
        }
        for (const auto& [name, value] : request.headers) {
            // "X-Tag:" would tell libcurl to leave the field out; "X-Tag;" makes it send "X-Tag:"
            // with an empty value.
            append(sent_, value.empty() ? name + ";" : name + ": " + value);
        }
        // A name with a colon and nothing after it is libcurl's way of leaving out its own field.
        for (const std::string& name : request.withoutFields)
            append(sent_, name + ":");
        // libcurl asks before a large body ("Expect: 100-continue") and waits for an answer that a
        // plain server never sends, or fails where one refuses the field: the body goes at once.
        if (sendsBody) append(sent_, "Expect:");
        if (sent_) curl_easy_setopt(e, CURLOPT_HTTPHEADER, sent_.get());
    }

    // Adds a line and keeps `list` as the owner. On failure libcurl leaves the old list untouched,
    // so it is still freed as usual.
    void append(std::unique_ptr<curl_slist, ListDeleter>& list, const std::string& line) {
        curl_slist* longer = curl_slist_append(list.get(), line.c_str());
        if (!longer) throw HttpError(Reason::failed, "couldn't start a request to " + request_.url);
        // For a list that already has lines, `longer` is the same head as before: reset() without
        // this release would free the list just extended.
        static_cast<void>(list.release());
        list.reset(longer);
    }

    // Cancelling comes from two sides: the stream's own cancel() and the flag a caller may have
    // put in the request, which may be null.
    bool cancelRequested() const { return cancelled_.load() || (request_.cancel && request_.cancel->load()); }

    // One round of work: whatever the connection has ready, else a short wait for it. The wait is
    // bounded so a caller's own cancel flag (which can't wake it) is seen soon too.
    void step() {
        // Remembered so that headers completed in this round count as progress below.
        const bool headersBefore = headersDone_;
        int running = 0;
        curl_multi_perform(multi_.get(), &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            finished_ = true;
            result_ = message->data.result;
        }
        // Anything new (body bytes, the headers' end, the transfer's end) goes back to the calling
        // loop at once; waiting first would delay bytes already here.
        if (finished_ || !pending_.empty() || headersDone_ != headersBefore) return;
        if (cancelRequested()) {
            abandon();
            return;
        }
        // Ends early when the connection has something to do or cancel() wakes it; otherwise after
        // 100 ms.
        curl_multi_poll(multi_.get(), nullptr, 0, 100, nullptr);
        if (cancelRequested()) abandon();
    }

    // Ends the stream from the reader's side. No step() follows once finished_ is set, and
    // clearing the pending bytes makes next() throw instead of handing out more body.
    void abandon() {
        finished_ = true;
        result_ = CURLE_ABORTED_BY_CALLBACK;
        pending_.clear();
    }

    void readStatus() {
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status_);
        curl_off_t length = -1;
        // libcurl reports -1 when the response announced no length, as with a chunked body;
        // declared_ then stays empty.
        if (curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length >= 0)
            declared_ = static_cast<std::uint64_t>(length);
        headersDone_ = true;
    }

    HttpError failure() const {
        // The order matters. A cancel wins over whatever code the transfer ended with, and
        // tooLarge_ comes before the code because receive() stopping a transfer shows up as a
        // write error, which reasonFor would call a plain failure.
        const Reason reason = cancelRequested() ? Reason::cancelled
                              : tooLarge_       ? Reason::tooLarge
                                                : reasonFor(result_);
        std::string message = sentenceFor(reason, request_) + " (" + request_.url + ")";
        // The buffer holds libcurl's more exact text when it wrote one; otherwise the code's
        // general wording serves.
        const std::string detail = errorText_[0] ? errorText_ : curl_easy_strerror(result_);
        if (reason != Reason::tooLarge && reason != Reason::cancelled) message += ": " + detail;
        // A declared length over the cap ends the transfer before the headers are through, after
        // the status line.
        long status = 0;
        if (reason == Reason::tooLarge) curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        return HttpError(reason, message, status);
    }

    static std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
        auto& stream = *static_cast<CurlStream*>(user);
        const std::size_t bytes = size * count;
        // received_ never exceeds maxBytes, so the subtraction can't wrap, whereas a sum of the
        // two sizes might. With a cap of 10 and 8 received, 2 more bytes pass and 3 do not. This
        // count also holds for bodies that announced no length.
        if (bytes > stream.request_.maxBytes - stream.received_) {
            // One byte over the cap ends the transfer; a larger body is never held.
            stream.tooLarge_ = true;
            // Returning a count other than the one offered makes libcurl end the transfer.
            return 0;
        }
        stream.received_ += bytes;
        stream.pending_.append(data, bytes);
        return bytes;
    }

    // A status line opens a response and a blank line ends its headers: an interim (1xx) or a
    // redirect that curl follows leads to another response, any other is the one whose body comes.
    // Lines after that (a chunked body's trailer) are not the response's headers.
    static std::size_t header(char* data, std::size_t size, std::size_t count, void* user) {
        auto& stream = *static_cast<CurlStream*>(user);
        const std::size_t bytes = size * count;
        if (stream.headersDone_) return bytes;
        std::string_view line(data, bytes);
        if (line.starts_with("HTTP/")) {
            // Fields of an earlier response are dropped, so a followed redirect's Location doesn't
            // appear among the final headers.
            stream.headers_.clear();
            stream.location_ = false;
            return bytes;
        }
        if (line != "\r\n" && line != "\n") {
            stream.keep(line);
            return bytes;
        }
        long code = 0;
        curl_easy_getinfo(stream.easy_.get(), CURLINFO_RESPONSE_CODE, &code);
        // A 3xx is passed over only if libcurl has somewhere to go: a 302 with a Location is
        // skipped when redirects are followed, while a 304 without one is the final response.
        const bool followed =
            stream.request_.followRedirects && code >= 300 && code < 400 && stream.location_;
        if ((code >= 100 && code < 200) || followed) return bytes;
        stream.readStatus();
        return bytes;
    }

    // One header line: "Name: value", or the continuation of the field before it.
    void keep(std::string_view line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        const auto trimmed = [](std::string_view text) {
            const std::size_t first = text.find_first_not_of(" \t");
            if (first == std::string_view::npos) return std::string_view();
            return text.substr(first, text.find_last_not_of(" \t") - first + 1);
        };
        // A line that starts with a blank continues the last value: "X-A: one" and then "  two"
        // give "one two". With no field before it, the line is dropped.
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            if (!headers_.empty()) {
                std::string& value = headers_.back().second;
                const std::string_view more = trimmed(line);
                if (!value.empty() && !more.empty()) value += ' ';
                value.append(more);
            }
            return;
        }
        const std::size_t colon = line.find(':');
        // Lines without a colon or without a name are left out and don't fail the response.
        if (colon == std::string_view::npos || colon == 0) return;
        const std::string_view name = line.substr(0, colon);
        // The length is checked first because the comparison looks at 8 characters only and would
        // also accept "Location-Extra". Case doesn't matter.
        if (name.size() == 8 && curl_strnequal(name.data(), "location", 8)) location_ = true;
        // A repeated field stays as separate entries, in the order received.
        headers_.emplace_back(std::string(name), std::string(trimmed(line.substr(colon + 1))));
    }

    // libcurl calls this during a transfer; a non-zero answer makes it stop with
    // CURLE_ABORTED_BY_CALLBACK.
    static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<const CurlStream*>(user)->cancelRequested() ? 1 : 0;
    }

    // A copy, so the stream can outlive the request passed to open(); the body sent is read from
    // here.
    HttpRequest request_;
    std::unique_ptr<CURL, EasyDeleter> easy_;
    std::unique_ptr<CURLM, MultiDeleter> multi_; // declared after easy_, so it goes first
    // Holds the request's header lines, which libcurl reads in place during the transfer.
    std::unique_ptr<curl_slist, ListDeleter> sent_;
    std::unique_ptr<curl_slist, ListDeleter> connectTo_;
    char errorText_[CURL_ERROR_SIZE] = {};
    bool added_ = false;
    // Whether the response now being read has a Location field; reset at each status line.
    bool location_ = false;
    bool headersDone_ = false;
    bool finished_ = false;
    bool tooLarge_ = false;
    CURLcode result_ = CURLE_OK;
    // Body bytes accepted so far over the whole transfer; unlike pending_, it doesn't shrink when
    // a chunk is handed out.
    std::uint64_t received_ = 0;
    std::string pending_;
    long status_ = 0;
    std::optional<std::uint64_t> declared_;
    HttpHeaders headers_;
    std::atomic<bool> cancelled_{false};
};

} // namespace

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Options{}) {}

CurlHttpClient::CurlHttpClient(Options options) : options_(std::move(options)) {
    // The default constructor delegates here, so libcurl is ready before open() first uses it.
    initialiseOnce();
}

// An address that won't do throws HttpError, a malformed field or method std::invalid_argument;
// both come before any connection is made.
std::unique_ptr<HttpStream> CurlHttpClient::open(const HttpRequest& request) {
    const auto scheme = schemeOf(request.url);
    if (!scheme || !(*scheme == "https" || (request.allowPlainHttp && *scheme == "http")))
        throw HttpError(Reason::badAddress, request.url + " isn't an " +
                                                (request.allowPlainHttp ? "http or https" : "https") +
                                                " address");
    // A colon in a name would move the point where the line splits into name and value.
    for (const auto& [name, value] : request.headers)
        if (name.empty() || hasLineBreak(name) || name.find(':') != std::string::npos || hasLineBreak(value))
            throw std::invalid_argument("the header " + name + " can't be sent as it is");
    for (const std::string& name : request.withoutFields)
        if (name.empty() || hasLineBreak(name) || name.find(':') != std::string::npos)
            throw std::invalid_argument("the header " + name + " can't be left out as it is");
    // A space would break the request line, where blanks separate method, target and version.
    if (request.method.empty() || hasLineBreak(request.method) ||
        request.method.find(' ') != std::string::npos)
        throw std::invalid_argument("the method " + request.method + " can't be sent as it is");
    return std::make_unique<CurlStream>(request, options_);
}

// The status is not judged: a 404 comes back as an ordinary response. A failure part-way throws
// out of next(), and the part already gathered is dropped.
HttpResponse CurlHttpClient::send(const HttpRequest& request) {
    const auto stream = open(request);
    HttpResponse response;
    response.status = stream->status();
    response.headers = stream->headers();
    // Room for the announced body at once: a large one is not copied on each doubling on its way.
    if (const std::optional<std::uint64_t> length = stream->declaredLength();
        length && *length <= request.maxBytes)
        response.body.reserve(static_cast<std::size_t>(*length));
    while (auto chunk = stream->next())
        response.body += *chunk;
    return response;
}

} // namespace rovancore
