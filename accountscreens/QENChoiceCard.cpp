/*
 * Lays out two stacked choice rows and routes a tap in either one to a single callback. Creation
 * goes through make, because build needs the card to be shared already to form the weak pointer
 * its button handlers carry. A tap marks the row first and then reports the tag, so an owner that
 * marks the same tag again changes nothing further. Row geometry is worked out afresh from the
 * card's bounds at each layout.
 */
#include "accountscreens/QENChoiceCard.h"

#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENImageHelper.h"

namespace {

constexpr double kChoiceSide = 16;
constexpr double kChoiceLogo = 25;
constexpr double kChoiceLogoGap = 10;

std::shared_ptr<ui::ImageView> imageView(const char* name)
{
    auto view = std::make_shared<ui::ImageView>();
    view->setImage(QENImageHelper::imageNamed(std::string(name)));
    return view;
}

} // namespace

std::shared_ptr<QENChoiceCard> QENChoiceCard::make(std::function<void(int tag)> chosen)
{
    auto card = std::make_shared<QENChoiceCard>(std::move(chosen));
    card->build();
    return card;
}

QENChoiceCard::QENChoiceCard(std::function<void(int tag)> chosen)
    : m_chosen(std::move(chosen))
{
    setBackgroundColor(ui::Color::white(1));
    setUserInteractionEnabled(true);
}

void QENChoiceCard::build()
{
    // The card owns its buttons, so a strong pointer in their handlers would form a cycle and keep
    // the card alive.
    std::weak_ptr<QENChoiceCard> weak = std::static_pointer_cast<QENChoiceCard>(shared_from_this());
    auto label = [] {
        auto made = std::make_shared<ui::Label>();
        made->setFont(ui::Font::systemFont(16));
        made->setTextColor(QENFormLook::textColor());
        return made;
    };
    auto button = [weak](int tag) {
        auto made = ui::Button::make();
        made->setTag(tag);
        made->addTarget(
            weak,
            [tag](QENChoiceCard& self) {
                self.mark(tag);
                // Calling an empty std::function would throw; without a callback the row is still
                // marked.
                if (self.m_chosen)
                    self.m_chosen(tag);
            },
            ui::ControlEventTouchUpInside);
        return made;
    };
    m_mobileLogo = imageView("icon_binding_mobilelogo");
    m_mobileCornerMark = imageView("icon_binding_bindingcornermark");
    // Both marks start hidden, so no row looks chosen before the first call to mark.
    m_mobileCornerMark->setHidden(true);
    m_mobileDetailLabel = label();
    m_selectMobileBtn = button(kPhoneTag);
    m_middleLine = QENFormLook::hairline();
    m_emailLogo = imageView("icon_binding_emaillogo");
    m_emailCornerMark = imageView("icon_binding_bindingcornermark");
    m_emailCornerMark->setHidden(true);
    m_emailDetailLabel = label();
    m_selectEmailBtn = button(kEmailTag);
    // The explicit list type brings the labels, images and buttons to one base pointer type. Each
    // button follows the label whose frame it shares.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_mobileLogo,
             m_mobileCornerMark, m_mobileDetailLabel, m_selectMobileBtn, m_middleLine, m_emailLogo,
             m_emailCornerMark, m_emailDetailLabel, m_selectEmailBtn })
        addSubview(view);
}

void QENChoiceCard::setTexts(const std::string& phoneText, const std::string& emailText)
{
    m_mobileDetailLabel->setText(phoneText);
    m_emailDetailLabel->setText(emailText);
}

// A tag that belongs to neither row leaves both marks as they were.
void QENChoiceCard::mark(int tag)
{
    if (tag == kPhoneTag) {
        m_emailCornerMark->setHidden(true);
        m_mobileCornerMark->setHidden(false);
    } else if (tag == kEmailTag) {
        m_emailCornerMark->setHidden(false);
        m_mobileCornerMark->setHidden(true);
    }
}

void QENChoiceCard::layoutSubviews()
{
    ui::View::layoutSubviews();
    const double width = bounds().width();
    const double half = bounds().height() / 2;
    m_middleLine->setFrame({ kChoiceSide, half, std::max(0.0, width - kChoiceSide), QENFormLook::pixel() });
    const double textX = kChoiceSide + kChoiceLogo + kChoiceLogoGap;
    // Keeps one side margin between text and corner mark: at width 320 the text starts at 51 and
    // is 228 wide, ending at 279, while the mark starts at 295. Below width 92 the result is held
    // at 0.
    const double textWidth = std::max(0.0, width - kChoiceLogo - kChoiceSide - textX);
    const double markX = width - kChoiceLogo;
    m_mobileDetailLabel->setFrame({ textX, 0, textWidth, half });
    m_emailDetailLabel->setFrame({ textX, half, textWidth, half });
    // Logos are centred in their rows and marks sit on the row's bottom edge. At height 88 each
    // row is 44, so the logos start at 9.5 and 53.5 and the marks at 19 and 63.
    m_mobileLogo->setFrame({ kChoiceSide, (half - kChoiceLogo) / 2, kChoiceLogo, kChoiceLogo });
    m_emailLogo->setFrame({ kChoiceSide, half + (half - kChoiceLogo) / 2, kChoiceLogo, kChoiceLogo });
    m_mobileCornerMark->setFrame({ markX, half - kChoiceLogo, kChoiceLogo, kChoiceLogo });
    m_emailCornerMark->setFrame({ markX, 2 * half - kChoiceLogo, kChoiceLogo, kChoiceLogo });
    // Copies the label frames, so this must come after they are set.
    m_selectMobileBtn->setFrame(m_mobileDetailLabel->frame());
    m_selectEmailBtn->setFrame(m_emailDetailLabel->frame());
}
