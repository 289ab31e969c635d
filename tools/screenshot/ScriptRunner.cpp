/*
 * Turns script lines into actions on one headless host and on the shared reader settings. Each
 * line is split into words, offered first to the reading commands and then to the general ones,
 * and the outcome travels back up as an optional message in which nothing means success. The
 * scene, the reading session and a held curl outlive the line that made them, so later lines
 * depend on earlier ones: show-bars needs scene, turn needs open-book and release needs hold-curl.
 */
#include "tools/screenshot/ScriptRunner.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "reader/controls/OptionViewController.h"
#include "reader/controls/ReaderSettingManager.h"
#include "shellui/APNotificationCenter.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Accepts a word when stod consumes it to the end: "12" gives 12, while "12px" stops after 2 of 4
// characters and gives nothing. Empty, non-numeric and out-of-range texts make stod throw, which
// ends in nothing too, so callers see a single kind of failure.
std::optional<double> number(const std::string& text)
{
    try {
        std::size_t used = 0;
        double value = std::stod(text, &used);
        if (used == text.size())
            return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

ScriptRunner::ScriptRunner(std::filesystem::path outputDir)
    : m_outputDir(std::move(outputDir))
{
}

// Walks the line once with two flags: quoted makes blanks and # ordinary characters, and inWord
// tells an empty word from no word. For example, toast "two words" 3 # note gives toast, two words
// and 3. A quote left open runs to the end of the line.
std::vector<std::string> ScriptRunner::split(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // Set by the quote itself, so that "" yields an empty word instead of vanishing.
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words.push_back(std::exchange(word, {}));
            inWord = false;
        } else if (!quoted && c == '#' && !inWord) {
            // Reached where no word is open, so a#b stays one word.
            break;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::filesystem::path ScriptRunner::output(const std::string& path) const
{
    std::filesystem::path p(path);
    return p.is_absolute() ? p : m_outputDir / p;
}

ScriptRunner::Result ScriptRunner::run(std::istream& script)
{
    std::string line;
    // Blank and comment lines count as well, so the number matches what an editor shows.
    int number = 0;
    while (std::getline(script, line)) {
        ++number;
        Result result = runLine(line);
        if (!result.ok)
            return { false, "line " + std::to_string(number) + ": " + result.message };
    }
    return {};
}

ScriptRunner::Result ScriptRunner::runLine(const std::string& line)
{
    auto words = split(line);
    // An empty line succeeds without reaching execute, which reads w[0] and so relies on at least
    // one word.
    if (words.empty())
        return {};
    if (auto failure = execute(words))
        return { false, *failure };
    return {};
}

std::optional<std::string> ScriptRunner::execute(const std::vector<std::string>& w)
{
    // The outer optional tells whether the command was a reading one, the inner one whether it
    // failed. A reading command that succeeded returns here with an empty inner value and does not
    // fall through to the unknown-command message.
    if (auto reading = executeReading(w))
        return *reading;
    const std::string& command = w[0];
    // A missing word and one that is no number both give nothing, which a command either refuses
    // or replaces with a default through value_or.
    auto argument
        = [&](std::size_t i) -> std::optional<double> { return i < w.size() ? number(w[i]) : std::nullopt; };
    // Takes two neighbouring words: point(3) reads w[3] and w[4], the far end of a drag.
    auto point = [&](std::size_t i) -> std::optional<ui::Point> {
        auto x = argument(i), y = argument(i + 1);
        if (!x || !y)
            return std::nullopt;
        return ui::Point { *x, *y };
    };
    auto& settings = ReaderSettingManager::shareUserDataManager();

    if (command == "scene") {
        if (w.size() != 2 || w[1] != "reader")
            return "unknown scene (known: reader)";
        ReaderScene::connectSettings();
        m_scene = ReaderScene::build(*m_host.keyWindow());
        return std::nullopt;
    }
    if (command == "theme") {
        if (w.size() != 2 || (w[1] != "day" && w[1] != "night"))
            return "theme takes day or night";
        // changeReadingTheme is given no target, so it is called only when the current theme
        // differs. Asking for night while theme() is already 1 changes nothing.
        if (settings.readerSetting()->theme() != (w[1] == "night" ? 1 : 0))
            settings.changeReadingTheme();
        return std::nullopt;
    }
    if (command == "brightness") {
        auto value = argument(1);
        if (!value || *value < 0 || *value > 0.5)
            return "brightness takes a number from 0 to 0.5";
        auto row = settings.readerSetting();
        row->setBrightness(*value);
        // Stored before the notification goes out, so an observer that reads the setting again
        // finds the new value.
        settings.persistentReaderSetting(row);
        foundation::NotificationCenter::defaultCenter().post(
            BrightnessView::kBrightnessDidChangeNotification, nullptr, {});
        foundation::RunLoop::drain();
        return std::nullopt;
    }
    if (command == "show-bars" || command == "hide-bars") {
        if (!m_scene)
            return "no scene";
        command == "show-bars" ? m_scene->showBars() : m_scene->hideBars();
        return std::nullopt;
    }
    if (command == "toast") {
        if (w.size() < 2)
            return "toast takes a text and, optionally, seconds";
        // Seconds are cut to whole ones, 2.9 becoming 2, and a third word that is no number falls
        // back to the default instead of failing.
        APNotificationCenter::showMessage(
            w[1], static_cast<int>(argument(2).value_or(APNotificationCenter::kDefaultHideAfterSeconds)));
        return std::nullopt;
    }
    if (command == "loading") {
        w.size() > 1 ? APNotificationCenter::showLoadingMessage(w[1]) : APNotificationCenter::showLoading();
        return std::nullopt;
    }
    if (command == "hide-loading") {
        APNotificationCenter::hideLoading();
        return std::nullopt;
    }
    if (command == "tap") {
        auto p = point(1);
        if (!p)
            return "tap takes x y";
        if (!m_host.tap(*p))
            return "nothing takes a touch there";
        return std::nullopt;
    }
    if (command == "tap-text") {
        if (w.size() != 2 || !m_host.tapText(w[1]))
            return "no visible view shows that text";
        return std::nullopt;
    }
    if (command == "tap-tag") {
        auto tag = argument(1);
        if (!tag || !m_host.tapTag(static_cast<int>(*tag)))
            return "no visible view has that tag";
        return std::nullopt;
    }
    if (command == "tap-class") {
        // Without a third word, or with one that is no number, index 0 is asked for. A missing
        // class name leaves view null and ends in the same message as a class not found.
        int index = w.size() > 2 ? static_cast<int>(argument(2).value_or(0)) : 0;
        auto view = w.size() > 1 ? m_host.findByClass(w[1], index) : nullptr;
        if (!view || !m_host.tap(*view))
            return "no visible view of that class";
        return std::nullopt;
    }
    if (command == "drag") {
        auto from = point(1), to = point(3);
        if (!from || !to)
            return "drag takes x1 y1 x2 y2 [seconds]";
        // Words 1 to 4 are the two ends and word 5 the seconds, 0.25 when absent or not a number.
        m_host.drag(*from, *to, 8, argument(5).value_or(0.25));
        return std::nullopt;
    }
    if (command == "advance") {
        auto seconds = argument(1);
        if (!seconds || *seconds < 0)
            return "advance takes seconds";
        m_host.advance(*seconds);
        return std::nullopt;
    }
    if (command == "expect-text") {
        if (w.size() != 2 || !m_host.findByText(w[1]))
            return "text not on screen: " + (w.size() > 1 ? w[1] : std::string());
        return std::nullopt;
    }
    if (command == "dump") {
        std::string tree = m_host.dumpTree();
        if (w.size() < 2) {
            std::cout << tree;
            return std::nullopt;
        }
        std::ofstream out(output(w[1]));
        out << tree;
        // A file that could not be opened leaves the stream failed through the write, so this one
        // test covers opening as well.
        return out ? std::nullopt : std::optional<std::string>("cannot write " + w[1]);
    }
    if (command == "screenshot") {
        if (w.size() != 2)
            return "screenshot takes a file name";
        if (!m_host.saveScreenshot(output(w[1])))
            return "cannot write " + w[1];
        return std::nullopt;
    }
    return "unknown command " + command;
}

// The outer optional is set as soon as a command name matches, even when its arguments are wrong,
// so a bad argument is reported here and not as an unknown command. The touch commands derive
// their points from the window's bounds.
std::optional<std::optional<std::string>> ScriptRunner::executeReading(const std::vector<std::string>& w)
{
    using Failure = std::optional<std::string>;
    const std::string& command = w[0];
    auto& settings = ReaderSettingManager::shareUserDataManager();
    auto argument = [&](std::size_t i) { return i < w.size() ? number(w[i]) : std::nullopt; };
    // Reads the current row, applies the change and persists it whole, so settings the command
    // does not name keep their values.
    auto store = [&](auto change) {
        auto row = settings.readerSetting();
        change(*row);
        settings.persistentReaderSetting(row);
    };
    const ui::Rect screen = m_host.keyWindow()->bounds();
    const double width = screen.width(), height = screen.height();

    if (command == "pagemode") {
        static const char* const kStyles[] = { "curl", "scroll", "none" };
        // Either spelling works: scroll and 1 both give 1. With a missing or extra word no
        // comparison holds and style stays -1, which is the failure test.
        int style = -1;
        for (int i = 0; i < 3; ++i)
            if (w.size() == 2 && (w[1] == kStyles[i] || w[1] == std::to_string(i)))
                style = i;
        if (style < 0)
            return Failure("pagemode takes curl, scroll or none");
        store([&](ReaderSetting& row) { row.setPagemode(style); });
        return Failure();
    }
    if (command == "background") {
        auto index = argument(1);
        if (!index || *index < 0 || *index > 4)
            return Failure("background takes 0 to 4");
        // The range test sees the number as written and the fraction is dropped afterwards: 2.7
        // stores 2, while 4.5 is refused.
        store([&](ReaderSetting& row) { row.setBackgroundColor(static_cast<int>(*index)); });
        foundation::NotificationCenter::defaultCenter().post(
            ReaderSettingManager::kReadingModeChangedNotification, nullptr,
            { { ReaderSettingManager::kTypeKey, ReaderSettingManager::kTypeOptionViewController } });
        m_host.advance(0.1);
        return Failure();
    }
    if (command == "font-size") {
        auto size = argument(1);
        if (!size || *size < 12 || *size > 30)
            return Failure("font-size takes 12 to 30");
        store([&](ReaderSetting& row) { row.setFontsize(static_cast<int>(*size)); });
        foundation::NotificationCenter::defaultCenter().post(
            OptionViewController::kFontSizeDidChangeNotification);
        // Moves the clock a little, so that timed work started by the notification can run before
        // the next line.
        m_host.advance(0.1);
        return Failure();
    }
    if (command == "open-book") {
        if (w.size() != 2)
            return Failure("open-book takes a book id of the stand-in");
        // The help overlay belongs to a first opening, not to screenshots.
        foundation::UserDefaults::standard().setBool(DUVOFolivo::kFirstOpenReaderViewKey, true);
        // Made on first use and kept, so a second open-book goes through the same session.
        if (!m_reading)
            m_reading = std::make_unique<ReadingSession>();
        if (auto failure = m_reading->openBook(*m_host.keyWindow(), w[1]))
            return Failure(*failure);
        m_host.advance(0.1);
        return Failure();
    }
    if (command == "turn") {
        if (w.size() != 2 || (w[1] != "next" && w[1] != "previous"))
            return Failure("turn takes next or previous");
        if (!m_reading || !m_reading->screen())
            return Failure("no book is open");
        // Taps 30 in from the side at half height: on a 320 by 480 window, next is (290, 240) and
        // previous (30, 240).
        m_host.tap({ w[1] == "next" ? width - 30 : 30, height / 2 });
        m_host.advance(0.5);
        return Failure();
    }
    if (command == "hold-curl") {
        // A finger from the lower right corner (or the middle of the right
        // edge) moved that share of the way across and held there; the turn
        // is complete when the finger has travelled twice the page's width.
        auto share = argument(1);
        if (!share || *share <= 0 || *share >= 1 || w.size() != 3 || (w[2] != "corner" && w[2] != "edge"))
            return Failure("hold-curl takes a fraction and corner or edge");
        // m_heldAt holds a single point, so a second curl would lose the place where the first
        // must be lifted.
        if (m_holding)
            return Failure("a curl is already held");
        const bool corner = w[2] == "corner";
        const ui::Point from { width - 2, corner ? height - 2 : height / 2 };
        // With 0.25 on a 320 by 480 window, corner moves the finger from (318, 478) to (158,
        // 463.6); edge covers the same 160 across but stays at y 240.
        const ui::Point to { from.x - 2 * width * *share, corner ? from.y - 0.12 * height * *share : from.y };
        m_host.dragWithoutLift(from, to, 12, 0.3);
        m_heldAt = to;
        m_holding = true;
        return Failure();
    }
    if (command == "release") {
        if (!m_holding)
            return Failure("no curl is held");
        // Lifts where the drag ended, since the host gets the position from here; clearing the
        // flag then lets another hold-curl begin.
        m_host.touchUp(m_heldAt);
        m_holding = false;
        m_host.advance(0.6);
        return Failure();
    }
    return std::nullopt;
}
