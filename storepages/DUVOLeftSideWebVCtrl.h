// DUVOLeftSideWebVCtrl is the web page a side-menu row opens. An address on
// the book service's own origins gets the user's encoded "param" (escaped
// once) and the bridge; any other address opens as it is, and the bridge
// never answers it. Back goes back in the page's history, and leaves the page
// at the start of its history or on the invite form.
#pragma once

#include "storepages/RCBookWebViewBaseViewController.h"

#include <string>

class DUVOLeftSideWebVCtrl : public RCBookWebViewBaseViewController {
public:
    static constexpr const char* kInviteFormPath = "/app/index.php?c=invite&a=inviteForm";

    PageKind pageKind() const override { return PageKind::LeftSideWeb; }
    const std::string& link() const { return m_link; }
    void setLink(std::string link) { m_link = std::move(link); }

    void viewDidLoad() override;
    void loadWebView(const std::string& address);
    void dismiss() override;

    // The address to load: with "?param=" or "&param=" and the encoded user
    // when it is on the book service's origins, else unchanged.
    static std::string addressWithUserParam(const std::string& address);

private:
    std::string m_link;
};
