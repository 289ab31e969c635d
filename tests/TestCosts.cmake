# Rough seconds of the longest tests, read by CTest after each program's tests
# are listed. With no timings of its own (a fresh clone) CTest starts the
# costliest tests first, so a run on few cores does not end on one long test.
# Names of tests that another program holds are ignored; a parameterised
# test's name carries its parameter as CTest lists it (ctest -N).
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/TestTimeScale.cmake)
foreach(entry IN ITEMS
    "Seeds/RootScreensMonkeyTest.theMonkeyFindsNoFaultInTheIntroAndTheTabs/seed3  # GetParam() = 3=30"
    "Seeds/RootScreensMonkeyTest.theMonkeyFindsNoFaultInTheIntroAndTheTabs/seed11  # GetParam() = 11=30"
    "Seeds/RootScreensMonkeyTest.theMonkeyFindsNoFaultInTheIntroAndTheTabs/seed19  # GetParam() = 19=30"
    "Seeds/RootScreensMonkeyTest.theMonkeyFindsNoFaultInTheIntroAndTheTabs/seed27  # GetParam() = 27=30"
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
    "LoginWindowTest.storePageLoginBridgeLeadsToTheSmsLogin=45"
    "HttpClientTest.aRequestAtItsDefaultsIsNotCutAfterAMinuteWhileItMoves=66"
    "AtScale/ReaderSoakWindowTest.openingAndLeavingBooksAndSwitchingTabsNeverFailsAPaintNorGrows/x1  # GetParam() = 1=30"
    "AtScale/ReaderSoakWindowTest.openingAndLeavingBooksAndSwitchingTabsNeverFailsAPaintNorGrows/x2  # GetParam() = 2=45")
  string(FIND "${entry}" "=" at REVERSE)
  string(SUBSTRING "${entry}" 0 ${at} name)
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${entry}" ${at} -1 seconds)
  set_tests_properties("${name}" PROPERTIES COST ${seconds})
endforeach()
foreach(style 0 1 2)
  foreach(part RANGE 7)
    set_tests_properties("EveryStyle/DUVOFolivoMonkeyTest.monkeyRunsOnTheReadingScreen/(${style}, ${part})"
      PROPERTIES COST 15)
    reader_limit(600 "EveryStyle/DUVOFolivoMonkeyTest.monkeyRunsOnTheReadingScreen/(${style}, ${part})")
  endforeach()
endforeach()
foreach(run "order0  # GetParam() = order 0" "order1  # GetParam() = order 1" "order2  # GetParam() = order 2"
    "order0WithRefusalsWithoutACode  # GetParam() = order 0 with refusals"
    "order1WithRefusalsWithoutACode  # GetParam() = order 1 with refusals"
    "order2WithRefusalsWithoutACode  # GetParam() = order 2 with refusals"
    "order0WithLookalikeConfirmations  # GetParam() = order 0 with lookalike confirmations"
    "order1WithLookalikeConfirmations  # GetParam() = order 1 with lookalike confirmations"
    "order2WithLookalikeConfirmations  # GetParam() = order 2 with lookalike confirmations"
    "order0WithRefusalsWithoutACodeWithRedirects  # GetParam() = order 0 with refusals with redirects"
    "order2WithRedirects  # GetParam() = order 2 with redirects")
  set_tests_properties("EachOrder/RechargeKillTest.killedAtEveryStepCreditsEveryPaidTransactionOnce/${run}"
    PROPERTIES COST 40)
endforeach()
# Runs that draw every frame or every page turn through the sanitizers, or
# walk several real web pages, take several times the others under load:
# they get a longer limit.
foreach(name
    "AtScale/ReaderSoakWindowTest.openingAndLeavingBooksAndSwitchingTabsNeverFailsAPaintNorGrows/x1  # GetParam() = 1"
    "AtScale/ReaderSoakWindowTest.openingAndLeavingBooksAndSwitchingTabsNeverFailsAPaintNorGrows/x2  # GetParam() = 2"
    "Seeds/RootScreensMonkeyTest.theMonkeyFindsNoFaultInTheIntroAndTheTabs/seed3  # GetParam() = 3"
    "Seeds/RootScreensMonkeyTest.theMonkeyFindsNoFaultInTheIntroAndTheTabs/seed11  # GetParam() = 11"
    "Seeds/RootScreensMonkeyTest.theMonkeyFindsNoFaultInTheIntroAndTheTabs/seed19  # GetParam() = 19"
    "Seeds/RootScreensMonkeyTest.theMonkeyFindsNoFaultInTheIntroAndTheTabs/seed27  # GetParam() = 27"
    "LoginWindowTest.storePageLoginBridgeLeadsToTheSmsLogin"
    "ReaderOptionsTest.monkeyRunsOnEachScreenWithoutFailing"
    "ShelfFixture.monkeyOnTheShelfInAndOutOfEditMode"
    "BookCatalogTest.theMonkeyFindsNoFaultInTheCatalogue"
    "ScreenCompositorTest.pushesAlertsAndCurlsMatchAFullRedrawInEveryFrame"
    "RecordPagesScreenshotTest.everyPageReadsRightByDayAndByNight"
    "StoreWindowTest.withTheStoreTabShownAClickOnEachTabBarItemSwitchesTabs"
    "StoreWindowTest.fromTheStoreToABooksDetailPageAndBackEveryTabIsReachable"
    "DUVOFolivoTest.pageStartingInsideAMixedDirectionParagraphDrawsTheLinesPaginated")
  reader_limit(600 "${name}")
endforeach()
