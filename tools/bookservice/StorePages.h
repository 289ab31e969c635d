#pragma once

// The store's web pages: the store home ("c=preference&a=index"), the category
// and ranking tabs, a book's detail page ("/app/index.php/c/detail/id/<id>"),
// the search results ("c=search&keyword=..."), the search suggestions
// ("c=book&a=su") and the activity pages and assets under "/store/". Pages are
// the templates of data/store filled with the sample books. The newcomer
// activity's login gift is the novice award's starter gift, claimed from
// the shop's ledger.

#include <memory>

namespace bookservice {

class BookData;
class PurchaseShop;

void addStorePages(BookData& data, std::shared_ptr<PurchaseShop> shop);

} // namespace bookservice
