// DUVOEditProfile shows the logged-in user's avatar, nickname, bound phone
// (masked) and user name, and leads to changing the avatar (uploaded to the
// account service), the nickname (EditNickNameVCtrl), the phone binding and
// the password (screens of the account module). Every change is kept in the
// session's user record; the table reloads on each appearance.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PhoneBinding;

class DUVOEditProfile : public DUVOVCtrl,
                        public ui::TableViewDataSource,
                        public ui::TableViewDelegate,
                        public QENUserCenterProtocol {
public:
    static constexpr const char* kTitle = "编辑资料";
    static constexpr const char* kUploading = "正在上传图像";
    static constexpr const char* kUploaded = "上传成功";
    static constexpr const char* kUploadFailed = "上传失败";
    // What the photo picker's other answers show.
    static constexpr const char* kNoCamera = "此设备没有相机";
    static constexpr const char* kNoPhotoLibrary = "无法打开相册";
    static constexpr const char* kUnreadablePhoto = "无法读取这张图片";
    // A picked photo is scaled to fit this square before it is encoded.
    static constexpr double kAvatarSide = 300;

    DUVOEditProfile() { setHidesBottomBarWhenPushed(true); }

    // "未绑定手机号" for no number, else the first three characters, "***" and
    // the characters from the eighth on (a number under 7 characters: its
    // first character and "***").
    static std::string maskedPhone(const std::optional<std::string>& phone);
    // Whether the user name is a QQ login's (no password row then).
    static bool isQQUserName(const std::optional<std::string>& userName);
    // The photo scaled to fit kAvatarSide, on white.
    static std::shared_ptr<ui::Image> avatarForUpload(const ui::Image& photo);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::Image> headImage() const { return m_headImage; }

    // The platform picker's answer: a photo is shown and uploaded, a cancel
    // changes nothing, a missing source or an unreadable file says so.
    void pickerAnswered(bool camera, const ui::ImagePicker::Result& result);
    // The photo picker's result: shown at once, then uploaded.
    void didFinishPickingImage(const std::shared_ptr<ui::Image>& image);
    // The upload's answer: "上传成功" for code 200, else the reply's "msg".
    void uploadAnswered(const foundation::Value& reply);

    void resetPassword(const std::string& password) override;
    bool respondsToResetPassword() const override { return true; }

    int numberOfSections(ui::TableView&) override;
    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath indexPath) override;
    void didSelectRow(ui::TableView&, ui::IndexPath indexPath) override;

private:
    void openPhotoSheet();
    void openWithLogin(std::function<void()> open);
    void finishHud(const std::string& text);
    // A bound phone is kept; only a binding still on screen closes its stack.
    void bondSucceeded(const std::string& result, bool shown);

    // A binding's screen is shown while it is in the profile's stack.
    bool inOwnStack(const ui::ViewController* screen) const;

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::Image> m_headImage;
    std::shared_ptr<ui::ProgressHUD> m_progressHUD;
    std::vector<std::shared_ptr<PhoneBinding>> m_bindings;
};
