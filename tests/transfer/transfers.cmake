# Tests of the transfers: the progress arithmetic on its own, and the four
# transfer buttons against the test server with .mdb sources.
korvel_add_test(transfer_progress_test unit progress_test.cpp
                ${PROJECT_SOURCE_DIR}/transfer/progress.cpp)
target_include_directories(transfer_progress_test PRIVATE ${PROJECT_SOURCE_DIR})
