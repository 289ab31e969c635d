// UmengManager sends the analytics service's activation ping once per launch:
// one GET of "/ping/<analytics key>/?devicename=..&mac=..&idfa=..&idfv=..",
// fire and forget. Nothing is kept, retried or reported.
#pragma once

#include <optional>
#include <string>

class UmengManager {
public:
    static UmengManager& sharedManager();

    void initUmengTrack();
    // The ping's address as initUmengTrack sends it.
    std::string trackURL();

    std::optional<std::string> macString();
    std::string idfaString();
    std::string idfvString();

private:
    UmengManager() = default;
};
