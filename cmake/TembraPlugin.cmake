# Tembra as a VST3 and an LV2 instrument, beside the standalone app. The shared-code target holds only the plugin's
# entry point; everything else, JUCE included, comes from tembra_core, so the framework is still compiled once. The
# framework adds its small plugin-utilities file here, and each format's module compiles the framework's wrapper
# files (all but its own format's compile to nothing).

set(TEMBRA_LV2_URI "https://tembra.app/plugins/tembra")

# The LV2 bundle's Turtle files are written after the link by juce_lv2_helper, which loads the built library and asks
# it for its ports and parameters. Debian ships the helper ready-built with its JUCE; naming it here keeps the
# framework from compiling a copy of its own.
# A ThreadSanitizer build's plugin needs the sanitizer's runtime from the program that loads it, so that build
# compiles the helper from the framework's source instead (it then carries the runtime).
if(TEMBRA_SANITIZE STREQUAL "thread")
    get_target_property(TEMBRA_JUCE_MODULES juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    add_executable(juce_lv2_helper
        ${TEMBRA_JUCE_MODULES}/juce_audio_plugin_client/LV2/juce_LV2TurtleDumpProgram.cpp)
    find_package(Threads REQUIRED)
    target_link_libraries(juce_lv2_helper PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
elseif(TARGET juce::juce_lv2_helper AND NOT TARGET juce_lv2_helper)
    add_executable(juce_lv2_helper ALIAS juce::juce_lv2_helper)
endif()

juce_add_plugin(TembraPlugin
    PRODUCT_NAME "Tembra"
    VERSION "${PROJECT_VERSION}"
    COMPANY_NAME "Tembra"
    COMPANY_WEBSITE "https://tembra.app"
    DESCRIPTION "Synthesizer with a sound-design assistant"
    FORMATS VST3 LV2
    IS_SYNTH TRUE
    VST3_CATEGORIES Instrument Synth
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    PLUGIN_MANUFACTURER_CODE Tmbr
    PLUGIN_CODE Tmb1
    LV2URI "${TEMBRA_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_sources(TembraPlugin PRIVATE ${CMAKE_SOURCE_DIR}/src/plugin/PluginEntry.cpp)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/plugin/PluginEntry.cpp
    PROPERTIES COMPILE_OPTIONS "${TEMBRA_WARNINGS}")
# PUBLIC: the wrapper targets compile the framework's wrapper files and need its definitions and include paths.
target_link_libraries(TembraPlugin PUBLIC tembra_core)
# Debian's framework reads the settings check before the generated LV2 header and, finding no URI yet, names the
# plugin <Tembra> (a relative IRI no LV2 host accepts). Defined here, the URI is in place before either is read.
target_compile_definitions(TembraPlugin PUBLIC
    JUCE_VST3_CAN_REPLACE_VST2=0
    "JucePlugin_LV2URI=\"${TEMBRA_LV2_URI}\"")

# The bundles land in one fixed place whatever the build type: build/plugins/VST3/Tembra.vst3 and
# build/plugins/LV2/Tembra.lv2 (the README tells how to install them).
set(TEMBRA_PLUGIN_FOLDER ${CMAKE_BINARY_DIR}/plugins)
set_target_properties(TembraPlugin PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TEMBRA_PLUGIN_FOLDER})
# Tembra.so, as in the VST3 bundle, rather than the platform's libTembra.so.
set_target_properties(TembraPlugin_LV2 PROPERTIES PREFIX "")
set(TEMBRA_VST3_BUNDLE ${TEMBRA_PLUGIN_FOLDER}/VST3/Tembra.vst3)
set(TEMBRA_LV2_BUNDLE ${TEMBRA_PLUGIN_FOLDER}/LV2/Tembra.lv2)

# The framework links each library with --no-undefined; a ThreadSanitizer build's library takes the sanitizer's
# symbols from the host that loads it, so only that build lets them stay undefined.
if(TEMBRA_SANITIZE STREQUAL "thread")
    target_link_options(TembraPlugin_VST3 PRIVATE "-Wl,-z,undefs")
    target_link_options(TembraPlugin_LV2 PRIVATE "-Wl,-z,undefs")
endif()

# Each library exports its format's entry points and nothing else.
target_link_options(TembraPlugin_VST3 PRIVATE "-Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/TembraPlugin.vst3.map")
target_link_options(TembraPlugin_LV2 PRIVATE "-Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/TembraPlugin.lv2.map")
set_property(TARGET TembraPlugin_VST3 APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/TembraPlugin.vst3.map)
set_property(TARGET TembraPlugin_LV2 APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/TembraPlugin.lv2.map)

# After the framework's helper has written the bundle's Turtle (its own step, added with the target, runs first):
# choice values in the parameters' units, typed values, and only statements the LV2 specifications allow.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(TARGET TembraPlugin_LV2 POST_BUILD
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/lv2-turtle.py ${TEMBRA_LV2_BUNDLE}
    VERBATIM)
