// DUVORegisterVCtrl is the app's own registration page for a book-service
// account: user name, password, its confirmation and an image captcha in a
// table of four rows, the agreement line, the register button. The captcha
// and the registration go over the common cookie store, which ties the
// captcha to the registration at the service; every other book-service
// request keeps a session of its own. A newer captcha fetch always wins over
// an older one still under way.
#pragma once

#include "bookdata/DUVOResponse.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <cstdint>
#include <memory>
#include <string>

class DUVOAccountCell;
class DUVORegisterValidateCell;
class QENMarkupLabel;

class DUVORegisterVCtrl : public DUVOVCtrl,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate,
                          public ui::TextFieldDelegate {
public:
    static constexpr const char* kTitle = "注册帐号";
    static constexpr const char* kRegisterTitle = "注册";
    static constexpr const char* kNotice
        = "点击注册按钮，代表您已阅读并同意 <help>《服务协议》</help><settings>《隐私申明》</settings>";
    static constexpr const char* kPageNotOpen = "该页面尚未开放";
    static constexpr const char* kUserNameMissing = "请输入用户名";
    static constexpr const char* kUserNameLength = "用户名必须为2到16位";
    static constexpr const char* kPasswordMissing = "请输入密码";
    static constexpr const char* kPasswordLength = "密码必须为6到16位";
    static constexpr const char* kPasswordsDiffer = "两次输入密码不相同";
    static constexpr const char* kCaptchaMissing = "请输入验证码";
    static constexpr const char* kConfirmPlaceholder = "请确认密码";
    // The captcha's address at the book service's root.
    static std::string captchaAddress(std::uint32_t nonce);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override { return 50; }
    bool textFieldShouldReturn(ui::TextField& field) override;

    void registerAction();
    void changeImageAction();
    void hiddeKeyboardAction();
    // The first check the fields fail, as the page shows it; nothing when all pass.
    std::optional<std::string> checkFields() const;

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::Button> registerBtn() const { return m_registerBtn; }
    std::shared_ptr<QENMarkupLabel> noticeLabel() const { return m_noticeLabel; }
    std::shared_ptr<ui::TextField> field(int row) const;
    std::shared_ptr<DUVORegisterValidateCell> validateCell() const { return m_validateCell; }
    bool isRegistering() const { return m_registering; }
    // Captcha fetches answered so far.
    int captchasShown() const { return m_captchasShown; }

protected:
    bool isLoginOrRegisterPage() const override { return true; }

private:
    void registerReplied(const DUVOResponse& response);
    void openAgreement(int type);

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::Button> m_registerBtn;
    std::shared_ptr<QENMarkupLabel> m_noticeLabel;
    std::shared_ptr<DUVOAccountCell> m_cells[3];
    std::shared_ptr<DUVORegisterValidateCell> m_validateCell;
    bool m_registering = false;
    int m_captchaGeneration = 0;
    int m_captchasShown = 0;
};
