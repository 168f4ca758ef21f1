# Test support for the main form, shared with the transfers' tests.
add_library(korvel_formfixture STATIC formfixture.cpp)
target_include_directories(korvel_formfixture PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(korvel_formfixture PUBLIC korvel_form korvel_mdbwriter korvel_testsupport
                                                Qt6::Widgets GTest::gtest)
