// ReadingSession opens a book of the stand-in book service on the reading
// screen, as the shelf does: it starts the stand-in in-process (once per
// run), downloads the book's record, catalogue and chapter texts into the
// app's home, and pushes the reading screen at the book's reading chapter.
#pragma once

#include "platform/ui/Window.h"
#include "reader/DUVOFolivo.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "tools/bookservice/BookService.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class ReadingSession {
public:
    ReadingSession();
    ~ReadingSession();

    // The error, or nothing when the book is open on the window.
    std::optional<std::string> openBook(ui::Window& window, const std::string& bookId);
    std::shared_ptr<DUVOFolivo> screen() const { return m_screen; }

    // The stand-in's data: READER_BOOKSERVICE_DATA, else the source tree's.
    static std::filesystem::path dataFolder();

private:
    std::optional<std::string> startService();
    std::optional<std::string> download(const std::string& bookId);

    std::unique_ptr<bookservice::BookService> m_service;
    std::shared_ptr<DUVOFolivo> m_screen;
    std::shared_ptr<DUVOBaseNavCtrl> m_navigation;
};
