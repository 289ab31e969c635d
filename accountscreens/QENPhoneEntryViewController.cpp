/*
 * Builds a scrolling form in viewDidLoad, places it in viewDidLayoutSubviews and turns a tap on
 * the button into a checked number. The tap runs nextStepRegisterAction, which either shows a
 * message and stays or hands the number to the subclass through proceedWithNumber; openCodeScreen
 * is there for the subclass to go on with. That way and the two agreement links share
 * pushAndFreeTheBackSwipe. Layout dereferences the views, so viewDidLoad must have run before it.
 */
#include "accountscreens/QENPhoneEntryViewController.h"

#include "account/QENUserCenterConfig.h"
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "accountscreens/QENCopyrightStatementViewController.h"
#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENLoginSteps.h"
#include "accountscreens/QENNavigationItem.h"
#include "accountscreens/QENTextInput.h"
#include "platform/foundation/Unicode.h"
#include "platform/ui/NavigationController.h"
#include "shellui/WeakCall.h"

namespace {

constexpr double kEntrySide = 16;
constexpr double kTipTop = 24;
constexpr double kTipHeight = 20;
constexpr double kCardGap = 12;
constexpr double kEntryCardHeight = 45;
constexpr double kPrefixWidth = 30;
constexpr double kEntryButtonGap = 27;
constexpr double kEntryButtonHeight = 44;
constexpr double kAgreementHeight = 40;

} // namespace

void QENPhoneEntryViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    const auto& config = QENUserCenterConfig::sharedInstance();
    // navigationTitle is pure virtual here; asking for it in viewDidLoad and not in a constructor
    // is what lets the subclass answer.
    QENNavigationItem::customNavigationTitle(navigationItem(), navigationTitle(), 17, config.navTitleColor);
    // The handlers below get a weak pointer, because the page owns the controls that hold them and
    // a strong one would close a cycle. shared_from_this needs the page to be held by a shared_ptr
    // already.
    std::weak_ptr<QENPhoneEntryViewController> weak
        = std::static_pointer_cast<QENPhoneEntryViewController>(shared_from_this());

    QENFormLook::addScroll(*view(), m_scrollView, m_canvasView, weakCall(weak, &Self::hideKeyboard));

    m_tipLabel = std::make_shared<ui::Label>();
    m_tipLabel->setText(kTip);
    m_tipLabel->setFont(ui::Font::systemFont(14));
    m_tipLabel->setTextColor(ui::Color::rgb(0x66, 0x66, 0x66));
    m_tipLabel->setNumberOfLines(0);
    m_canvasView->addSubview(m_tipLabel);

    m_inputAreaView = QENFormLook::whiteCard();
    m_canvasView->addSubview(m_inputAreaView);
    m_line1 = QENFormLook::hairline();
    m_line2 = QENFormLook::hairline();
    // The prefix is a label apart from the field, so its "+86" is not in the field's text or in
    // the number handed on.
    m_prefixLabel = std::make_shared<ui::Label>();
    m_prefixLabel->setText("+86");
    m_prefixLabel->setFont(ui::Font::systemFont(16));
    m_prefixLabel->setTextColor(QENFormLook::textColor());
    m_prefixLabel->setTextAlignment(ui::TextAlignment::Right);
    m_mobileField = QENFormLook::textField("请输入您的手机号码");
    m_mobileField->setKeyboardType(ui::KeyboardType::NumberPad);
    m_mobileField->setReturnKeyType(ui::ReturnKeyType::Done);
    m_mobileField->setDelegate(weak);
    m_mobileField->addTarget(
        weak,
        [](Self& self, ui::Control& field) {
            // This looks at the raw text, so a lone space already enables the button;
            // nextStepRegisterAction does the real checks.
            self.m_finishButton->setEnabled(!static_cast<ui::TextField&>(field).text().empty());
        },
        ui::ControlEventEditingChanged);
    for (const auto& view :
        std::initializer_list<std::shared_ptr<ui::View>> { m_line1, m_line2, m_prefixLabel, m_mobileField })
        m_inputAreaView->addSubview(view);

    m_finishButton = QENFormLook::mainButton("下一步", weakCall(weak, &Self::nextStepRegisterAction));
    m_canvasView->addSubview(m_finishButton);

    m_agreementLabel = std::make_shared<QENMarkupLabel>();
    m_agreementLabel->setNumberOfLines(0);
    auto styles = QENFormLook::noteStyles();
    // The two keys must match the tag names in kAgreementMarkup, or the titles lose their tap
    // handlers.
    styles["servicesProtocol"] = { std::nullopt, std::nullopt, weakCall(weak, &Self::showProtocol) };
    styles["privacyStatement"] = { std::nullopt, std::nullopt, weakCall(weak, &Self::showStatement) };
    m_agreementLabel->setMarkup(kAgreementMarkup, std::move(styles));
    m_canvasView->addSubview(m_agreementLabel);
}

void QENPhoneEntryViewController::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    const double width = bounds.width();
    QENFormLook::layoutScroll(*m_scrollView, *m_canvasView, bounds);
    m_tipLabel->setFrame({ kEntrySide, kTipTop, std::max(0.0, width - kEntrySide), kTipHeight });
    // The rows stack from here: the card starts at 24 + 20 + 12 = 56, the button at 56 + 45 + 27 =
    // 128 and the agreement at 128 + 44 + 12 = 184.
    const double cardTop = kTipTop + kTipHeight + kCardGap;
    QENFormLook::layoutCard(*m_inputAreaView, *m_line1, *m_line2, { 0, cardTop, width, kEntryCardHeight });
    m_prefixLabel->setFrame({ kEntrySide, 0, kPrefixWidth, kEntryCardHeight });
    // The field begins at 16 + 30 + 16 = 62; at a width of 320 it is 320 - 62 - 16 = 242 wide. The
    // floor of zero keeps a very narrow view from giving a negative width.
    const double fieldLeft = kEntrySide + kPrefixWidth + kEntrySide;
    m_mobileField->setFrame(
        { fieldLeft, 0, std::max(0.0, width - fieldLeft - kEntrySide), kEntryCardHeight });
    const double buttonTop = cardTop + kEntryCardHeight + kEntryButtonGap;
    m_finishButton->setFrame({ 0, buttonTop, width, kEntryButtonHeight });
    m_agreementLabel->setFrame({ kEntrySide, buttonTop + kEntryButtonHeight + kCardGap,
        std::max(0.0, width - 2 * kEntrySide), kAgreementHeight });
}

void QENPhoneEntryViewController::hideKeyboard() { m_mobileField->resignFirstResponder(); }

void QENPhoneEntryViewController::nextStepRegisterAction()
{
    hideKeyboard();
    const std::string number = QENLoginSteps::withoutSpaces(m_mobileField->text());
    // Counted after the spaces are gone: "138 0000 0000" gives 11, while a field of nothing but
    // spaces gives 0 and is reported as missing. Length is tested before the number's form so that
    // a short or long entry gets its own message.
    const auto length = foundation::Unicode::toUtf16(number).size();
    if (length != 11) {
        showHUDWithLabelText(number.empty() ? kNumberMissing : kWrongLength);
        return;
    }
    if (!QENTextInput::isChinesePhoneNumber2(number)) {
        showHUDWithLabelText(kNotAMobile);
        return;
    }
    proceedWithNumber(number);
}

void QENPhoneEntryViewController::openCodeScreen(const std::string& number)
{
    auto code = QENCheckIdentifyingCodeViewController::initWithPhoneNumber(number);
    code->setDelegate(m_delegate);
    pushAndFreeTheBackSwipe(code);
}

void QENPhoneEntryViewController::pushAndFreeTheBackSwipe(const std::shared_ptr<ui::ViewController>& screen)
{
    // Without a navigation controller there is nowhere to push to, and the tap has no effect.
    auto* navigation = navigationController();
    if (!navigation)
        return;
    navigation->pushViewController(screen, true);
    // An empty delegate leaves nobody to refuse the back swipe on the pushed page.
    if (auto swipe = navigation->interactivePopGestureRecognizer())
        swipe->setDelegate({});
}

void QENPhoneEntryViewController::showProtocol()
{
    openStatement("使用协议", QENUserCenterConfig::sharedInstance().protocol);
}

void QENPhoneEntryViewController::showStatement()
{
    openStatement("隐私声明", QENUserCenterConfig::sharedInstance().statement);
}

void QENPhoneEntryViewController::openStatement(
    const std::string& title, const std::optional<std::string>& content)
{
    auto page = std::make_shared<QENCopyrightStatementViewController>();
    // The text is optional and goes on as it is, so a config without one still opens the page
    // under its title.
    page->setContent(content);
    page->setNavTitle(title);
    pushAndFreeTheBackSwipe(page);
}
