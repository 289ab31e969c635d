// EditNickNameVCtrl changes the nickname through the book service: one text
// field (the current nickname as placeholder) and the confirm button. A
// refusal shows the service's message and empties the field.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextField.h"
#include "shellui/DUVOBaseVCtrl.h"

class EditNickNameVCtrl : public DUVOVCtrl {
public:
    static constexpr const char* kEmptyMessage = "请填写昵称";
    // A refusal reads "修改失败，" and the reply's message, or "请检查网络" without one.
    static constexpr const char* kChangeFailed = "修改失败，";
    static constexpr const char* kCheckNetwork = "请检查网络";

    EditNickNameVCtrl() { setHidesBottomBarWhenPushed(true); }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void downAction();
    std::shared_ptr<ui::TextField> textFeild() const { return m_field; }
    std::shared_ptr<ui::Button> downBtn() const { return m_downBtn; }

private:
    void showAlert(const std::string& message, bool clearField);

    std::shared_ptr<ui::View> m_row;
    std::shared_ptr<ui::TextField> m_field;
    std::shared_ptr<ui::Button> m_downBtn;
    std::shared_ptr<ui::ProgressHUD> m_hud;
};
