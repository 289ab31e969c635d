/*
 * Records requests under a lock and gives them all the same fixed answer. One registration takes
 * requests whose body the server has already dealt with, the other reads the body itself in
 * pieces; both end in note, which is why the body is passed separately.
 */
#include "tools/standin/CountingServer.h"

namespace standin {

CountingServer::CountingServer()
{
    auto note = [this](
                    const httplib::Request& request, const std::string& body, httplib::Response& response) {
        {
            std::lock_guard lock(m_mutex);
            m_seen.push_back({ request.method, request.target, request.get_header_value("Cookie"), body });
        }
        response.set_header("Set-Cookie", kCookie);
        response.set_content(kBody, "application/json");
    };
    m_server.handleAllOneRequestPerConnection(
        [note](const httplib::Request& request, httplib::Response& response) {
            note(request, request.body, response);
        });
    // Bodies are read here, whole and of any kind, so that no request goes
    // uncounted because the server's own reading refused it (a form over 8 KB).
    auto whole = [note](const httplib::Request& request, httplib::Response& response,
                     const httplib::ContentReader& read) {
        std::string body;
        // Multipart forms need a second callback for the part headers. These are accepted but not
        // kept, so two parts holding a and b are recorded as ab.
        if (request.is_multipart_form_data())
            read([](const httplib::MultipartFormData&) { return true; },
                [&](const char* data, size_t length) {
                    body.append(data, length);
                    return true;
                });
        else
            read([&](const char* data, size_t length) {
                body.append(data, length);
                return true;
            });
        note(request, body, response);
    };
    // cpp-httplib tries handlers that take a content reader before it reads a body itself, so for
    // POST this one comes ahead of the plain handler registered above.
    m_server.http().Post(".*", whole);
    m_server.http().Put(".*", whole);
    m_server.http().Patch(".*", whole);
    m_server.http().Delete(".*", whole);
}

std::size_t CountingServer::count() const
{
    std::lock_guard lock(m_mutex);
    return m_seen.size();
}

std::vector<CountingServer::Seen> CountingServer::requests() const
{
    // The copy is made under the lock, so the caller can go through it while more requests arrive.
    std::lock_guard lock(m_mutex);
    return m_seen;
}

} // namespace standin
