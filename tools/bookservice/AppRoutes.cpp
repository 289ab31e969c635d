// The start-up's routes: the update service's check ("/ios.php", a form POST
// carrying the app key, channel, version and sign) and the splash
// advertisement ("c=version&a=screen"). Each answers from the data folder's
// app/ when a file is there (whatever the working directory), else with
// "nothing new".
#include "tools/bookservice/AppRoutes.h"

#include "tools/bookservice/BookData.h"

namespace bookservice {

void addAppRoutes(BookData& data)
{
    const BookData* folder = &data;
    data.addPathPrefix("/ios.php", [folder](const RecordedRequest& request) {
        if (request.method != "POST" || request.formValue("type") != "update"
            || request.formValue("sign").empty())
            return BookData::jsonAnswer({ { "updatetype", "error" }, { "message", "bad request" } });
        if (auto reply = folder->readJson(folder->folder() / "app" / "update.json"))
            return BookData::jsonAnswer(*reply);
        // The version asked about is the newest one.
        return BookData::jsonAnswer({ { "updatetype", "update" }, { "version", request.formValue("version") },
            { "downurl", "" }, { "updatelog", "" }, { "need_update", "" } });
    });
    data.addRoute("version.screen", [folder](const RecordedRequest&) {
        if (auto reply = folder->readJson(folder->folder() / "app" / "screen.json"))
            return BookData::jsonAnswer(*reply);
        return BookData::jsonAnswer(
            { { "status", 1 }, { "data", foundation::Value::object() }, { "modified", 0 } });
    });
}

} // namespace bookservice
