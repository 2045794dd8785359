# Configures and builds the outside program in BUILD_DIR (kept between runs, so only changes
# are rebuilt), then runs it on FONT. Says "is not installed" (the test is then skipped) when
# FONT is missing.
if(NOT EXISTS "${FONT}")
  message("${FONT} is not installed")
  return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G Ninja
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "configuring the outside program failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target face_records
                        library_families -j ${JOBS}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "building the outside program failed")
endif()
execute_process(COMMAND ${BUILD_DIR}/face_records ${FONT} RESULT_VARIABLE failed
                OUTPUT_VARIABLE json)
if(failed OR NOT json MATCHES "DejaVu Sans")
  message(FATAL_ERROR "the outside program gave no record (${failed}):\n${json}")
endif()
execute_process(COMMAND ${BUILD_DIR}/library_families "dejavu lang:en" ${FONT}
                RESULT_VARIABLE failed OUTPUT_VARIABLE families)
if(failed OR NOT families MATCHES "family\tDejaVu Sans\tBook\t1\t"
   OR NOT families MATCHES "section\ten\tDejaVu Sans"
   OR NOT families MATCHES "preview\tDejaVu Sans\ten")
  message(FATAL_ERROR "the outside library program gave no family (${failed}):\n${families}")
endif()
message("the outside programs wrote the record and the family")
