// RCProtocolController shows one of the service's legal texts read-only: 2
// the service agreement, 3 the privacy statement, each a UTF-8 text file of
// the app's resources. A missing file leaves the page empty.
#pragma once

#include "platform/ui/TextView.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <optional>
#include <string>

class RCProtocolController : public RCBaseViewController {
public:
    enum Type { ServiceAgreement = 2, PrivacyStatement = 3 };

    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    // The title and resource name of a type; nothing for another type.
    static std::optional<std::string> titleOf(int type);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void back() override;
    std::shared_ptr<ui::TextView> textView() const { return m_textView; }

private:
    int m_type = ServiceAgreement;
    std::shared_ptr<ui::TextView> m_textView;
};
