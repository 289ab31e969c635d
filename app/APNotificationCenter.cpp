#include "app/APNotificationCenter.h"

namespace {

struct Record {
    std::vector<std::string> shown;
    std::vector<std::string> visible;
};

Record& record()
{
    static Record instance;
    return instance;
}

} // namespace

void APNotificationCenter::showMessage(const std::string& text, int hideAfterSeconds)
{
    (void)hideAfterSeconds;
    record().shown.push_back(text);
    record().visible.push_back(text);
}

void APNotificationCenter::showMessage(const std::string& text)
{
    showMessage(text, kDefaultHideAfterSeconds);
}

void APNotificationCenter::showLoading()
{
    showLoadingMessage(kLoadingText);
}

void APNotificationCenter::showLoadingMessage(const std::string& text)
{
    record().shown.push_back(text);
    record().visible.push_back(text);
}

void APNotificationCenter::hideLoading()
{
    record().visible.clear();
}

std::vector<std::string> APNotificationCenter::shownMessages()
{
    return record().shown;
}

std::vector<std::string> APNotificationCenter::visibleIndicators()
{
    return record().visible;
}

void APNotificationCenter::clearRecord()
{
    record().shown.clear();
    record().visible.clear();
}
