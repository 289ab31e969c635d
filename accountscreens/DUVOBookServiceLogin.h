// DUVOBookServiceLogin is what a login or registration on the app's own
// pages does to the session, whether or not its page is still open: the
// reply's user becomes the session's record, the login style is set, the
// keychain takes the reply's pass id, token and anonymous flag; once the
// page has closed, "kLoginSuccessNotification" tells the rest of the app. A
// registration does all of it too, so no request carries the old pass id with the new record.
// It also builds the pages' shared texts and looks. Main thread.
#pragma once

#include "bookdata/DUVOResponse.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>

class DUVOBookServiceLogin {
public:
    static constexpr const char* kOk = "确定";
    static constexpr const char* kLoginFailed = "登录失败，";
    static constexpr const char* kRegisterFailed = "注册失败，";
    static constexpr const char* kCheckNetwork = "请检查网络";

    // Adopts a successful reply with the given login style.
    static void takeEffect(const DUVOResponse& response, std::int64_t loginStyle);
    static void postLoginSuccess();
    // "<prefix><the reply's message>", or the prefix and "请检查网络" when it has none.
    static std::string failureText(const char* prefix, const DUVOResponse& response);
    // Characters as the pages count them: UTF-16 units.
    static std::size_t characterCount(const std::string& text);
    // An alert "提示" with one button "确定" that runs `then` (may be empty).
    static void alert(const std::string& message, std::function<void()> then = nullptr);
    // The login and register pages' button: corner radius 5, the login images.
    static std::shared_ptr<ui::Button> formButton(const std::string& title);
    static std::shared_ptr<ui::Button> formButton(const std::string& title, std::function<void()> action);
    // The pages' table on `view`: clear, its rows from the page; a tap on it
    // (which still reaches the fields) runs `onTap`.
    static std::shared_ptr<ui::TableView> formTable(ui::View& view,
        std::weak_ptr<ui::TableViewDataSource> source, std::weak_ptr<ui::TableViewDelegate> delegate,
        std::function<void()> onTap);
    // While a request runs the page's button is disabled under an indicator.
    static void setBusy(ui::View& view, ui::Button& button, bool busy);
    // The alert of a refused request: "<prefix><the reply's message>".
    static void alertFailure(const char* prefix, const DUVOResponse& response, std::function<void()> then);
    // A request's block: an open page hears the reply; once it has closed, a
    // success is still adopted and announced.
    template <class Page>
    static std::function<void(std::shared_ptr<DUVOResponse>)> replyTo(
        std::weak_ptr<Page> page, void (Page::*replied)(const DUVOResponse&))
    {
        return [page = std::move(page), replied](std::shared_ptr<DUVOResponse> response) {
            if (auto open = page.lock())
                ((*open).*replied)(*response);
            else
                adoptAfterClose(*response);
        };
    }
    static void adoptAfterClose(const DUVOResponse& response);
};
