# Fails naming the tests whose names hold a parameter's bytes ("24-byte object <...>").
execute_process(COMMAND ${CTEST} -N WORKING_DIRECTORY ${TREE} OUTPUT_VARIABLE listing
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N failed in ${TREE}")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*-byte object" named "${listing}")
if(named)
  list(JOIN named "\n" lines)
  message(FATAL_ERROR "test names with a parameter's bytes (give the case a PrintTo):\n${lines}")
endif()
message(STATUS "every test name is stable")
