# Read by ctest after app-tests' discovered tests (their names are in
# app_tests). A fresh build has no run times of its own, and ctest then starts
# tests in the order they were found: a long journey found last would run
# alone at the end of the run. So the journeys (each a real launcher in a
# window) start first, the afternoon tour, the longest, before them all.
# Each journey keeps more than one core busy (the launcher, the software
# renderer's threads, a stand-in, the X server), so each counts as two:
# eight journeys started together on eight cores starved one another until a
# launcher drew no frame within a minute.
#
# Every journey carries the label "journey" (ctest -L journey): a test whose
# suite's name holds "Journey" (JourneyWindow, ThemeJourney, MiniGamesJourney,
# ...) or is one of the demo afternoon's (DemoAfternoon).
set(journey_suite "^[^.]*(Journey|DemoAfternoon)[^.]*\\.")
foreach(test IN LISTS app_tests)
  if(test MATCHES "^DemoAfternoon\\.")
    # It installs the game through the paced download (half a minute) and
    # goes through every page and window, then starts again: its limit is
    # about three times its usual run.
    set_tests_properties("${test}" PROPERTIES LABELS "app;journey" TIMEOUT 900 COST 10000 PROCESSORS 2)
  elseif(test MATCHES "^JourneyCutInstall\\.")
    # Each installs the demo game's thousands of files twice over, through
    # the journal, flushed to disk; a busy machine takes minutes for it.
    set_tests_properties("${test}" PROPERTIES LABELS "app;journey" TIMEOUT 900 COST 1000 PROCESSORS 2)
  elseif(test MATCHES "${journey_suite}")
    set_tests_properties("${test}" PROPERTIES LABELS "app;journey" COST 100 PROCESSORS 2)
  elseif(test MATCHES "Journey|PreviewScreens|OutsideTexts")
    set_tests_properties("${test}" PROPERTIES COST 100 PROCESSORS 2)
  endif()
endforeach()
