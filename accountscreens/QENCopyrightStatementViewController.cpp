/*
 * Fills a read-only text view with the stored text and lets it cover the whole view, its inner
 * margins coming from the text container inset.
 */
#include "accountscreens/QENCopyrightStatementViewController.h"

#include "account/QENUserCenterConfig.h"
#include "accountscreens/QENNavigationItem.h"
#include "platform/ui/NavigationController.h"

void QENCopyrightStatementViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    // The title is set first because customNavigationTitle reads it back through title(). An unset
    // title or content shows as empty text.
    setTitle(m_navTitle.value_or(""));
    QENNavigationItem::customNavigationTitle(
        navigationItem(), title(), 17, QENUserCenterConfig::sharedInstance().navTitleColor);
    view()->setBackgroundColor(ui::Color::white(1));
    m_textView = std::make_shared<ui::TextView>();
    m_textView->setTextContainerInset({ 15, 15, 0, 15 });
    m_textView->setTextColor(ui::Color::rgb(0x50, 0x50, 0x50));
    m_textView->setFont(ui::Font::systemFont(14));
    m_textView->setBackgroundColor(ui::Color::white(1));
    m_textView->setEditable(false);
    m_textView->setText(m_content.value_or(""));
    view()->addSubview(m_textView);
}

void QENCopyrightStatementViewController::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    m_textView->setFrame(view()->bounds());
}

void QENCopyrightStatementViewController::back()
{
    // Without a navigation controller, back does nothing.
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}
