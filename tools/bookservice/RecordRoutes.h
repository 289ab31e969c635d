#pragma once

namespace bookservice {
class BookData;
// The record pages: buy records by month ("user.record", "&m=yyyyMM"; none:
// this month), one record ("user.recordInfo", its address ends with the
// month), printed-book records ("user.tsrecord") and recharge records by
// year ("user.payment", "&y=yyyy"; none: this year), from
// data/records/records.json, the same sample records for every user.
void addRecordRoutes(BookData& data);
} // namespace bookservice
