// HotWordsTableViewCell shows the hot words as coloured tags on at most two
// lines, with a grey strip under them. Setting the words adds tags without
// removing earlier ones, so the search page makes a fresh cell per reload.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class HotWordsTableViewCell : public ui::TableViewCell {
public:
    static constexpr double kTagFontSize = 18;
    // Tags whose top lies at or below this are placed but not shown.
    static constexpr double kShownTopLimit = 60;

    HotWordsTableViewCell();
    static std::shared_ptr<HotWordsTableViewCell> make();

    const std::vector<std::string>& hotWords() const { return m_hotWords; }
    // A non-empty list lays the tags out with the colours set before it.
    void setHotWords(std::vector<std::string> words);
    const std::vector<ui::Color>& hotWordsColors() const { return m_hotWordsColors; }
    void setHotWordsColors(std::vector<ui::Color> colors) { m_hotWordsColors = std::move(colors); }
    // Called with the tapped tag's title.
    std::function<void(const std::string&)> selectHotwords;

    // Places one tag after `previous`, adds it when it is on a shown line, and
    // answers its frame.
    ui::Rect addTagWithTitle(const std::string& title, const ui::Color& color, const ui::Rect& previous);

private:
    void initWithHotWords(const std::vector<std::string>& words);

    std::vector<std::string> m_hotWords;
    std::vector<ui::Color> m_hotWordsColors;
};
