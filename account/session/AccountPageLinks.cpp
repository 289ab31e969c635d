/*
 * Holds the process's one set of page links, empty when first made.
 */
#include "account/session/AccountPageLinks.h"

AccountPageLinks& AccountPageLinks::shared()
{
    static AccountPageLinks links;
    return links;
}
