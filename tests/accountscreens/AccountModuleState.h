// AccountModuleState is the process-wide state the account screens and their
// tests change. It is taken when made (after the session configured the
// module, once a process) and put back by restore(), so a test leaves the
// process as it found it.
#pragma once

#include "account/DUVOApplication.h"
#include "account/QENUserCenterConfig.h"
#include "account/QENUserInfo.h"
#include "account/session/AccountPageLinks.h"
#include "account/session/AccountScreenLinks.h"
#include "accountscreens/QENRecoverPasswordLink.h"
#include "platform/services/QQOpenPlatform.h"
#include "platform/ui/Screen.h"
#include "platform/ui/URLOpener.h"
#include "platform/web/WebView.h"

#include <memory>

// The module's configuration and account record, the links other pages open
// screens through, the session's user and login style, the QQ client, the
// screen, and the hooks a test may install (web engine, URL handler,
// recovery maker), which start empty in a process.
class AccountModuleState {
public:
    AccountModuleState()
        : m_config(configuredModule())
        , m_info(QENUserInfo::sharedInstance())
        , m_screenLinks(AccountScreenLinks::shared())
        , m_pageLinks(AccountPageLinks::shared())
        , m_user(DUVOApplication::sharedApplication().user())
        , m_selectLoginStyle(DUVOApplication::sharedApplication().selectLoginStyle())
        , m_syncRecentRead(DUVOApplication::sharedApplication().syncRecentRead())
        , m_qqInstalled(services::QQOpenPlatform::iphoneQQInstalled())
        , m_qqSingleSignOn(services::QQOpenPlatform::iphoneQQSupportSSOLogin())
        , m_screenSize(ui::Screen::main().bounds().size)
        , m_screenScale(ui::Screen::main().scale())
    {
    }
    void restore()
    {
        QENUserCenterConfig::sharedInstance() = m_config;
        QENUserInfo::sharedInstance() = m_info;
        AccountScreenLinks::shared() = m_screenLinks;
        AccountPageLinks::shared() = m_pageLinks;
        auto& session = DUVOApplication::sharedApplication();
        if (session.user() != m_user)
            session.setUser(m_user);
        session.setSelectLoginStyle(m_selectLoginStyle);
        session.setSyncRecentRead(m_syncRecentRead);
        services::QQOpenPlatform::setClient(m_qqInstalled, m_qqSingleSignOn);
        ui::Screen::main().setSize(m_screenSize);
        ui::Screen::main().setScale(m_screenScale);
        web::WebView::setEngineFactory(nullptr);
        ui::URLOpener::setHandler(nullptr);
        QENRecoverPasswordLink::setMaker(nullptr);
    }

private:
    static const QENUserCenterConfig& configuredModule()
    {
        DUVOApplication::sharedApplication();
        return QENUserCenterConfig::sharedInstance();
    }

    QENUserCenterConfig m_config;
    QENUserInfo m_info;
    AccountScreenLinks m_screenLinks;
    AccountPageLinks m_pageLinks;
    std::shared_ptr<User> m_user;
    int m_selectLoginStyle;
    bool m_syncRecentRead;
    bool m_qqInstalled;
    bool m_qqSingleSignOn;
    ui::Size m_screenSize;
    double m_screenScale;
};
