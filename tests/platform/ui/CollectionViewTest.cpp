/*
 * Checks how a collection view updates its cells when items are inserted, deleted or reloaded, and
 * when it scrolls. The fixture builds a small grid over NamedItems, whose sections a test replaces
 * before it reports the matching index paths. Tests identify cells by name and by pointer, to tell
 * a view that was kept from a fresh one, and compare model values with presentation values to
 * catch animations at their start. They then advance the clock by the update duration, and
 * expectSettledOn() compares the final grid with the expected sections.
 */
#include "platform/ui/CollectionView.h"
#include "tests/platform/ui/UiTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ui;

namespace {

using Sections = std::vector<std::vector<std::string>>;

// A cell that remembers which item it was configured for.
class NamedCell : public CollectionViewCell {
public:
    std::string name;
};

class NamedItems : public CollectionViewDataSource {
public:
    Sections sections;
    int numberOfSections(CollectionView&) override { return static_cast<int>(sections.size()); }
    int numberOfItems(CollectionView&, int section) override
    {
        return static_cast<int>(sections[static_cast<std::size_t>(section)].size());
    }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& view, IndexPath indexPath) override
    {
        // The cast is unchecked and relies on build() registering a NamedCell factory under this
        // identifier.
        auto cell = std::static_pointer_cast<NamedCell>(view.dequeueReusableCell("cell", indexPath));
        // Set on each request, since a dequeued cell may have served another item and still bear
        // its name.
        cell->name
            = sections[static_cast<std::size_t>(indexPath.section)][static_cast<std::size_t>(indexPath.row)];
        return cell;
    }
};

// Three 100-point items to a line, one line per section of three.
class CollectionViewTest : public testsupport::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        build();
    }

    // A fresh collection view on the first sections.
    void build(double height = 667)
    {
        items = std::make_shared<NamedItems>();
        auto layout = std::make_shared<CollectionViewFlowLayout>();
        // Three items take 300 of the 375 points and a fourth would need 400, so each section of
        // three fills one line.
        layout->itemSize = { 100, 100 };
        // With no gap between lines the second section starts at y 100, a position a later test
        // counts on.
        layout->minimumLineSpacing = 0;
        collection = std::make_shared<CollectionView>(Rect { 0, 0, 375, height }, layout);
        collection->registerCell("cell", [] { return std::make_shared<NamedCell>(); });
        items->sections = { { "A", "B", "C" }, { "D", "E", "F" } };
        collection->setDataSource(items);
        collection->layoutIfNeeded();
    }

    // The cell view showing each item, by name.
    std::map<std::string, std::shared_ptr<CollectionViewCell>> cellsByName() const
    {
        std::map<std::string, std::shared_ptr<CollectionViewCell>> cells;
        // Names must differ between items, or a later cell would replace an earlier one in the
        // map.
        for (const auto& cell : collection->visibleCells())
            cells[std::static_pointer_cast<NamedCell>(cell)->name] = cell;
        return cells;
    }

    // Every item of `sections` has a cell showing it at its place, settled.
    void expectSettledOn(const Sections& sections)
    {
        // A failed ASSERT ends this helper but not the test that called it.
        ASSERT_EQ(collection->numberOfSections(), static_cast<int>(sections.size()));
        std::size_t shown = 0;
        for (int s = 0; s < static_cast<int>(sections.size()); ++s) {
            for (int r = 0; r < static_cast<int>(sections[static_cast<std::size_t>(s)].size()); ++r) {
                SCOPED_TRACE(testing::Message() << "item " << s << "." << r);
                auto cell = std::static_pointer_cast<NamedCell>(collection->cellForItem({ s, r }));
                ASSERT_TRUE(cell);
                EXPECT_EQ(cell->name, sections[static_cast<std::size_t>(s)][static_cast<std::size_t>(r)]);
                EXPECT_EQ(cell->superview().get(), collection.get());
                EXPECT_EQ(cell->presentationFrame(), collection->layoutAttributesForItem({ s, r })->frame);
                EXPECT_EQ(cell->presentationAlpha(), 1);
                ++shown;
            }
        }
        // An equal count rules out leftover cells of deleted items. It also means that this check
        // suits grids whose items all fit on screen.
        EXPECT_EQ(collection->visibleCells().size(), shown);
    }

    std::shared_ptr<NamedItems> items;
    std::shared_ptr<CollectionView> collection;
};

TEST_F(CollectionViewTest, batchUpdatesMoveKeptCellsFromTheirOldPlacesAndFadeTheOthers)
{
    struct Case {
        const char* name;
        Sections after;
        std::vector<IndexPath> deletes; // old index paths
        std::vector<IndexPath> inserts; // new index paths
    };
    // A move is written as a delete of the old path and an insert of the new one. In the third
    // case A leaves 0.0 and comes back at 0.2, while B and C slide forward by one.
    const Case cases[] = {
        { "deletes in both sections", { { "B", "C" }, { "D", "F" } }, { { 0, 0 }, { 1, 1 } }, {} },
        { "inserts in both sections", { { "X", "A", "B", "C" }, { "D", "E", "F", "Y" } }, {},
            { { 0, 0 }, { 1, 3 } } },
        { "a move within a section", { { "B", "C", "A" }, { "D", "E", "F" } }, { { 0, 0 } }, { { 0, 2 } } },
        { "a move across sections", { { "B", "C" }, { "D", "A", "E", "F" } }, { { 0, 0 } }, { { 1, 1 } } },
        { "an emptied section and a deleted last item", { {}, { "D", "E" } },
            { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 1, 2 } }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        auto before = cellsByName();
        // Frames are copied now because the update changes the very views that the map above
        // points to.
        std::map<std::string, Rect> oldFrames;
        for (const auto& [name, cell] : before)
            oldFrames[name] = cell->frame();
        // The deleted views are looked up before the update, while the old paths still name them.
        std::vector<std::shared_ptr<CollectionViewCell>> deleted;
        for (auto path : c.deletes)
            deleted.push_back(collection->cellForItem(path));

        int completions = 0;
        bool finished = false;
        collection->performBatchUpdates(
            [&] {
                items->sections = c.after;
                collection->deleteItems(c.deletes);
                collection->insertItems(c.inserts);
            },
            [&](bool done) { ++completions, finished = done; });

        // Kept items keep their views, which set off from where they were;
        // inserted items fade in at their new place.
        for (int s = 0; s < static_cast<int>(c.after.size()); ++s) {
            for (int r = 0; r < static_cast<int>(c.after[static_cast<std::size_t>(s)].size()); ++r) {
                const auto& name = c.after[static_cast<std::size_t>(s)][static_cast<std::size_t>(r)];
                SCOPED_TRACE(name);
                auto cell = collection->cellForItem({ s, r });
                ASSERT_TRUE(cell);
                bool inserted
                    = std::find(c.inserts.begin(), c.inserts.end(), IndexPath { s, r }) != c.inserts.end();
                if (inserted) {
                    // A moved item counts as inserted too, so it has to get a view other than the
                    // one fading out at its old path.
                    EXPECT_EQ(std::find(deleted.begin(), deleted.end(), cell), deleted.end());
                    EXPECT_EQ(cell->presentationAlpha(), 0);
                    EXPECT_EQ(cell->frame(), collection->layoutAttributesForItem({ s, r })->frame);
                } else {
                    EXPECT_EQ(cell, before[name]);
                    // The model frame is already the new place, while the screen still shows the
                    // old one.
                    EXPECT_EQ(cell->presentationFrame(), oldFrames[name]);
                    EXPECT_EQ(cell->frame(), collection->layoutAttributesForItem({ s, r })->frame);
                }
            }
        }
        // Deleted items' views stay on screen, fading, until the end.
        for (const auto& cell : deleted) {
            EXPECT_EQ(cell->superview().get(), collection.get());
            EXPECT_EQ(cell->presentationAlpha(), 1);
            EXPECT_EQ(cell->alpha(), 0);
        }

        advance(CollectionView::kUpdateAnimationDuration / 2);
        EXPECT_EQ(completions, 0);
        advance(CollectionView::kUpdateAnimationDuration / 2);
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(finished);
        expectSettledOn(c.after);
        for (const auto& cell : deleted)
            EXPECT_FALSE(cell->superview());
    }
}

TEST_F(CollectionViewTest, itemsThatMoveIntoViewStartFromWhereTheyWere)
{
    build(100); // the first section only
    ASSERT_EQ(collection->visibleCells().size(), 3u);
    // Emptying the first section brings the second up from y 100 to 0. Its cells were off screen
    // until now, yet they must start from the place they had in the old layout. No batch is opened
    // here; a single deletion animates by itself.
    items->sections = { {}, { "D", "E", "F" } };
    collection->deleteItems({ { 0, 0 }, { 0, 1 }, { 0, 2 } });
    for (int r = 0; r < 3; ++r) {
        auto cell = collection->cellForItem({ 1, r });
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->frame().y(), 0);
        EXPECT_EQ(cell->presentationFrame().y(), 100);
    }
    advance(CollectionView::kUpdateAnimationDuration);
    expectSettledOn(items->sections);
}

TEST_F(CollectionViewTest, aBatchWhoseCountsDoNotAddUpIsReloadedWithoutAnimation)
{
    struct Case {
        const char* name;
        Sections after;
        std::vector<IndexPath> deletes;
        std::vector<IndexPath> inserts;
    };
    // Old count less deletes plus inserts must give the new count in each section. The first case
    // has 3 items expected and 4 found, the second 4 expected and 3 found. In the third the sum is
    // right, 3 less 1 is 2, but row 5 does not exist. The fourth is off by one in both sections,
    // and the fifth changes the number of sections.
    const Case cases[] = {
        { "an item added without an insert", { { "A", "B", "C", "X" }, { "D", "E", "F" } }, {}, {} },
        { "an insert the data source does not have", { { "A", "B", "C" }, { "D", "E", "F" } }, {},
            { { 0, 1 } } },
        { "a delete of an item past the end", { { "A", "B" }, { "D", "E", "F" } }, { { 0, 5 } }, {} },
        { "a delete counted in the wrong section", { { "A", "B" }, { "D", "E", "F" } }, { { 1, 2 } }, {} },
        { "a section more", { { "A", "B", "C" }, { "D", "E", "F" }, { "G" } }, {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        int completions = 0;
        bool finished = false;
        collection->performBatchUpdates(
            [&] {
                items->sections = c.after;
                collection->deleteItems(c.deletes);
                collection->insertItems(c.inserts);
            },
            [&](bool done) { ++completions, finished = done; });
        // No time has been advanced, so the grid must be settled as soon as the call returns.
        expectSettledOn(c.after);
        advance(0);
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(finished);
    }
}

TEST_F(CollectionViewTest, aNestedBatchSharesTheOuterAnimationAndItsCompletionStillRuns)
{
    std::vector<std::string> completions;
    collection->performBatchUpdates(
        [&] {
            items->sections = { { "B", "C", "X" }, { "D", "E", "F" } };
            collection->deleteItems({ { 0, 0 } });
            collection->performBatchUpdates(
                [&] {
                    // Taken alone this insert does not add up, nor does the outer delete: 3 less 1
                    // plus 1 makes 3 once both are counted together.
                    collection->insertItems({ { 0, 2 } });
                },
                [&](bool finished) { completions.push_back(finished ? "inner" : "inner cut short"); });
        },
        [&](bool finished) { completions.push_back(finished ? "outer" : "outer cut short"); });
    // Alpha 0 shows that the insert is animated and was not answered by a plain reload.
    EXPECT_EQ(collection->cellForItem({ 0, 2 })->presentationAlpha(), 0);
    advance(CollectionView::kUpdateAnimationDuration);
    EXPECT_EQ(completions, (std::vector<std::string> { "inner", "outer" }));
    expectSettledOn({ { "B", "C", "X" }, { "D", "E", "F" } });
}

TEST_F(CollectionViewTest, reloadItemsGivesOnlyThoseItemsFreshCells)
{
    auto before = cellsByName();
    items->sections = { { "A", "b", "C" }, { "D", "E", "f" } };
    collection->reloadItems({ { 0, 1 }, { 1, 2 } });
    auto after = cellsByName();
    for (const char* kept : { "A", "C", "D", "E" })
        EXPECT_EQ(after[kept], before[kept]) << kept;
    EXPECT_FALSE(after.count("B") || after.count("F"));
    ASSERT_TRUE(after.count("b") && after.count("f"));
    EXPECT_EQ(after["b"]->presentationAlpha(), 0);
    advance(CollectionView::kUpdateAnimationDuration);
    expectSettledOn(items->sections);
}

TEST_F(CollectionViewTest, itemsKeepBitmapsOnlyOnceTheGridHasMoved)
{
    // 250 points show at most three lines at rest, while the twelve sections below make 1200
    // points to scroll through.
    build(250);
    Sections many;
    for (int s = 0; s < 12; ++s)
        many.push_back({ "a" + std::to_string(s), "b" + std::to_string(s), "c" + std::to_string(s) });
    items->sections = many;
    collection->reloadData();
    collection->layoutIfNeeded();
    auto keepingBitmaps = [&] {
        std::size_t keeping = 0;
        for (const auto& cell : collection->visibleCells())
            keeping += cell->shouldRasterize() ? 1 : 0;
        return keeping;
    };
    ASSERT_FALSE(collection->visibleCells().empty());
    EXPECT_EQ(keepingBitmaps(), 0u) << "a grid only shown makes no bitmaps";

    auto shownBefore = cellsByName();
    // The first scroll gives bitmaps to the cells already on screen as well as to the line that
    // comes in at the bottom.
    collection->setContentOffset({ 0, 60 });
    collection->layoutIfNeeded();
    EXPECT_EQ(keepingBitmaps(), collection->visibleCells().size());

    // Rows placed by a later move keep theirs from the start.
    collection->setContentOffset({ 0, 700 });
    collection->layoutIfNeeded();
    // From 700 the grid shows sections 7 to 9, and at rest it showed 0 to 2, so no name can be
    // common to both.
    auto shownAfter = cellsByName();
    ASSERT_FALSE(shownAfter.empty());
    for (const auto& [name, cell] : shownAfter)
        EXPECT_FALSE(shownBefore.count(name)) << name << " was on screen before";
    EXPECT_EQ(keepingBitmaps(), collection->visibleCells().size());
}

} // namespace
