// EditShelfViewController is the dark panel at the bottom of the shelf in
// edit mode: the delete button with the number of chosen books, and the
// select-all button ("全选", or "取消" once everything is chosen). It only
// reports taps; the shelf decides.
#pragma once

#include "platform/ui/Button.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <memory>

class EditShelfViewController;

class EditShelfViewControllerDelegate {
public:
    virtual ~EditShelfViewControllerDelegate() = default;
    virtual void deleteBooksButtonDidClick(ui::Button& button) = 0;
    virtual void chooseAllBooksButtonDidClick(ui::Button& button) = 0;
};

class EditShelfViewController : public DUVOBaseVCtrl {
public:
    static constexpr double kHeight = 55;
    static constexpr const char* kChooseAllTitle = "全选";
    static constexpr const char* kCancelAllTitle = "取消";

    void setDelegate(std::weak_ptr<EditShelfViewControllerDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    std::shared_ptr<ui::Button> deleteButton();
    std::shared_ptr<ui::Button> seletedAllButton();

    void loadView() override;
    void viewDidLoad() override;
    void updateDeleteBookNumber(long count);
    void updateSelectedAllButtonTitle(const std::string& title);
    void updateChooseAllButtonWithBookNumber(long count);

private:
    std::weak_ptr<EditShelfViewControllerDelegate> m_delegate;
    std::shared_ptr<ui::Button> m_deleteButton;
    std::shared_ptr<ui::Button> m_seletedAllButton;
};
