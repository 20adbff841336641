/*
 * Checks how a list is cut into fixed-size pages, and how a pager moves through those pages. The
 * pager tests fill a ContentPagesDelegate with the numbers 1 to n, so an item's value shows its
 * place in the list, then step left and right and compare the returned page with the current
 * index. The last test cuts a list of shared level objects with LevelsPagesBundle::Split, which
 * has no current page to track.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "game/CommunityLevelInfo.h"
#include "game/ContentPagesDelegate.h"
#include "game/LevelsPagesBundle.h"

namespace {

using Skyhop::ContentPagesDelegate;
using Pages = std::vector<std::vector<int>>;

// Item i holds i + 1, so with six per page, page p starts at 6p + 1. A count of 0 gives an empty
// list.
std::vector<int> Numbers(int count) {
    std::vector<int> v(std::size_t(count), 0);
    std::iota(v.begin(), v.end(), 1);
    return v;
}

// Every page of a filled pager, read by walking right from page 0 (so the walk itself is checked too).
Pages WalkRight(ContentPagesDelegate<int>& pager) {
    Pages seen;
    // The walk takes the current page as its first, so the pager must still be on page 0. With no
    // pages nothing is added here and the loop does not run.
    if (pager.CurrentPageItems()) seen.push_back(*pager.CurrentPageItems());
    // A move that yields no page is recorded as an empty one, so it shows up as a wrong size at
    // its own index.
    for (int i = 1; i < pager.PagesCount(); ++i) seen.push_back(pager.ToRight().value_or(std::vector<int>{}));
    return seen;
}

TEST(ContentPagesDelegateTest, SplitsIntoRunsOfThePageSizeInOrder) {
    struct Case {
        int items, pageSize;
        std::vector<std::size_t> sizes;
    };
    for (const Case& c : {Case{13, 6, {6, 6, 1}}, Case{6, 6, {6}}, Case{7, 6, {6, 1}}, Case{1, 6, {1}},
                          Case{0, 6, {}}, Case{10, 9, {9, 1}}, Case{9, 9, {9}}}) {
        SCOPED_TRACE(std::to_string(c.items) + " by " + std::to_string(c.pageSize));
        ContentPagesDelegate<int> pager(c.pageSize);
        // pageCount() is the number of items per page; PagesCount() is the number of pages.
        EXPECT_EQ(pager.pageCount(), c.pageSize);
        pager.Fill(Numbers(c.items));
        // Must stop the test on a mismatch, because the loop below indexes c.sizes by page.
        ASSERT_EQ(pager.PagesCount(), int(c.sizes.size()));
        const Pages pages = WalkRight(pager);
        std::vector<int> joined;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            EXPECT_EQ(pages[p].size(), c.sizes[p]) << "page " << p;
            joined.insert(joined.end(), pages[p].begin(), pages[p].end());
        }
        // Sizes alone would miss items that were repeated, dropped or swapped between pages; the
        // joined list would not.
        EXPECT_EQ(joined, Numbers(c.items));
    }
}

TEST(ContentPagesDelegateTest, ThirteenBySixWrapsBothWays) {
    ContentPagesDelegate<int> pager(6);
    pager.Fill(Numbers(13));
    ASSERT_EQ(pager.CurrentPage(), 0);
    // Thirteen items make pages 0 to 2, so going left from 0 wraps to page 2, which holds only 13.
    EXPECT_EQ(pager.ToLeft(), std::optional(std::vector<int>{13}));
    EXPECT_EQ(pager.CurrentPage(), 2);
    EXPECT_EQ(pager.ToRight(), std::optional(std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(pager.CurrentPage(), 0);
    EXPECT_EQ(pager.ToRight(), std::optional(std::vector<int>{7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(pager.CurrentPageItems(), std::optional(std::vector<int>{7, 8, 9, 10, 11, 12}));
}

TEST(ContentPagesDelegateTest, ExactlyOnePageStaysOnItWhicheverWay) {
    ContentPagesDelegate<int> pager(6);
    pager.Fill(Numbers(6));
    EXPECT_EQ(pager.PagesCount(), 1);
    EXPECT_EQ(pager.ToLeft(), std::optional(Numbers(6)));
    EXPECT_EQ(pager.CurrentPage(), 0);
    EXPECT_EQ(pager.ToRight(), std::optional(Numbers(6)));
    EXPECT_EQ(pager.CurrentPage(), 0);
}

TEST(ContentPagesDelegateTest, BeforeFillAndWithoutItemsThereIsNothing) {
    ContentPagesDelegate<int> pager(6);
    EXPECT_EQ(pager.PagesCount(), 0);
    EXPECT_FALSE(pager.CurrentPageItems());
    EXPECT_FALSE(pager.ToLeft());
    EXPECT_FALSE(pager.ToRight());
    EXPECT_EQ(pager.CurrentPage(), 0);

    // Filling with an empty list must look the same as never having filled.
    pager.Fill({});
    EXPECT_EQ(pager.PagesCount(), 0);
    EXPECT_FALSE(pager.CurrentPageItems());
    EXPECT_FALSE(pager.ToRight());
    EXPECT_EQ(pager.CurrentPage(), 0);
}

TEST(ContentPagesDelegateTest, FillKeepsTheCurrentPageEvenPastTheNewLastPage) {
    ContentPagesDelegate<int> pager(6);
    pager.Fill(Numbers(13));
    pager.ToLeft();  // the third page
    // Twenty items make pages of 6, 6, 6 and 2, so index 2 is still valid and now holds 13 to 18.
    pager.Fill(Numbers(20));
    EXPECT_EQ(pager.CurrentPage(), 2);
    EXPECT_EQ(pager.CurrentPageItems(), std::optional(std::vector<int>{13, 14, 15, 16, 17, 18}));

    pager.Fill(Numbers(4));  // one page now; the pager stays on its third
    EXPECT_EQ(pager.CurrentPage(), 2);
    EXPECT_FALSE(pager.CurrentPageItems());
    EXPECT_EQ(pager.ToRight(), std::optional(Numbers(4)));  // past the end wraps to the first
    EXPECT_EQ(pager.CurrentPage(), 0);
}

TEST(LevelsPagesBundleTest, CutsAPackIntoPagesOfNineKeepingTheSameLevels) {
    std::vector<std::shared_ptr<Skyhop::ICommunityLevelInfo>> levels;
    for (int n = 1; n <= 10; ++n) {
        auto info = std::make_shared<Skyhop::CommunityLevelInfo>();
        info->Id = "pack_" + std::to_string(n);
        info->Number = n;
        levels.push_back(info);
    }
    const Skyhop::LevelsPagesBundle ten = Skyhop::LevelsPagesBundle::Split(levels, 9);
    ASSERT_EQ(ten.PagesCount(), 2);
    ASSERT_EQ(ten.Pages[0].size(), 9u);
    ASSERT_EQ(ten.Pages[1].size(), 1u);
    // Compares shared pointers, so the page must hold the very same level object, not an equal
    // copy.
    EXPECT_EQ(ten.Pages[0][0], levels[0]);
    EXPECT_EQ(ten.Pages[1][0], levels[9]);

    // Nine levels fill one page exactly, and no empty second page may follow.
    levels.pop_back();
    EXPECT_EQ(Skyhop::LevelsPagesBundle::Split(levels, 9).PagesCount(), 1);
    EXPECT_EQ(Skyhop::LevelsPagesBundle::Split({}, 9).PagesCount(), 0);
}

}  // namespace
