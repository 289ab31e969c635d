// ReaderShare shares the open book from the reading screen through the share
// service: a title, a text and a link by book type, the app's icon or, for
// online books, the book's cover once it has been fetched (http or https
// only, at most kCoverLimitBytes), and the events of the platform chosen.
// A failed share shows "分享失败". Main thread only.
#pragma once

#include <cstdint>
#include <string>

class DUVOFolivo;

class ReaderShare {
public:
    static constexpr const char* kImageName = "180.png";
    static constexpr const char* kFailedText = "分享失败";
    static constexpr std::uint64_t kCoverLimitBytes = 4u << 20;

    struct Texts {
        std::string title;
        std::string text;
        std::string link;
    };
    // What the open book is shared with.
    static Texts texts();
    // The book service's scheme and host, without a trailing slash.
    static std::string serviceHost();

    static void share(DUVOFolivo& screen);
};
