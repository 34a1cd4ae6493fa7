# Runs each SQL file into a fresh database; fails the build on any SQL error.
foreach(sql IN LISTS SQL_FILES)
  execute_process(COMMAND ${SQLITE3} -bail ${OUTPUT} INPUT_FILE ${sql}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${sql}: ${err}")
  endif()
endforeach()
