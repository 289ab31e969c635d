/*
 * Hands out the one StoreNavigation, built on the first call, so slots filled through it are there
 * for later callers.
 */
#include "storepages/StoreNavigation.h"

StoreNavigation& StoreNavigation::shared()
{
    static StoreNavigation navigation;
    return navigation;
}
