# Rough seconds of the longest tests, read by CTest after each program's tests
# are listed. With no timings of its own (a fresh clone) CTest starts the
# costliest tests first, so a run on few cores does not end on one long test.
# Names of tests that another program holds are ignored.
foreach(entry IN ITEMS
    "RootScreensTest.theMonkeyFindsNoFaultInTheIntroAndTheTabs=60"
    "ShelfFixture.monkeyOnTheShelfInAndOutOfEditMode=40"
    "ReaderOptionsTest.monkeyRunsOnEachScreenWithoutFailing=50"
    "StorePagesBrowserTest.everyPageLoadsWithItsStyleAndShowsTheSampleBooks=30"
    "StorePagesBrowserTest.pagesSendTheMessagesOfTheBridgeTable=30"
    "StorePagesBrowserTest.withoutTheBridgeLinksStillNavigateAndButtonsStayQuiet=25"
    "StorePagesBrowserTest.aSearchKeywordReachesTheServiceDecodedExactlyOnce=20"
    "RootScreensTest.screenshotsOfTheLaunchPageTheIntroAndTheTabs=25"
    "ShelfScreenshotTest.shelvesWithNoneThreeAndFortyBooks=25"
    "GalleryMonkeyTest.monkeyRunsTenThousandEventsOnTheGallery=20"
    "BookCatalogTest.theMonkeyFindsNoFaultInTheCatalogue=60"
    "DUVOFolivoTest.largeLocalTextFileIsLaidOutOffTheMainThread=45"
    "ChapterManagerTest.sliceCountOfALargeFileReachesItsEnd=35"
    "StoreWindowTest.withTheStoreTabShownAClickOnEachTabBarItemSwitchesTabs=35"
    "StoreWindowTest.fromTheStoreToABooksDetailPageAndBackEveryTabIsReachable=15"
    "AtScale/ReaderSoakWindowTest.openingAndLeavingBooksAndSwitchingTabsNeverFailsAPaintNorGrows/x1=30"
    "AtScale/ReaderSoakWindowTest.openingAndLeavingBooksAndSwitchingTabsNeverFailsAPaintNorGrows/x2=45")
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 seconds)
  set_tests_properties("${name}" PROPERTIES COST ${seconds})
endforeach()
foreach(style 0 1 2)
  foreach(part 0 1 2 3)
    set_tests_properties("EveryStyle/DUVOFolivoMonkeyTest.monkeyRunsOnTheReadingScreen/(${style}, ${part})"
      PROPERTIES COST 30)
  endforeach()
endforeach()
foreach(run order0 order1 order2 order0WithRefusalsWithoutACode order1WithRefusalsWithoutACode
    order2WithRefusalsWithoutACode order0WithRefusalsWithoutACodeWithRedirects order2WithRedirects)
  set_tests_properties("EachOrder/RechargeKillTest.killedAtEveryStepCreditsEveryPaidTransactionOnce/${run}"
    PROPERTIES COST 40)
endforeach()
# The window soak paints every frame at scale 2 through the sanitizers: its
# time under load is several of the others', so it gets a longer limit.
foreach(scale 1 2)
  set_tests_properties(
    "AtScale/ReaderSoakWindowTest.openingAndLeavingBooksAndSwitchingTabsNeverFailsAPaintNorGrows/x${scale}"
    PROPERTIES TIMEOUT 600)
endforeach()
