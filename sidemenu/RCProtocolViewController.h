// RCProtocolViewController shows one of three texts built into the program,
// chosen by `type`: 0 the service agreement ("服务协议"), 1 the privacy
// statement ("隐私声明"), 2 the user agreement of the maker's other service.
// Nothing in the app opens it.
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <memory>
#include <string>

class RCProtocolViewController : public DUVOBaseVCtrl {
public:
    enum Type { ServiceAgreement = 0, PrivacyStatement = 1, OtherServiceAgreement = 2 };
    static constexpr double kMaxTextHeight = 6000;
    static constexpr double kExtraScrollHeight = 100;

    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    // The title and the text of a type (another type reads as the service agreement).
    static std::string titleOf(int type);
    static const std::string& textOf(int type);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void back();
    // The two portrait orientations only.
    bool supportsOrientation(InterfaceOrientation orientation) const;

    std::shared_ptr<ui::ScrollView> scrollView() const { return m_scrollView; }
    std::shared_ptr<ui::Label> textLabel() const { return m_label; }

private:
    int m_type = ServiceAgreement;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::Label> m_label;
};
