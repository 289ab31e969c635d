#pragma once

#include "tools/bookservice/SideMenuRoutes.h"

namespace bookservice {
class BookData;
// The VIP free list ("vip.freebook", page "p", data/vip/freebook.json: its
// "pageSize", "privilege" and "books") and the one-week trial ("vip.apiTrial":
// granted once per pass id, refused with code 1 after that; an anonymous or
// missing pass id is refused with 50). The list's "vipTrial" says whether the
// user has had the trial. Trials live in memory, as long as the service runs.
// Answers what fills a user record's VIP state: "vip_status" 1 and
// "vip_expire_time" (seconds since 1970, a week after the grant) during a
// trial.
UserInfoFiller addVipRoutes(BookData& data);
} // namespace bookservice
