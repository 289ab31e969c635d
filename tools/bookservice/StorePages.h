#pragma once

// The store's web pages: the store home ("c=preference&a=index"), the category
// and ranking tabs, a book's detail page ("/app/index.php/c/detail/id/<id>"),
// the search results ("c=search&keyword=..."), the search suggestions
// ("c=book&a=su") and the activity pages and assets under "/store/". Pages are
// the templates of data/store filled with the sample books.

namespace bookservice {

class BookData;

void addStorePages(BookData& data);

} // namespace bookservice
