# Run by CTest, in a test folder's test file, after the discovery has listed the folder's cases
# (qo_test_folder). Each GoogleTest suite's cases run together in one process of the test
# executable: a test named "<executable>:<suite>" runs them (qo_test_case --suite), and each
# case stays a test of its own that reports its result from there, or runs the case alone when
# it did not pass there. Starting a sanitised test executable costs more than most cases, so the
# run pays that once per suite instead of once per case.
#
# Set by the folder's script: qo_suite_list_var (the variable holding the discovered tests),
# qo_suite_executable, qo_suite_runner, qo_suite_prefix, qo_suite_environment,
# qo_suite_workdir, qo_suite_session, qo_suite_serial_regex (cases that run alone and apart),
# qo_suite_deadline (seconds the suite's process may run).

set(qo_suites "")
foreach(test IN LISTS ${qo_suite_list_var})
    string(FIND "${test}" "." dot)
    string(SUBSTRING "${test}" 0 ${dot} suite)
    string(MAKE_C_IDENTIFIER "${suite}" key)
    if(qo_suite_serial_regex AND test MATCHES "${qo_suite_serial_regex}")
        string(REGEX REPLACE "  #.*" "" case "${test}")
        list(APPEND qo_apart_${key} "${case}")
        continue()
    endif()
    if(NOT DEFINED qo_cases_${key})
        list(APPEND qo_suites "${suite}")
    endif()
    list(APPEND qo_cases_${key} "${test}")
endforeach()

foreach(suite IN LISTS qo_suites)
    string(MAKE_C_IDENTIFIER "${suite}" key)
    set(cases "${qo_cases_${key}}")
    list(LENGTH cases count)
    # The suite's process is stopped at its deadline; its test's own timeout leaves the time to
    # stop it and read what it left.
    set(seconds ${qo_suite_deadline})
    math(EXPR timeout "${seconds} + 60")
    set(filter "${suite}.*")
    if(qo_apart_${key})
        string(JOIN ":" apart ${qo_apart_${key}})
        string(APPEND filter "-${apart}")
    endif()
    set(runner "${qo_suite_prefix}:${suite}")
    add_test("${runner}" "${qo_suite_runner}" --suite "${suite}" ${seconds} "${filter}"
        "${qo_suite_executable}")
    set_tests_properties("${runner}" PROPERTIES FIXTURES_SETUP "${runner}"
        ENVIRONMENT "${qo_suite_environment}" WORKING_DIRECTORY "${qo_suite_workdir}"
        TIMEOUT ${timeout} COST ${count})
    set(requires "${runner}")
    if(qo_suite_session)
        set_tests_properties("${runner}" PROPERTIES FIXTURES_REQUIRED session RESOURCE_LOCK session)
        set(requires "session;${runner}")
    endif()
    set_tests_properties(${cases} PROPERTIES FIXTURES_REQUIRED "${requires}")
endforeach()
