// DUVOLoginVCtrl is the app's own login page for a book-service account: user
// name and password in a table of two rows, "注册" in the bar, the login
// button. The password goes out as the MD5 hex of what was typed; the button
// is disabled while the request runs. A reply after the page closed still
// logs the user in and tells the app.
#pragma once

#include "bookdata/DUVOResponse.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <memory>

class DUVOLoginCell;

class DUVOLoginVCtrl : public DUVOVCtrl,
                       public ui::TableViewDataSource,
                       public ui::TableViewDelegate,
                       public ui::TextFieldDelegate {
public:
    static constexpr const char* kTitle = "登录帐号";
    static constexpr const char* kRegisterItem = "注册";
    static constexpr const char* kLoginTitle = "登录";
    static constexpr const char* kUserNamePlaceholder = "请输入用户名";
    static constexpr const char* kPasswordPlaceholder = "请输入密码";
    static constexpr const char* kFillBoth = "请填写用户名和密码";
    static constexpr const char* kWrongPassword = "您输入的帐号密码不正确";
    static constexpr int kMinPasswordLength = 6;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override { return 50; }
    bool textFieldShouldReturn(ui::TextField& field) override;

    void loginAction();
    void hiddeKeyboardAction();

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::Button> loginBtn() const { return m_loginBtn; }
    std::shared_ptr<ui::TextField> userNameField() const;
    std::shared_ptr<ui::TextField> passwordField() const;
    bool isLoggingIn() const { return m_loggingIn; }

protected:
    bool isLoginOrRegisterPage() const override { return true; }

private:
    void loginReplied(const DUVOResponse& response);

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::Button> m_loginBtn;
    std::shared_ptr<DUVOLoginCell> m_cells[2];
    bool m_loggingIn = false;
};
