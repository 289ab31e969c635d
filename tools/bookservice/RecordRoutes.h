#pragma once

#include <memory>

namespace bookservice {
class BookData;
class PurchaseShop;
// The record pages: buy records by month ("user.record", "&m=yyyyMM"; none:
// this month), one record ("user.recordInfo", its address ends with the
// month), printed-book records ("user.tsrecord") and recharge records by
// year ("user.payment", "&y=yyyy"; none: this year). Buy and printed-book
// records are the purchases the shop recorded for the user's pass id, and
// recharge records the recharges it credited to that pass id, newest first.
void addRecordRoutes(BookData& data, std::shared_ptr<PurchaseShop> shop);
} // namespace bookservice
