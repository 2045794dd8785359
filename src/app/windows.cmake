# What the About, Licences and Preferences windows add to the window library: the licence
# documents of the licences window, embedded from data/licences (written by
# tools/gen_licences.py from the Debian packages' copyright files).

foreach(pair
    "dear_imgui;LicenceDearImgui" "sdl2;LicenceSdl2" "apache_2_0;LicenceApache20"
    "unicode_v3;LicenceUnicodeV3" "freetype;LicenceFreetype" "harfbuzz;LicenceHarfbuzz"
    "libpng;LicenceLibpng" "fmt;LicenceFmt" "fonts;LicenceFonts" "icu;LicenceIcu")
  list(GET pair 0 file)
  list(GET pair 1 symbol)
  tolvane_embed_text(output ${PROJECT_SOURCE_DIR}/data/licences/${file}.txt ${symbol})
  target_sources(tolvane_app PRIVATE ${output})
endforeach()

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
