#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Skyhop {

// Cuts items into consecutive pages of `pageSize` (the last page may be shorter; no items, no pages).
template <class T>
std::vector<std::vector<T>> SplitIntoPages(const std::vector<T>& items, std::int32_t pageSize) {
    std::vector<std::vector<T>> pages;
    if (pageSize <= 0) return pages;
    const std::size_t size = std::size_t(pageSize);
    for (std::size_t begin = 0; begin < items.size(); begin += size) {
        const std::size_t end = std::min(items.size(), begin + size);
        pages.emplace_back(items.begin() + std::ptrdiff_t(begin), items.begin() + std::ptrdiff_t(end));
    }
    return pages;
}

// Splits a sequence of items into pages of a fixed size and walks them, wrapping from the last page to
// the first and back. Before Fill there are no pages and every query yields none.
template <class T>
class ContentPagesDelegate {
public:
    // The pages of one Fill.
    struct LevelsPagesBundle {
        std::vector<std::vector<T>> Pages;
    };

    // A pager putting `pageCount` items on each page (the size of a page, not the number of pages).
    explicit ContentPagesDelegate(std::int32_t pageCount) : _pageCount(pageCount) {}

    // Items per page.
    std::int32_t pageCount() const { return _pageCount; }
    // Index of the current page (starts at 0).
    std::int32_t CurrentPage() const { return _currentPage; }

    // Replaces the pages with `items` cut into runs of pageCount(); CurrentPage is left as it was.
    void Fill(const std::vector<T>& items) {
        _pagesBundle = LevelsPagesBundle{SplitIntoPages(items, _pageCount)};
    }
    // Number of pages; 0 before Fill.
    std::int32_t PagesCount() const { return _pagesBundle ? std::int32_t(_pagesBundle->Pages.size()) : 0; }
    // The items of the current page; none before Fill, with no pages, or when a later Fill left
    // CurrentPage past the last page.
    std::optional<std::vector<T>> CurrentPageItems() const {
        if (!_pagesBundle || _currentPage < 0 || _currentPage >= PagesCount()) return std::nullopt;
        return _pagesBundle->Pages[std::size_t(_currentPage)];
    }
    // One page back (the first page goes to the last); the items of the new page.
    std::optional<std::vector<T>> ToLeft() { return ChangePage(-1); }
    // One page on (the last page goes to the first); the items of the new page.
    std::optional<std::vector<T>> ToRight() { return ChangePage(+1); }

private:
    std::optional<std::vector<T>> ChangePage(std::int32_t direction) {
        // With no pages there is nowhere to go, and CurrentPage stays for a later Fill.
        if (!_pagesBundle || PagesCount() == 0) return std::nullopt;
        _currentPage += direction;
        if (_currentPage < 0) _currentPage = PagesCount() - 1;
        if (_currentPage > PagesCount() - 1) _currentPage = 0;
        return CurrentPageItems();
    }

    const std::int32_t _pageCount;
    std::optional<LevelsPagesBundle> _pagesBundle;
    std::int32_t _currentPage = 0;
};

}  // namespace Skyhop
