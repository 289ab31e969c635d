/*
 * Holds one share at a time: presentSheet stores sheet and delegate, choose may report several
 * picks, and finish ends the exchange by giving the delegate up.
 */
#include "platform/services/ShareService.h"

namespace services {

ShareService& ShareService::shared()
{
    static ShareService service;
    return service;
}

void ShareService::presentSheet(ShareSheet sheet, std::shared_ptr<ShareDelegate> delegate)
{
    m_sheet = std::move(sheet);
    m_delegate = std::move(delegate);
    if (auto presented = m_presented)
        presented(*m_sheet);
}

void ShareService::choose(SharePlatform platform)
{
    if (auto delegate = m_delegate)
        delegate->didSelectPlatform(platform);
}

void ShareService::finish(int responseCode, bool hasData)
{
    // Moved out first, so a second finish reports nothing and a sheet presented from the callback
    // keeps its new delegate.
    auto delegate = std::move(m_delegate);
    if (delegate)
        delegate->didFinishShare(responseCode, hasData);
}

void ShareService::reset()
{
    m_hidden.clear();
    m_sheet.reset();
    m_delegate.reset();
    m_presented = nullptr;
}

} // namespace services
