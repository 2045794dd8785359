# What the About, Licences and Preferences windows add to the window library: the licence
# documents of the licences window, embedded from data/licences (written by
# tools/gen_licences.py from the Debian packages' copyright files).

set(licence_texts
    "dear_imgui;LicenceDearImgui" "sdl2;LicenceSdl2" "apache_2_0;LicenceApache20"
    "unicode_v3;LicenceUnicodeV3" "freetype;LicenceFreetype" "harfbuzz;LicenceHarfbuzz"
    "libpng;LicenceLibpng" "fmt;LicenceFmt" "fonts;LicenceFonts" "icu;LicenceIcu")
set(licence_embed_script ${PROJECT_SOURCE_DIR}/src/unicode_data/embed_text.cmake)
set(index 0)
list(LENGTH licence_texts licence_entries)
while(index LESS licence_entries)
  list(GET licence_texts ${index} file)
  math(EXPR next "${index} + 1")
  list(GET licence_texts ${next} symbol)
  set(input ${PROJECT_SOURCE_DIR}/data/licences/${file}.txt)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/licences/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/licences
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${licence_embed_script}
    DEPENDS ${input} ${licence_embed_script}
    COMMENT "Embedding data/licences/${file}.txt"
    VERBATIM)
  target_sources(tolvane_app PRIVATE ${output})
  math(EXPR index "${index} + 2")
endwhile()

if(TOLVANE_BUILD_TESTS)
  # The Preferences and Licences windows in a real window under Xvfb, both languages.
  add_executable(tolvane_app_windows_window_test tests/window/windows_window_test.cpp)
  find_package(PNG REQUIRED)
  target_link_libraries(tolvane_app_windows_window_test PRIVATE tolvane_app tolvane_test_support
                                                                PNG::PNG GTest::gtest GTest::gtest_main)
  add_test(NAME app_windows_under_xvfb
           COMMAND sh ${PROJECT_SOURCE_DIR}/gui/tests/window/run_under_xvfb.sh
                   $<TARGET_FILE:tolvane_app_windows_window_test>)
  set_tests_properties(app_windows_under_xvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600
                       LABELS window ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

  # The Preferences window's placement and its list at the window's height, driven by injected
  # pointer events in a real window of the largest and the smallest size.
  add_executable(tolvane_preferences_window_test tests/window/preferences_window_test.cpp)
  target_link_libraries(tolvane_preferences_window_test PRIVATE tolvane_app GTest::gtest
                                                                GTest::gtest_main)
  # One window a process: 1280×840 and 760×520, each in English and in Arabic.
  foreach(scene 0 1 2 3)
    add_test(NAME preferences_window_under_xvfb_${scene}
             COMMAND sh ${PROJECT_SOURCE_DIR}/gui/tests/window/run_under_xvfb.sh
                     $<TARGET_FILE:tolvane_preferences_window_test>
                     --gtest_filter=Sizes/PreferencesUnderXvfb.*/${scene})
    set_tests_properties(preferences_window_under_xvfb_${scene} PROPERTIES SKIP_RETURN_CODE 77
                         TIMEOUT 600 LABELS window ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endforeach()
endif()
