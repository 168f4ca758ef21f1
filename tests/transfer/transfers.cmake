# Tests of the transfers: the progress arithmetic on its own, and the four
# transfer buttons against the test server with .mdb sources.
korvel_add_test(transfer_progress_test unit progress_test.cpp
                ${PROJECT_SOURCE_DIR}/transfer/progress.cpp)
target_include_directories(transfer_progress_test PRIVATE ${PROJECT_SOURCE_DIR})

# Support shared by the transfers' tests: the target tables and the fixture.
add_library(korvel_transferfixture STATIC target_tables.cpp transfer_fixture.cpp)
target_include_directories(korvel_transferfixture PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(korvel_transferfixture PUBLIC korvel_formfixture GTest::gmock)

foreach(name account_card stock_card stock_quantity instalment)
  korvel_add_test(transfer_${name}_test db ${name}_test.cpp)
  target_link_libraries(transfer_${name}_test PRIVATE korvel_transferfixture)
endforeach()

# The transfers once more as the program's users run them: in the Turkish
# locale, where the C library writes decimal commas and folds I to ı.
foreach(name account_card stock_card stock_quantity instalment)
  add_test(NAME transfer_${name}_test_tr COMMAND transfer_${name}_test)
  set_tests_properties(transfer_${name}_test_tr PROPERTIES LABELS db TIMEOUT 600
    SKIP_RETURN_CODE ${KORVEL_SKIPPED} ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;LANG=tr_TR.UTF-8;LC_ALL=tr_TR.UTF-8;TZ=Europe/Istanbul")
endforeach()
