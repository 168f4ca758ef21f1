# Test support for the main form, shared with the transfers' tests.
add_library(korvel_formfixture STATIC formfixture.cpp)
target_include_directories(korvel_formfixture PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(korvel_formfixture PUBLIC korvel_form korvel_mdbwriter korvel_testsupport
                                                Qt6::Widgets GTest::gtest)

find_package(Qt6 REQUIRED COMPONENTS Test)

# The window without a database.
korvel_add_test(window_test unit window_test.cpp captions_test.cpp)
target_link_libraries(window_test PRIVATE korvel_formfixture Qt6::Test)

# The start-up connection against the test server.
korvel_add_test(startup_test db startup_test.cpp)
target_link_libraries(startup_test PRIVATE korvel_formfixture korvel_lockhammer)

# The real program under Xvfb, its window grabbed from the screen.
korvel_add_test(window_grab_test db grab_test.cpp)
target_link_libraries(window_grab_test PRIVATE korvel_formfixture)
target_compile_definitions(window_grab_test PRIVATE KORVEL_PROGRAM="$<TARGET_FILE:KorvelConvert>"
                                                    KORVEL_READER="$<TARGET_FILE:korvel-mdbread>")
add_dependencies(window_grab_test KorvelConvert)
target_compile_definitions(startup_test PRIVATE KORVEL_SCHEMA="${PROJECT_SOURCE_DIR}/schema/korvel.sql"
                                               KORVEL_DEMO_DATA="${PROJECT_SOURCE_DIR}/tools/demo-data/datalar.json")
