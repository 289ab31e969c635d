/*
 * Hands out the one ShelfLinks instance, built on the first call.
 */
#include "Ctrls/BookShelf/ShelfLinks.h"

ShelfLinks& ShelfLinks::shared()
{
    static ShelfLinks links;
    return links;
}
