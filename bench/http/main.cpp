// Measures 1,000 small GETs through the shared book-service client against a
// bare libcurl loop (one reused handle) to the same in-process stand-in, and
// prints the ratio. Both sides wait for each reply before the next request.
// The two run in alternating rounds, so a change in the machine's load
// touches both alike; the median of the rounds' ratios is printed too.
#include "bookdata/BookServiceSettings.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "platform/foundation/Allocator.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "tools/bookservice/BookService.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The rounds make 5 x 200 = 1,000 timed requests for each side; the warm-up requests are left out
// of the sums.
constexpr int kRounds = 5;
constexpr int kPerRound = 200;
constexpr int kWarmUp = 20;

// Reports the whole block as taken; a smaller number would make libcurl abort the transfer with a
// write error.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

double bareCurl(const std::string& url, int count)
{
    // The handle is opened and set up before the clock starts, and is reused for the whole loop so
    // that libcurl can keep its connection open between requests.
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    // libcurl keeps its own copy of the string, so the temporary may go at the end of this line.
    curl_easy_setopt(easy, CURLOPT_USERAGENT, DUVORequest::defaultUserAgent().c_str());
    int failures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        if (curl_easy_perform(easy) != CURLE_OK)
            ++failures;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    curl_easy_cleanup(easy);
    if (failures)
        std::fprintf(stderr, "bare libcurl: %d failures\n", failures);
    return seconds;
}

double throughClient(int count)
{
    DUVONetworkAPIClient& client = DUVONetworkAPIClient::sharedClient();
    int done = 0;
    int failures = 0;
    // Declared before it is assigned because the lambda calls itself through this variable: each
    // reply's handler starts the next request, so one request is under way at a time.
    std::function<void()> next;
    next = [&] {
        client.startPublicRequest(DUVORequest::getScore(), [&](std::shared_ptr<DUVOResponse> reply) {
            // A failed reply is counted but still moves the chain on, so the wait below can reach
            // its count.
            if (reply->retCode() != 1)
                ++failures;
            if (++done < count)
                next();
        });
    };
    const auto start = std::chrono::steady_clock::now();
    next();
    // Turns the run loop until the last reply is in, for at most 120 seconds; the message below
    // then tells how many were answered.
    foundation::RunLoop::runUntil([&] { return done == count; }, 120);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failures || done != count)
        std::fprintf(stderr, "client: %d failures, %d of %d answered\n", failures, done, count);
    return seconds;
}

// The platform client alone, to tell its cost from the request layer's.
double throughHttpClient(net::HttpClient& http, const std::string& url, int count)
{
    int done = 0;
    // Chained as in throughClient, so the difference between the two times is the cost of the
    // request layer and not of another request pattern.
    std::function<void()> next;
    next = [&] {
        net::HttpRequest request;
        request.url = url;
        http.start(std::move(request), [&](net::HttpResponse) {
            if (++done < count)
                next();
        });
    };
    const auto start = std::chrono::steady_clock::now();
    next();
    foundation::RunLoop::runUntil([&] { return done == count; }, 120);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
    foundation::configureAllocator();
    foundation::RunLoop::initialize();
    bookservice::BookService service(std::string(READER_SOURCE_DIR) + "/tools/bookservice/data");
    // A result of zero means that the service did not start.
    if (service.start() == 0) {
        std::fprintf(stderr, "cannot start the stand-in\n");
        return 1;
    }
    setenv(foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key).c_str(),
        service.baseUrl().c_str(), 1);
    // Written out because the bare loop and the platform client do not go through DUVORequest. It
    // has to name the same call as getScore, or the sides would fetch different things.
    const std::string url = service.baseUrl() + "app/index.php?c=preference&a=getScore";

    // The results are dropped: these runs take the first-use costs of each path out of the timed
    // rounds.
    throughClient(kWarmUp);
    bareCurl(url, kWarmUp);
    // Lives across the warm-up and all rounds, so the platform client is measured already in use.
    net::HttpClient http;
    throughHttpClient(http, url, kWarmUp);
    double client = 0;
    double bare = 0;
    double platform = 0;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        const double clientRound = throughClient(kPerRound);
        const double bareRound = bareCurl(url, kPerRound);
        platform += throughHttpClient(http, url, kPerRound);
        client += clientRound;
        bare += bareRound;
        // Kept per round as well as in the sums, so that one disturbed round shifts a single
        // ratio; of the five sorted ratios the one at index 2 is the median.
        ratios.push_back(clientRound / bareRound);
    }
    std::sort(ratios.begin(), ratios.end());
    const int kRequests = kRounds * kPerRound;

    // The sums are in seconds: 0.25 s over 1,000 requests prints as 250.0 ms and 250.0 us/request.
    std::printf("%d GETs to the stand-in on loopback, %d alternating rounds\n", kRequests, kRounds);
    std::printf(
        "  bare libcurl loop        %8.1f ms  (%6.1f us/request)\n", bare * 1000, bare * 1e6 / kRequests);
    std::printf("  net::HttpClient          %8.1f ms  (%6.1f us/request)\n", platform * 1000,
        platform * 1e6 / kRequests);
    std::printf(
        "  DUVONetworkAPIClient     %8.1f ms  (%6.1f us/request)\n", client * 1000, client * 1e6 / kRequests);
    std::printf("  ratio client / bare      %8.2f  (no goal of its own; the download goal, <= 1.3x, covers "
                "the client)\n",
        client / bare);
    std::printf("  median ratio of rounds   %8.2f\n", ratios[ratios.size() / 2]);
    service.stop();
    // The ratios are only reported; a slow result does not change the exit status.
    return 0;
}
